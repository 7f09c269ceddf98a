#pragma once

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

#include <string>

namespace engine {

// A parent for sprites that all show one texture, so that they are drawn in a
// single call. Add sprites with addChild as to any node; a child that shows
// another texture is still drawn, in a call of its own, and logged once.
class SpriteBatchNode : public Node {
public:
    // `file` is a picture found through the resource folders (the sheet's
    // picture, e.g. "sprite.png"); capacity is a hint in sprites.
    static RefPtr<SpriteBatchNode> create(const std::string& file, size_t capacity = 29);
    static RefPtr<SpriteBatchNode> createWithTexture(Texture* texture, size_t capacity = 29);

    Texture* getTexture() const { return m_texture.get(); }
    void setBlendFunc(const BlendFunc& blend) { m_blend = blend; }
    const BlendFunc& getBlendFunc() const { return m_blend; }

    void visit(Renderer& renderer, const AffineTransform& parentTransform, float parentOpacity,
               const Color3B& parentColor) override;

    explicit SpriteBatchNode(Texture* texture, size_t capacity);
    bool init() override;

private:
    void checkChildren();
    RefPtr<Texture> m_texture;
    BlendFunc m_blend = BlendFunc::ALPHA;
    size_t m_capacity;
    bool m_warned = false;
};

} // namespace engine
