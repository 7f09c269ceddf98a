/*
 * Holds what the backends share: ownership of the renderer that the director draws through, the
 * path of a key into the event dispatcher, and the main loop. runApplication launches the
 * application, then on each turn pumps events, runs the fixed updates that are due, draws and
 * presents. It goes on until the director is asked to end or pumpEvents answers false.
 */
#include "engine/platform/Backend.h"

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/FrameLoop.h"

#include <SDL.h>

#include <atomic>

namespace engine {

// Without a key map, SDL keycodes reach the game unchanged, so these engine constants must equal
// SDL's; a mismatch stops the build.
static_assert(kKeyUp == SDLK_UP && kKeyDown == SDLK_DOWN && kKeyLeft == SDLK_LEFT && kKeyRight == SDLK_RIGHT &&
              kKeyEnter == SDLK_RETURN && kKeySpace == SDLK_SPACE);

Backend::Backend() = default;
Backend::~Backend() = default;

bool Backend::makeRenderer(SDL_Renderer* sdl)
{
    m_renderer = std::make_unique<Renderer>(sdl);
    Director::getInstance().setRenderSink(m_renderer.get());
    return true;
}

void Backend::dropRenderer()
{
    // The sink is cleared only while it is still this renderer, so one installed since by another
    // backend stays. This has to come before the reset, as the director holds a plain pointer.
    if (Director::getInstance().getRenderSink() == m_renderer.get())
        Director::getInstance().setRenderSink(nullptr);
    m_renderer.reset();
}

KeyCode Backend::mapKey(KeySource source, int code, bool pressed) const
{
    if (keyMap)
        return keyMap(source, code, pressed);
    if (source == KeySource::Gamepad)
        return 0;
    return code == SDLK_AC_BACK ? kKeyBack : code;
}

void Backend::sendKey(KeySource source, int code, bool pressed)
{
    const KeyCode key = mapKey(source, code, pressed);
    if (key == 0)
        return;
    EventDispatcher& input = Director::getInstance().getEventDispatcher();
    if (pressed)
        input.keyPressed(key);
    else
        input.keyReleased(key);
}

bool Backend::saveScreenshot(const std::string& path)
{
    if (!m_renderer) {
        log(LogLevel::Error, "Backend: no renderer, no screenshot");
        return false;
    }
    return m_renderer->saveScreenshot(path);
}

namespace {
std::atomic<uint64_t> g_framesDrawn{0};
} // namespace

uint64_t framesDrawn() { return g_framesDrawn.load(std::memory_order_relaxed); }

int runApplication(Application& app, Backend& backend, const BackendConfig& config)
{
    app.initGLContextAttrs();
    if (!backend.init(config))
        return 1;
    Director& director = Director::getInstance();
    if (!app.applicationDidFinishLaunching()) {
        log(LogLevel::Error, "Backend: the application did not launch");
        backend.shutdown();
        return 1;
    }
    FrameLoop loop;
    bool wasAnimating = true;
    while (!director.isEndRequested()) {
        if (!backend.pumpEvents(&app))
            break;
        if (!director.isAnimating()) {
            // Stopped (in the background): wait for events, draw nothing.
            wasAnimating = false;
            SDL_Delay(50);
            continue;
        }
        if (!wasAnimating) {
            // Runs once on the first turn after a stop, before advance() is asked for updates
            // again.
            loop.resync();
            wasAnimating = true;
        }
        int ran = loop.advance(director.getAnimationInterval(), [&](float dt) {
            if (backend.frameHook)
                backend.frameHook(director.getTotalFrames());
            director.update(dt);
        });
        // With no update due, a headless run skips the draw, while a window draws the same state
        // again.
        if (ran == 0 && backend.isHeadless())
            continue;
        director.drawScene();
        backend.present();
        g_framesDrawn.fetch_add(1, std::memory_order_relaxed);
        if (ran == 0)
            SDL_Delay(1); // without vsync, do not spin
    }
    backend.shutdown();
    return director.getExitStatus();
}

} // namespace engine
