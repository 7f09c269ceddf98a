/*
 * Builds sprites from picture files, textures or sprite frames and hands their four corners to the
 * Renderer. Giving a sprite a picture ends in setRegion, which keeps the region in texture pixels
 * and sizes the node to the untrimmed picture. Changes to region, size or flip only mark the
 * cached quad dirty; updateQuad rebuilds it when getQuad or draw next needs it. The cached corners
 * stay white, and draw puts tint and opacity on a copy.
 */
#include "engine/render/Sprite.h"

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"

namespace engine {

RefPtr<Sprite> Sprite::create() { return createNode<Sprite>(); }

RefPtr<Sprite> Sprite::create(const std::string& file)
{
    Texture* t = TextureCache::getInstance().addImage(file);
    if (!t) {
        log(LogLevel::Warn, "Sprite: no picture %s", file.c_str());
        return nullptr;
    }
    return createWithTexture(t);
}

// `rect` is in content units, not pixels: at a content scale of 2, a rect at (10, 20) of 30 x 40
// selects the pixels at (20, 40) of 60 x 80.
RefPtr<Sprite> Sprite::create(const std::string& file, const Rect& rect)
{
    Texture* t = TextureCache::getInstance().addImage(file);
    if (!t) {
        log(LogLevel::Warn, "Sprite: no picture %s", file.c_str());
        return nullptr;
    }
    return createWithTexture(t, rect);
}

RefPtr<Sprite> Sprite::createWithTexture(Texture* texture)
{
    if (!texture) {
        log(LogLevel::Warn, "Sprite: no texture");
        return nullptr;
    }
    RefPtr<Sprite> s = createNode<Sprite>();
    s->setTexture(texture);
    return s;
}

RefPtr<Sprite> Sprite::createWithTexture(Texture* texture, const Rect& rect, bool rotated)
{
    if (!texture) {
        log(LogLevel::Warn, "Sprite: no texture");
        return nullptr;
    }
    // The texture has to be in place before setTextureRect, which takes the content scale and the
    // frame's texture from m_texture.
    RefPtr<Sprite> s = createNode<Sprite>();
    s->m_texture = texture;
    s->setTextureRect(rect, rotated);
    return s;
}

RefPtr<Sprite> Sprite::createWithSpriteFrame(SpriteFrame* frame)
{
    if (!frame) {
        log(LogLevel::Warn, "Sprite: no sprite frame");
        return nullptr;
    }
    RefPtr<Sprite> s = createNode<Sprite>();
    s->setSpriteFrame(frame);
    return s;
}

RefPtr<Sprite> Sprite::createWithSpriteFrameName(const std::string& name)
{
    SpriteFrame* f = SpriteFrameCache::getInstance().getSpriteFrameByName(name);
    if (!f) {
        log(LogLevel::Warn, "Sprite: no sprite frame named %s", name.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(f);
}

Sprite::Sprite() = default;

bool Sprite::init()
{
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

// Takes pixels throughout. The content size follows from the untrimmed size, so a stretch set
// earlier is lost: 100 x 80 pixels at content scale 2 give a node of 50 x 40.
void Sprite::setRegion(Texture* texture, const Rect& rectPx, bool rotated, const Vec2& offsetPx, const Size& originalPx)
{
    m_texture = texture;
    m_rectPx = rectPx;
    m_rectRotated = rotated;
    m_offsetPx = offsetPx;
    m_originalPx = originalPx;
    float s = texture ? texture->getContentScale() : 1.f;
    m_rect = Rect(rectPx.origin / s, rectPx.size / s);
    m_quadDirty = true;
    Node::setContentSize(originalPx / s);
}

void Sprite::setSpriteFrame(SpriteFrame* frame)
{
    // A null frame leaves the current picture in place, unlike setTexture, where null removes it.
    if (!frame)
        return;
    // Holds the frame while m_frame is replaced, in case releasing the old one drops the last
    // other reference to it.
    RefPtr<SpriteFrame> keep(frame);
    m_frame = keep;
    setRegion(frame->getTexture(), frame->getRectInPixels(), frame->isRotated(), frame->getOffsetInPixels(),
              frame->getOriginalSizeInPixels());
}

bool Sprite::setSpriteFrame(const std::string& name)
{
    SpriteFrame* f = SpriteFrameCache::getInstance().getSpriteFrameByName(name);
    if (!f) {
        log(LogLevel::Warn, "Sprite: no sprite frame named %s", name.c_str());
        return false;
    }
    setSpriteFrame(f);
    return true;
}

void Sprite::setTexture(Texture* texture)
{
    // Without a texture nothing is drawn, but region and content size keep their last values.
    if (!texture) {
        m_texture = nullptr;
        m_frame = nullptr;
        m_quadDirty = true;
        return;
    }
    Rect px(0, 0, static_cast<float>(texture->getPixelsWide()), static_cast<float>(texture->getPixelsHigh()));
    m_frame = SpriteFrame::create(texture, px);
    setRegion(texture, px, false, Vec2::ZERO, px.size);
}

// For a rotated region `rect.size` is the upright picture's size; in the texture it covers height
// by width. Offset zero and an original size equal to the region mean no trimmed margin.
void Sprite::setTextureRect(const Rect& rect, bool rotated)
{
    float s = m_texture ? m_texture->getContentScale() : 1.f;
    Rect px(rect.origin * s, rect.size * s);
    m_frame = m_texture ? SpriteFrame::create(m_texture.get(), px, rotated) : nullptr;
    setRegion(m_texture.get(), px, rotated, Vec2::ZERO, px.size);
}

void Sprite::setFlippedX(bool flipped)
{
    if (flipped != m_flipX) {
        m_flipX = flipped;
        m_quadDirty = true;
    }
}

void Sprite::setFlippedY(bool flipped)
{
    if (flipped != m_flipY) {
        m_flipY = flipped;
        m_quadDirty = true;
    }
}

void Sprite::setContentSize(const Size& s)
{
    Node::setContentSize(s);
    m_quadDirty = true;
}

const Vertex* Sprite::getQuad() const
{
    if (m_quadDirty)
        updateQuad();
    return m_quad;
}

// Corners are in node space, y up, in the order drawQuad expects. Without a texture they all stay
// at the origin.
void Sprite::updateQuad() const
{
    m_quadDirty = false;
    const Color4B white{255, 255, 255, 255};
    for (auto& v : m_quad)
        v = Vertex{{}, white, {}};
    if (!m_texture)
        return;
    float s = m_texture->getContentScale();
    Size content = getContentSize();
    Size original = m_originalPx / s;
    // The picture stretches with the content size; a trimmed region keeps its
    // place inside the untrimmed picture.
    float sx = original.width > 0 ? content.width / original.width : 1.f;
    float sy = original.height > 0 ? content.height / original.height : 1.f;
    // Example at content scale 1: a 60 x 40 region of a 100 x 80 original, offset (10, 0), content
    // size 200 x 80. sx is 2, so x runs from (20 + 10) * 2 = 60 to 180, and y from 20 to 60.
    float w = m_rectPx.size.width / s, h = m_rectPx.size.height / s;
    float x0 = ((original.width - w) / 2 + m_offsetPx.x / s) * sx;
    float y0 = ((original.height - h) / 2 + m_offsetPx.y / s) * sy;
    float x1 = x0 + w * sx, y1 = y0 + h * sy;
    // Mirrors within the whole content box, so trimmed margins change sides too: 60..180 in a
    // width of 200 becomes 140..20. The texture coordinates stay with their corners, which turns
    // the picture over.
    if (m_flipX) {
        x0 = content.width - x0;
        x1 = content.width - x1;
    }
    if (m_flipY) {
        y0 = content.height - y0;
        y1 = content.height - y1;
    }
    m_quad[0].position = {x0, y0};
    m_quad[1].position = {x1, y0};
    m_quad[2].position = {x0, y1};
    m_quad[3].position = {x1, y1};

    float tw = static_cast<float>(m_texture->getPixelsWide());
    float th = static_cast<float>(m_texture->getPixelsHigh());
    const Rect& r = m_rectPx;
    if (!m_rectRotated) {
        // Texture rows count downwards while positions go up, so the bottom corners take v1, the
        // larger value.
        float u0 = r.origin.x / tw, u1 = (r.origin.x + r.size.width) / tw;
        float v0 = r.origin.y / th, v1 = (r.origin.y + r.size.height) / th;
        m_quad[0].texCoord = {u0, v1};
        m_quad[1].texCoord = {u1, v1};
        m_quad[2].texCoord = {u0, v0};
        m_quad[3].texCoord = {u1, v0};
    } else {
        // Stored turned 90 degrees clockwise: the picture's bottom-left is the
        // region's top-left.
        float left = r.origin.x / tw, right = (r.origin.x + r.size.height) / tw;
        // Width and height trade places: a 60 x 40 picture at (0, 0) of a 200 x 100 texture ends
        // at right = 40 / 200 = 0.2 and bottom = 60 / 100 = 0.6.
        float top = r.origin.y / th, bottom = (r.origin.y + r.size.width) / th;
        m_quad[0].texCoord = {left, top};
        m_quad[1].texCoord = {left, bottom};
        m_quad[2].texCoord = {right, top};
        m_quad[3].texCoord = {right, bottom};
    }
}

void Sprite::draw(Renderer& renderer, const AffineTransform& transform, float opacity, const Color3B& color)
{
    if (!m_texture || opacity <= 0)
        return;
    if (m_quadDirty)
        updateQuad();
    // Adding 0.5 rounds to the nearest step: opacity 0.5 gives 128, and 1 gives 255. Values above
    // 1 don't fit the byte.
    Color4B c{color.r, color.g, color.b, static_cast<uint8_t>(opacity * 255.f + 0.5f)};
    // Colouring a copy leaves the cache valid, so a change of tint or opacity needs no rebuild.
    Vertex q[4] = {m_quad[0], m_quad[1], m_quad[2], m_quad[3]};
    for (auto& v : q)
        v.color = c;
    if (m_rectRotated) {
        // SDL 2.26's software renderer turns axis-aligned quads into blits and
        // loses a quarter-turned region on the way; split along the other
        // diagonal, which it draws as true triangles.
        static constexpr int kOtherDiagonal[6] = {0, 1, 3, 0, 3, 2};
        renderer.drawTriangles(m_texture.get(), transform, q, 4, kOtherDiagonal, 6, m_blend);
        return;
    }
    renderer.drawQuad(m_texture.get(), transform, q, m_blend);
}

} // namespace engine
