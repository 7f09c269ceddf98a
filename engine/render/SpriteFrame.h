#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/render/Texture.h"

namespace engine {

// A region of a texture that a sprite shows. Sheet frames may be rotated (the
// region lies turned 90 degrees clockwise in the texture) and trimmed (the
// region is smaller than the picture it stands for, shifted by an offset).
// Pixel values come from the sheet; the plain getters are in design units.
class SpriteFrame : public Ref {
public:
    // rect: region in texture pixels, as it lies in the texture when rotated
    // is false and with width and height of the upright picture otherwise.
    // offset: centre of the trimmed region minus centre of the original, y up.
    // originalSize: untrimmed size (rect's size when zero).
    static RefPtr<SpriteFrame> create(Texture* texture, const Rect& rectInPixels, bool rotated = false,
                                      const Vec2& offsetInPixels = Vec2::ZERO,
                                      const Size& originalSizeInPixels = Size::ZERO);
    // The whole texture as one frame.
    static RefPtr<SpriteFrame> createWithTexture(Texture* texture);

    Texture* getTexture() const { return m_texture.get(); }
    const Rect& getRectInPixels() const { return m_rect; }
    bool isRotated() const { return m_rotated; }
    const Vec2& getOffsetInPixels() const { return m_offset; }
    const Size& getOriginalSizeInPixels() const { return m_originalSize; }

    Vec2 getOffset() const;
    Size getOriginalSize() const;

private:
    SpriteFrame() = default;
    RefPtr<Texture> m_texture;
    Rect m_rect;
    bool m_rotated = false;
    Vec2 m_offset;
    Size m_originalSize;
};

} // namespace engine
