#pragma once

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

#include <memory>
#include <string>

namespace engine {

// An off-screen picture to draw nodes into. It draws with the game's renderer
// (the director's) into its texture, and reads the result back into the
// texture's CPU copy, which brings the picture back when that renderer goes
// away. Before any renderer exists, or where the renderer cannot draw into
// textures, it renders in software into the CPU copy instead. One design unit
// is one pixel of the target, y up from its bottom-left corner. In the scene
// it shows its texture like a sprite.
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
    // Points the game's renderer at the texture; false when it cannot.
    bool beginOnHost();
    bool beginInSoftware();
    void finish();

    int m_width, m_height;
    RefPtr<Texture> m_texture;
    RefPtr<Sprite> m_sprite;
    // The renderer drawing between begin and end: on the host's SDL renderer
    // or on a software one over the CPU copy (made on first need).
    std::unique_ptr<Renderer> m_renderer;
    SDL_Renderer* m_host = nullptr;
    SDL_Texture* m_hostPrevious = nullptr;
    SDL_Renderer* m_software = nullptr;
    std::unique_ptr<Renderer> m_softwareRenderer;
    bool m_drawing = false;
};

} // namespace engine
