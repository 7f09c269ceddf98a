#include "engine/render/RenderTarget.h"

#include "engine/base/Log.h"

#include <SDL_image.h>

namespace engine {

namespace {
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
    m_renderer.reset();
    if (m_sdlRenderer)
        SDL_DestroyRenderer(m_sdlRenderer);
}

bool RenderTarget::init()
{
    m_texture = Texture::createBlank(m_width, m_height, 1.f);
    if (!m_texture)
        return false;
    m_texture->setName("render target");
    m_sdlRenderer = SDL_CreateSoftwareRenderer(m_texture->getSurface());
    if (!m_sdlRenderer) {
        log(LogLevel::Warn, "RenderTarget: no software renderer: %s", SDL_GetError());
        return false;
    }
    m_renderer = std::make_unique<Renderer>(m_sdlRenderer, static_cast<float>(m_height));
    m_renderer->setPresentOnEndFrame(false);
    m_sprite = Sprite::createWithTexture(m_texture.get());
    m_sprite->setAnchorPoint(Vec2::ZERO);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize({static_cast<float>(m_width), static_cast<float>(m_height)});
    return true;
}

void RenderTarget::begin() { m_drawing = true; }

void RenderTarget::beginWithClear(const Color4F& color)
{
    begin();
    clear(color);
}

void RenderTarget::clear(const Color4F& color)
{
    m_renderer->flush();
    Color4B c(color);
    SDL_RenderSetClipRect(m_sdlRenderer, nullptr);
    SDL_SetRenderDrawColor(m_sdlRenderer, c.r, c.g, c.b, c.a);
    SDL_RenderClear(m_sdlRenderer);
    SDL_RenderFlush(m_sdlRenderer);
    if (!m_drawing)
        m_texture->markDirty();
}

void RenderTarget::drawNode(Node* node)
{
    if (!node)
        return;
    if (!m_drawing) {
        log(LogLevel::Warn, "RenderTarget: drawNode outside begin/end is ignored");
        return;
    }
    node->visit(*m_renderer, AffineTransform::IDENTITY, 1.f, Color3B::WHITE);
}

void RenderTarget::end()
{
    if (!m_drawing)
        return;
    m_renderer->flush();
    SDL_RenderFlush(m_sdlRenderer);
    m_drawing = false;
    m_texture->markDirty();
}

void RenderTarget::draw(Renderer& renderer, const AffineTransform& transform, float opacity, const Color3B& color)
{
    if (m_drawing) // drawing a target into itself shows what it held before
        return;
    m_sprite->draw(renderer, transform, opacity, color);
}

bool RenderTarget::saveToFile(const std::string& path) const
{
    if (IMG_SavePNG(m_texture->getSurface(), path.c_str()) != 0) {
        log(LogLevel::Warn, "RenderTarget: cannot save %s: %s", path.c_str(), IMG_GetError());
        return false;
    }
    return true;
}

} // namespace engine
