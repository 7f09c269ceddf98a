#pragma once

#include "engine/base/Product.h"
#include "engine/base/Types.h"
#include "engine/input/KeyCode.h"

#include <functional>
#include <memory>
#include <string>

struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

class Application;
class Renderer;

struct BackendConfig {
    std::string title = productName();
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    std::string iconFile = std::string(); // a picture for the window's icon, found through FileUtils
};

// Where frames are drawn and input comes from: a window, or memory.
class Backend {
public:
    Backend();
    virtual ~Backend();
    // Makes the surface and its renderer, installs the view, the frame size
    // and the render sink in the director. False (with a log line) on failure.
    virtual bool init(const BackendConfig& config) = 0;
    virtual void shutdown() = 0;
    // Handles pending system events; false once the user asked to quit.
    virtual bool pumpEvents(Application* app) = 0;
    virtual void present() = 0;
    virtual bool isHeadless() const = 0;

    Renderer* getRenderer() const { return m_renderer.get(); }
    // Saves the last drawn frame as PNG.
    bool saveScreenshot(const std::string& path);

    // What a key of the keyboard (an SDL keycode) or a button of a gamepad
    // (an SDL game controller button; the left stick arrives as the d-pad)
    // means to the game: its key code, or 0 to keep it from the game. The map
    // may act on a key itself (fullscreen, screenshots). Without a map, keys go
    // to the game as they are (the Android back key as kKeyBack) and buttons
    // not at all.
    std::function<KeyCode(KeySource source, int code, bool pressed)> keyMap;
    KeyCode mapKey(KeySource source, int code, bool pressed) const;
    // A key or button through the map into the game, as the backend sends it.
    void sendKey(KeySource source, int code, bool pressed);
    // Runs before every fixed update with the number of updates so far
    // (scripts and replays inject their input here).
    std::function<void(uint64_t frame)> frameHook;

protected:
    bool makeRenderer(SDL_Renderer* sdl);
    void dropRenderer();
    std::unique_ptr<Renderer> m_renderer;
};

// Runs the application until it ends: launch, then the fixed-step loop with
// one draw per displayed frame.
int runApplication(Application& app, Backend& backend, const BackendConfig& config);
// Frames runApplication has drawn in this process; safe to read from any
// thread (a host that watches the loop stop while the app is away).
uint64_t framesDrawn();

} // namespace engine
