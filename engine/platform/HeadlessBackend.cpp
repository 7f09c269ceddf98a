/*
 * Drives the game without a window: init() makes an offscreen frame and puts a renderer on it,
 * callers step updates and inject input by hand, and pixels are read back on request. The frame
 * owns the SDL renderer that the engine's renderer draws with, so the two are made and dropped in
 * opposite order. Read backs are cached by the renderer's count of ended frames.
 */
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
    // Lets init() be called again: the old renderer and frame go before new ones are made.
    shutdown();
    if (!m_frame.create(config.width, config.height, rendererRequestFromEnvironment()))
        return false;
    // No real frame count equals this value, so the first getSurface() after init() has to read
    // back, even if a new renderer's count matches an old one.
    m_readFrame = ~uint64_t{0};
    Director& d = Director::getInstance();
    // Frame and design size start out equal, so one design unit is one pixel until another design
    // resolution is set.
    d.setFrameSize({static_cast<float>(config.width), static_cast<float>(config.height)});
    d.setDesignResolutionSize(static_cast<float>(config.width), static_cast<float>(config.height));
    if (!d.getOpenGLView())
        d.setOpenGLView(GLView::create(config.title));
    if (!makeRenderer(m_frame.getRenderer()))
        return false;
    // Nothing to show it on: a frame ends with its commands sent, still readable.
    m_renderer->setPresentOnEndFrame(false);
    return true;
}

void HeadlessBackend::shutdown()
{
    // The engine's renderer goes first because it uses the SDL renderer that destroy() frees.
    dropRenderer();
    m_frame.destroy();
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
        // Skipped turns still count towards n, so the call ends even if the loop stays stopped.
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

SDL_Surface* HeadlessBackend::getSurface() const
{
    if (!m_renderer)
        return nullptr;
    uint64_t frames = m_renderer->getFramesEnded();
    // The count is stored only after a successful read back, so a failed one is tried again on the
    // next call.
    if (m_readFrame != frames) {
        if (!m_frame.readBack())
            return nullptr;
        m_readFrame = frames;
    }
    return m_frame.getSurface();
}

Color4B HeadlessBackend::readPixel(int x, int y) const
{
    // Without a frame, or outside it, the answer is transparent black.
    SDL_Surface* s = getSurface();
    if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h)
        return {0, 0, 0, 0};
    // The pitch is in bytes and a pixel takes 4: with a pitch of 5120 a row is 1280 pixels, so x
    // 3, y 2 is index 2563. A value of 0xFF102030 gives red 0x10, green 0x20, blue 0x30 and alpha
    // 0xFF.
    Uint32 px = static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
    return {static_cast<uint8_t>(px >> 16), static_cast<uint8_t>(px >> 8), static_cast<uint8_t>(px),
            static_cast<uint8_t>(px >> 24)}; // ARGB8888
}

} // namespace engine
