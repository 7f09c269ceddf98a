#include "engine/platform/HeadlessBackend.h"

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

#include <SDL.h>

namespace engine {

namespace {
EventDispatcher& input() { return Director::getInstance().getEventDispatcher(); }
} // namespace

HeadlessBackend::HeadlessBackend() = default;

HeadlessBackend::~HeadlessBackend() { shutdown(); }

bool HeadlessBackend::init(const BackendConfig& config)
{
    shutdown();
    m_surface = SDL_CreateRGBSurfaceWithFormat(0, config.width, config.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!m_surface) {
        log(LogLevel::Error, "Headless: cannot make a %dx%d surface: %s", config.width, config.height, SDL_GetError());
        return false;
    }
    m_sdl = SDL_CreateSoftwareRenderer(m_surface);
    if (!m_sdl) {
        log(LogLevel::Error, "Headless: no software renderer: %s", SDL_GetError());
        SDL_FreeSurface(m_surface);
        m_surface = nullptr;
        return false;
    }
    Director& d = Director::getInstance();
    d.setFrameSize({static_cast<float>(config.width), static_cast<float>(config.height)});
    d.setDesignResolutionSize(static_cast<float>(config.width), static_cast<float>(config.height));
    if (!d.getOpenGLView())
        d.setOpenGLView(GLView::create(config.title));
    return makeRenderer(m_sdl);
}

void HeadlessBackend::shutdown()
{
    dropRenderer();
    if (m_sdl)
        SDL_DestroyRenderer(m_sdl);
    m_sdl = nullptr;
    if (m_surface)
        SDL_FreeSurface(m_surface);
    m_surface = nullptr;
}

bool HeadlessBackend::launch(Application& app)
{
    app.initGLContextAttrs();
    return app.applicationDidFinishLaunching();
}

void HeadlessBackend::stepFrames(int n, bool draw)
{
    Director& d = Director::getInstance();
    for (int i = 0; i < n; ++i) {
        if (!d.isAnimating())
            continue; // a stopped loop runs and draws nothing
        if (frameHook)
            frameHook(d.getTotalFrames());
        d.update(static_cast<float>(d.getAnimationInterval()));
        if (draw)
            d.drawScene();
    }
}

void HeadlessBackend::drawFrame() { Director::getInstance().drawScene(); }

void HeadlessBackend::touchDown(Vec2 p, int id) { input().inject(EventDispatcher::InputKind::TouchBegan, id, p); }
void HeadlessBackend::touchMove(Vec2 p, int id) { input().inject(EventDispatcher::InputKind::TouchMoved, id, p); }
void HeadlessBackend::touchUp(Vec2 p, int id) { input().inject(EventDispatcher::InputKind::TouchEnded, id, p); }
void HeadlessBackend::tap(Vec2 p, int id) { input().injectTap(p, id); }
void HeadlessBackend::pressKey(KeyCode key) { input().inject(EventDispatcher::InputKind::KeyPressed, 0, {}, key); }
void HeadlessBackend::releaseKey(KeyCode key) { input().inject(EventDispatcher::InputKind::KeyReleased, 0, {}, key); }

void HeadlessBackend::enterBackground(Application& app) { app.applicationDidEnterBackground(); }
void HeadlessBackend::enterForeground(Application& app) { app.applicationWillEnterForeground(); }

Color4B HeadlessBackend::readPixel(int x, int y) const
{
    if (!m_surface || x < 0 || y < 0 || x >= m_surface->w || y >= m_surface->h)
        return {0, 0, 0, 0};
    const auto* row = static_cast<const uint8_t*>(m_surface->pixels) + y * m_surface->pitch;
    const uint8_t* px = row + x * 4;
    return {px[0], px[1], px[2], px[3]}; // RGBA32 is byte order R, G, B, A
}

} // namespace engine
