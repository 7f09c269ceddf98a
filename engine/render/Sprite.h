#pragma once

#include "engine/render/BlendFunc.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

#include <string>

namespace engine {

// A picture on screen: a texture region drawn as one quad over the node's
// content size, tinted by its colour and faded by its opacity. Anchored at its
// centre by default. A missing picture or frame gives no sprite and a log line.
class Sprite : public Node {
public:
    // An empty sprite (no texture, draws nothing until given one).
    static RefPtr<Sprite> create();
    // From a picture file found through the resource folders.
    static RefPtr<Sprite> create(const std::string& file);
    // From a region of a picture file, in design units.
    static RefPtr<Sprite> create(const std::string& file, const Rect& rect);
    static RefPtr<Sprite> createWithTexture(Texture* texture);
    static RefPtr<Sprite> createWithTexture(Texture* texture, const Rect& rect, bool rotated = false);
    static RefPtr<Sprite> createWithSpriteFrame(SpriteFrame* frame);
    // From the sprite-frame cache.
    static RefPtr<Sprite> createWithSpriteFrameName(const std::string& name);

    Sprite();
    bool init() override;

    // Shows a frame: texture, region, trim and content size.
    void setSpriteFrame(SpriteFrame* frame);
    // By name from the sprite-frame cache; false (sprite unchanged, log line)
    // when the frame is missing.
    bool setSpriteFrame(const std::string& name);
    // The frame shown (the one given, or one made for the current region).
    SpriteFrame* getSpriteFrame() const { return m_frame.get(); }
    bool isFrameDisplayed(SpriteFrame* frame) const { return frame && m_frame.get() == frame; }

    // The whole texture; content size becomes its size.
    void setTexture(Texture* texture);
    Texture* getTexture() const { return m_texture.get(); }
    // A region of the current texture in design units; content size becomes its size.
    void setTextureRect(const Rect& rect, bool rotated = false);

    // Mirrors the picture within its content size.
    void setFlippedX(bool flipped);
    void setFlippedY(bool flipped);
    bool isFlippedY() const { return m_flipY; }

    void setBlendFunc(const BlendFunc& blend) { m_blend = blend; }
    const BlendFunc& getBlendFunc() const { return m_blend; }

    void setContentSize(const Size& s) override;
    void draw(Renderer& renderer, const AffineTransform& transform, float opacity, const Color3B& color) override;

    // The quad as drawn, in node space (bottom-left, bottom-right, top-left,
    // top-right) with white colour; tests and batch checks read it.
    const Vertex* getQuad() const;

private:
    void setRegion(Texture* texture, const Rect& rectPx, bool rotated, const Vec2& offsetPx, const Size& originalPx);
    void updateQuad() const;

    RefPtr<Texture> m_texture;
    RefPtr<SpriteFrame> m_frame;
    Rect m_rect; // design units
    bool m_rectRotated = false;
    Rect m_rectPx;
    Vec2 m_offsetPx;
    Size m_originalPx;
    bool m_flipX = false, m_flipY = false;
    BlendFunc m_blend = BlendFunc::ALPHA;
    mutable Vertex m_quad[4];
    mutable bool m_quadDirty = true;
};

} // namespace engine
