/*
 * Opens an SDL window with a renderer and turns SDL's events into the engine's touches, keys and
 * app state changes. init() builds the window, the renderer and the view in that order; shutdown()
 * takes the renderer down before the window. pumpEvents() drains SDL's queue: the gamepads see an
 * event first, and the switch sends what they leave to the touch, key, size or background
 * handling. Touch positions are given in renderer pixels, the unit updateFrameSize() reports to
 * the director. m_mouseDown and m_fingers hold the touches begun and not yet ended, so that moves
 * and ends go out only for those.
 */
#include "engine/platform/WindowBackend.h"

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

namespace engine {

WindowBackend::WindowBackend() = default;

WindowBackend::~WindowBackend() { shutdown(); }

// Stops at the first step it can't do without. What was made by then stays in the members, and
// shutdown(), which the destructor runs too, releases it.
bool WindowBackend::init(const BackendConfig& config)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log(LogLevel::Error, "Window: SDL video could not start: %s", SDL_GetError());
        return false;
    }
    m_gamepads.start(); // without it the keyboard and the mouse still play
    // SDL reads this hint when a texture is created, so it is set before there is a renderer to
    // create one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    Director& d = Director::getInstance();
    // A view set before init() names the window; config.title serves only when there is none.
    std::string title = d.getOpenGLView() ? d.getOpenGLView()->getViewName() : config.title;
    m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                                config.height, flags);
    if (!m_window) {
        log(LogLevel::Error, "Window: cannot open a window: %s", SDL_GetError());
        return false;
    }
    if (!config.iconFile.empty()) {
        SDL_RWops* file = FileUtils::getInstance().openFile(config.iconFile);
        // IMG_Load_RW closes the file itself (the 1), even when it fails. SDL copies the icon, so
        // the surface can be freed right after. A missing icon only costs a warning.
        if (SDL_Surface* icon = file ? IMG_Load_RW(file, 1) : nullptr) {
            SDL_SetWindowIcon(m_window, icon);
            SDL_FreeSurface(icon);
        } else {
            log(LogLevel::Warn, "Window: no icon %s", config.iconFile.c_str());
        }
    }
    Uint32 rflags = SDL_RENDERER_ACCELERATED | (config.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    m_sdl = SDL_CreateRenderer(m_window, -1, rflags);
    if (!m_sdl) {
        log(LogLevel::Warn, "Window: no accelerated renderer (%s); drawing in software", SDL_GetError());
        m_sdl = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!m_sdl) {
        log(LogLevel::Error, "Window: no renderer at all: %s", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(m_sdl, &info) == 0)
        log(LogLevel::Info, "Window: renderer %s (%s)", info.name,
            (info.flags & SDL_RENDERER_ACCELERATED) ? "accelerated" : "software");
    if (!d.getOpenGLView())
        d.setOpenGLView(GLView::create(config.title));
    // The design area starts as the window's size in pixels.
    updateFrameSize();
    // Reads what updateFrameSize() has just stored, so that call must come first. Later size
    // changes set the frame size again but leave the design size as it is.
    d.setDesignResolutionSize(d.getFrameSize().width, d.getFrameSize().height);
    return makeRenderer(m_sdl);
}

// May run twice, or after an init() that failed halfway: the null checks and resets keep a window
// or renderer from being destroyed a second time.
void WindowBackend::shutdown()
{
    // makeRenderer() was given m_sdl, so what it made goes while m_sdl still exists.
    dropRenderer();
    if (m_sdl)
        SDL_DestroyRenderer(m_sdl);
    m_sdl = nullptr;
    if (m_window)
        SDL_DestroyWindow(m_window);
    m_window = nullptr;
    m_gamepads.stop();
}

void WindowBackend::updateFrameSize()
{
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m_sdl, &w, &h);
    Director::getInstance().setFrameSize({static_cast<float>(w), static_cast<float>(h)});
}

Vec2 WindowBackend::toFramePixels(int x, int y) const
{
    // Window coordinates to renderer pixels (they differ on high-DPI screens).
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(m_window, &ww, &wh);
    SDL_GetRendererOutputSize(m_sdl, &ow, &oh);
    // With a window 800 wide and an output of 1600, x = 100 becomes 100 * 1600 / 800 = 200. The
    // max() avoids dividing by zero for a window without size.
    return {x * static_cast<float>(ow) / std::max(ww, 1), y * static_cast<float>(oh) / std::max(wh, 1)};
}

void WindowBackend::toggleFullscreen()
{
    // The desktop flag contains the bit of SDL_WINDOW_FULLSCREEN, so either kind of fullscreen
    // counts as full and is left.
    bool full = SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(m_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    updateFrameSize();
}

void WindowBackend::enterBackground(Application* app)
{
    // Several events can report the same change, such as a minimise that also loses the focus;
    // only the first gets past the flag. Without an app nothing changes, the flag included.
    if (m_inBackground || !app)
        return;
    m_inBackground = true;
    // Fingers and the mouse lifted while away never come back up.
    if (m_mouseDown || !m_fingers.empty())
        Director::getInstance().getEventDispatcher().cancelAllTouches();
    // Forgotten once cancelled, so a release that still arrives matches no touch and sends no end
    // after the cancel.
    m_mouseDown = false;
    m_fingers.clear();
    app->applicationDidEnterBackground();
}

void WindowBackend::enterForeground(Application* app)
{
    if (!m_inBackground || !app)
        return;
    m_inBackground = false;
    app->applicationWillEnterForeground();
}

void WindowBackend::handleFinger(const SDL_TouchFingerEvent& e)
{
    // Touches SDL made from the mouse come as mouse events already.
    if (e.touchId == SDL_MOUSE_TOUCHID || m_inBackground)
        return;
    EventDispatcher& input = Director::getInstance().getEventDispatcher();
    // x and y are fractions of the window; the game wants frame pixels.
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m_sdl, &w, &h);
    // Some screens report a little past their edges; nothing counts outside.
    auto inside = [](float f) { return std::isnan(f) ? 0.f : std::clamp(f, 0.f, 1.f); };
    // On an output 1280 wide, 0.5 gives 640 and 1.02 is held to 1280. NaN is tested before the
    // clamp, which can't order it, and counts as 0.
    const Vec2 at{inside(e.x) * static_cast<float>(w), inside(e.y) * static_cast<float>(h)};
    auto it = m_fingers.find(e.fingerId);
    if (e.type == SDL_FINGERDOWN) {
        // A second down of the same finger, or one finger more than kMaxFingers, is dropped. A
        // finger refused for want of room has no entry, so its moves and its release are ignored
        // as well.
        if (it != m_fingers.end() || m_fingers.size() >= kMaxFingers)
            return;
        // The smallest id no finger holds; 0 is the mouse's.
        int id = 1;
        // With ids 1 and 3 held, the next finger gets 2. The size check above leaves at least one
        // id from 1 to kMaxFingers free, so the search ends.
        while (std::any_of(m_fingers.begin(), m_fingers.end(), [id](const auto& f) { return f.second == id; }))
            ++id;
        m_fingers.emplace(e.fingerId, id);
        input.touchBegan(id, at);
    } else if (it != m_fingers.end()) {
        if (e.type == SDL_FINGERMOTION) {
            input.touchMoved(it->second, at);
        } else {
            // The id is read through the map entry, so the entry is erased only after this call;
            // from then on a new finger may take the id.
            input.touchEnded(it->second, at);
            m_fingers.erase(it);
        }
    }
}

// False means the loop should end; it returns at once and leaves later events in SDL's queue. A
// null app is allowed: the background and foreground changes are then skipped.
bool WindowBackend::pumpEvents(Application* app)
{
    Director& d = Director::getInstance();
    EventDispatcher& input = d.getEventDispatcher();
    SDL_Event e;
    const Gamepads::ButtonSink buttons = [this](int button, bool pressed) {
        sendKey(KeySource::Gamepad, button, pressed);
    };
    while (SDL_PollEvent(&e)) {
        // An event the gamepads take goes no further; their buttons come back through the sink and
        // reach sendKey() like keys.
        if (m_gamepads.handleEvent(e, buttons))
            continue;
        switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_APP_TERMINATING: log(LogLevel::Info, "Window: the system ends the app"); return false;
        case SDL_APP_LOWMEMORY:
            log(LogLevel::Warn, "Window: memory runs low; dropping cached pictures");
            d.purgeCachedData();
            break;
        // SDL sends both the "will" and the "did" event; m_inBackground turns the second into a
        // no-op.
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND: enterBackground(app); break;
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND: enterForeground(app); break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED: updateFrameSize(); break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_MINIMIZED: enterBackground(app); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_RESTORED: enterForeground(app); break;
            default: break;
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: handleFinger(e.tfinger); break;
        case SDL_MOUSEBUTTONDOWN:
            // Mouse events SDL makes from fingers are skipped, since handleFinger() gets the same
            // touch. This mirrors its own test for touches made from the mouse.
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && !m_mouseDown) {
                m_mouseDown = true;
                input.touchBegan(0, toFramePixels(e.button.x, e.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            // Moving without the button held is no touch. After a trip to the background the flag
            // is down, so a drag goes on only with a new press.
            if (m_mouseDown && e.motion.which != SDL_TOUCH_MOUSEID)
                input.touchMoved(0, toFramePixels(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && m_mouseDown) {
                m_mouseDown = false;
                input.touchEnded(0, toFramePixels(e.button.x, e.button.y));
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // SDL repeats the down event while a key is held; only the first one passes, so a held
            // key is one press and one release.
            if (e.type == SDL_KEYUP || !e.key.repeat)
                sendKey(KeySource::Keyboard, e.key.keysym.sym, e.type == SDL_KEYDOWN);
            break;
        default: break;
        }
    }
    return true;
}

void WindowBackend::present()
{
    // The renderer's end of frame presents; nothing more to do here.
}

} // namespace engine
