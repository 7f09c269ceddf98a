#pragma once

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

#include <memory>
#include <string>

namespace engine {

// An off-screen picture to draw nodes into. It renders in software into its
// own texture's pixels, so it works before any window exists and gives the same
// result on every platform. One design unit is one pixel of the target, y up
// from its bottom-left corner. In the scene it shows its texture like a sprite.
class RenderTarget : public Node {
public:
    // nullptr and a log line when the size is not positive or too large.
    static RefPtr<RenderTarget> create(int width, int height);

    RenderTarget(int width, int height);
    ~RenderTarget() override;
    bool init() override;

    // Starts drawing into the target; beginWithClear first fills it with a colour.
    void begin();
    void beginWithClear(const Color4F& color);
    // Draws a node and its children at the node's own transform, as if the
    // target were its parent. Only between begin and end.
    void drawNode(Node* node);
    // Finishes drawing: the texture shows the result from now on.
    void end();
    // Fills the whole target with a colour at once.
    void clear(const Color4F& color);

    Texture* getTexture() const { return m_texture.get(); }
    bool saveToFile(const std::string& path) const;

    void draw(Renderer& renderer, const AffineTransform& transform, float opacity, const Color3B& color) override;

private:
    int m_width, m_height;
    RefPtr<Texture> m_texture;
    RefPtr<Sprite> m_sprite;
    SDL_Renderer* m_sdlRenderer = nullptr;
    std::unique_ptr<Renderer> m_renderer;
    bool m_drawing = false;
};

} // namespace engine
