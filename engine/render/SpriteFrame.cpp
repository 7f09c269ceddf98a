/*
 * Builds frames as plain records of texture pixels and turns their offset and original size into
 * design units on request. Both factories refuse a null texture, so the getters can divide by its
 * content scale without a test.
 */
#include "engine/render/SpriteFrame.h"

namespace engine {

RefPtr<SpriteFrame> SpriteFrame::create(Texture* texture, const Rect& rectInPixels, bool rotated,
                                        const Vec2& offsetInPixels, const Size& originalSizeInPixels)
{
    if (!texture)
        return nullptr;
    auto f = RefPtr<SpriteFrame>::adopt(new SpriteFrame());
    f->m_texture = texture;
    f->m_rect = rectInPixels;
    f->m_rotated = rotated;
    f->m_offset = offsetInPixels;
    // Both sides must be positive: an original size of 40x0 falls back to the region's own size.
    f->m_originalSize =
        (originalSizeInPixels.width > 0 && originalSizeInPixels.height > 0) ? originalSizeInPixels : rectInPixels.size;
    return f;
}

RefPtr<SpriteFrame> SpriteFrame::createWithTexture(Texture* texture)
{
    if (!texture)
        return nullptr;
    return create(texture, Rect(0, 0, static_cast<float>(texture->getPixelsWide()),
                                static_cast<float>(texture->getPixelsHigh())));
}

Vec2 SpriteFrame::getOffset() const { return m_offset / m_texture->getContentScale(); }

Size SpriteFrame::getOriginalSize() const { return m_originalSize / m_texture->getContentScale(); }

} // namespace engine
