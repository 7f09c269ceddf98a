/*
 * Makes a parent node whose sprite children share one texture, so that the renderer can join their
 * quads. The texture comes from the cache or the caller and is held from construction on. Each
 * visit first compares the children with it, until one mismatch has been logged, and then draws
 * them as a plain node would.
 */
#include "engine/render/SpriteBatchNode.h"

#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"

namespace engine {

RefPtr<SpriteBatchNode> SpriteBatchNode::create(const std::string& file, size_t capacity)
{
    Texture* t = TextureCache::getInstance().addImage(file);
    if (!t) {
        log(LogLevel::Warn, "SpriteBatchNode: no picture %s", file.c_str());
        return nullptr;
    }
    return createWithTexture(t, capacity);
}

RefPtr<SpriteBatchNode> SpriteBatchNode::createWithTexture(Texture* texture, size_t capacity)
{
    if (!texture) {
        log(LogLevel::Warn, "SpriteBatchNode: no texture");
        return nullptr;
    }
    return createNode<SpriteBatchNode>(texture, capacity);
}

SpriteBatchNode::SpriteBatchNode(Texture* texture, size_t capacity) : m_texture(texture), m_capacity(capacity) {}

// Turns down a batch built without a texture, as checkChildren reads the texture's name.
bool SpriteBatchNode::init() { return m_texture != nullptr; }

// Looks at direct children only and stops at the first mismatch. A child that is no Sprite counts
// as one, and so does a sprite without a texture.
void SpriteBatchNode::checkChildren()
{
    for (Node* child : getChildren()) {
        auto* s = dynamic_cast<Sprite*>(child);
        if (!s || s->getTexture() != m_texture.get()) {
            log(LogLevel::Warn,
                "SpriteBatchNode: a child of the batch of %s shows another texture; it breaks the batch",
                m_texture->getName().c_str());
            m_warned = true;
            return;
        }
    }
}

void SpriteBatchNode::visit(Renderer& renderer, const AffineTransform& parentTransform, float parentOpacity,
                            const Color3B& parentColor)
{
    if (!m_warned)
        checkChildren();
    // The renderer joins consecutive quads of one texture and blend: the
    // children of a batch come out as one draw call.
    Node::visit(renderer, parentTransform, parentOpacity, parentColor);
}

} // namespace engine
