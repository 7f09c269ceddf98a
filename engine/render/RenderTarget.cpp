/*
 * Draws nodes off screen into a texture along one of two paths, and shows the result like a
 * sprite. begin tries the director's SDL renderer first and falls back to a software one; a
 * non-null m_host marks the first path, and clear, drawNode and finish pick their Renderer by it.
 * Drawing lasts from begin until finish, which end or the destructor calls, and m_drawing guards
 * that span.
 */
#include "engine/render/RenderTarget.h"

#include "engine/base/Log.h"
#include "engine/scene/Director.h"

#include <SDL_image.h>

namespace engine {

namespace {
// The limit itself is allowed: 8192 x 8192 at 4 bytes a pixel makes a 256 MiB CPU copy.
constexpr int kMaxSide = 8192;
}

RefPtr<RenderTarget> RenderTarget::create(int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        log(LogLevel::Warn, "RenderTarget: size %dx%d is outside 1..%d", width, height, kMaxSide);
        return nullptr;
    }
    return createNode<RenderTarget>(width, height);
}

RenderTarget::RenderTarget(int width, int height) : m_width(width), m_height(height) {}

RenderTarget::~RenderTarget()
{
    if (m_drawing)
        finish();
    // The wrapper's destructor still releases device textures made for this SDL renderer, so it
    // must go before SDL_DestroyRenderer.
    m_softwareRenderer.reset();
    if (m_software)
        SDL_DestroyRenderer(m_software);
}

bool RenderTarget::init()
{
    m_texture = Texture::createBlank(m_width, m_height, 1.f);
    if (!m_texture)
        return false;
    m_texture->setName("render target");
    m_sprite = Sprite::createWithTexture(m_texture.get());
    m_sprite->setAnchorPoint(Vec2::ZERO);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize({static_cast<float>(m_width), static_cast<float>(m_height)});
    return true;
}

bool RenderTarget::beginOnHost()
{
    auto* host = dynamic_cast<Renderer*>(Director::getInstance().getRenderSink());
    SDL_Renderer* sdl = host ? host->getSDLRenderer() : nullptr;
    if (!sdl || !SDL_RenderTargetSupported(sdl))
        return false;
    SDL_Texture* texture = m_texture->getTargetTexture(sdl);
    if (!texture)
        return false;
    host->flush(); // what the frame collected so far goes to its own target
    // Kept so that finish can put it back; the frame then goes on where it was.
    m_hostPrevious = SDL_GetRenderTarget(sdl);
    if (SDL_SetRenderTarget(sdl, texture) != 0) {
        log(LogLevel::Warn, "RenderTarget: cannot draw into the texture: %s", SDL_GetError());
        return false;
    }
    m_host = sdl;
    // The fixed view flips y about the height: in a target 100 high, a point at y 30 lands 70 rows
    // from the top.
    m_renderer = std::make_unique<Renderer>(sdl, static_cast<float>(m_height));
    // Without this, destroying the short-lived wrapper in finish would release the device textures
    // the game's own Renderer still uses.
    m_renderer->setBorrowed(true);
    return true;
}

bool RenderTarget::beginInSoftware()
{
    if (!m_software) {
        m_software = SDL_CreateSoftwareRenderer(m_texture->getSurface());
        if (!m_software) {
            log(LogLevel::Warn, "RenderTarget: no software renderer: %s", SDL_GetError());
            return false;
        }
        m_softwareRenderer = std::make_unique<Renderer>(m_software, static_cast<float>(m_height));
        m_softwareRenderer->setPresentOnEndFrame(false);
    }
    return true;
}

void RenderTarget::begin()
{
    if (m_drawing)
        return;
    // If both paths fail, m_drawing stays false: drawNode then only warns, and end does nothing.
    if (!beginOnHost() && !beginInSoftware())
        return;
    m_drawing = true;
}

void RenderTarget::beginWithClear(const Color4F& color)
{
    begin();
    clear(color);
}

void RenderTarget::clear(const Color4F& color)
{
    // Outside begin and end, the clear opens and closes a drawing of its own.
    const bool alone = !m_drawing;
    if (alone)
        begin();
    if (!m_drawing)
        return;
    Renderer& r = m_host ? *m_renderer : *m_softwareRenderer;
    // Geometry still collected would otherwise be sent after the clear and show on top of it.
    r.flush();
    SDL_Renderer* sdl = r.getSDLRenderer();
    Color4B c(color);
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_SetRenderDrawColor(sdl, c.r, c.g, c.b, c.a);
    SDL_RenderClear(sdl);
    if (alone)
        end();
}

void RenderTarget::drawNode(Node* node)
{
    if (!node)
        return;
    if (!m_drawing) {
        log(LogLevel::Warn, "RenderTarget: drawNode outside begin/end is ignored");
        return;
    }
    node->visit(m_host ? *m_renderer : *m_softwareRenderer, AffineTransform::IDENTITY, 1.f, Color3B::WHITE);
}

void RenderTarget::end()
{
    if (m_drawing)
        finish();
}

void RenderTarget::finish()
{
    m_drawing = false;
    if (!m_host) {
        m_softwareRenderer->flush();
        // SDL queues its commands too; the pixels must be in the surface before the texture is
        // marked dirty.
        SDL_RenderFlush(m_software);
        m_texture->markDirty();
        return;
    }
    m_renderer->flush();
    SDL_Surface* copy = m_texture->getSurface();
    // Reads the current target, so this has to come before the previous one is restored.
    const bool read = SDL_RenderReadPixels(m_host, nullptr, SDL_PIXELFORMAT_ARGB8888, copy->pixels, copy->pitch) == 0;
    if (!read)
        log(LogLevel::Warn, "RenderTarget: cannot read the picture back: %s", SDL_GetError());
    SDL_SetRenderTarget(m_host, m_hostPrevious);
    if (read)
        m_texture->markDrawnBy(m_host);
    else
        m_texture->markDirty(); // the renderer shows the old copy again, as every other one does
    m_renderer.reset();
    // Null again, or a later software drawing would be taken for one on the host.
    m_host = nullptr;
    m_hostPrevious = nullptr;
}

void RenderTarget::draw(Renderer& renderer, const AffineTransform& transform, float opacity, const Color3B& color)
{
    if (m_drawing) // drawing a target into itself shows what it held before
        return;
    m_sprite->draw(renderer, transform, opacity, color);
}

bool RenderTarget::saveToFile(const std::string& path) const
{
    // Writes the CPU copy, which a drawing on the host reaches only in finish: save after end.
    if (IMG_SavePNG(m_texture->getSurface(), path.c_str()) != 0) {
        log(LogLevel::Warn, "RenderTarget: cannot save %s: %s", path.c_str(), IMG_GetError());
        return false;
    }
    return true;
}

} // namespace engine
