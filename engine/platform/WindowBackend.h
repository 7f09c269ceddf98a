#pragma once

#include "engine/platform/Backend.h"
#include "engine/platform/Gamepads.h"

#include <SDL_events.h>

#include <map>

struct SDL_Window;

namespace engine {

// A real SDL2 window, on the desktop and on Android. The mouse is touch 0 and
// each finger a touch of its own (1, 2, ...); keys and gamepad buttons go
// through the key map. Focus loss, minimising and SDL's background events
// send the app to the background, and back, once each; low memory purges the
// director's caches; SDL's terminating event ends the loop like a quit.
class WindowBackend : public Backend {
public:
    WindowBackend();
    ~WindowBackend() override;
    bool init(const BackendConfig& config) override;
    void shutdown() override;
    bool pumpEvents(Application* app) override;
    void present() override;
    bool isHeadless() const override { return false; }

    void toggleFullscreen();
    SDL_Window* getWindow() const { return m_window; }

private:
    void updateFrameSize();
    Vec2 toFramePixels(int x, int y) const;
    void handleFinger(const SDL_TouchFingerEvent& e);
    void enterBackground(Application* app);
    void enterForeground(Application* app);

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_sdl = nullptr;
    bool m_inBackground = false;
    bool m_mouseDown = false;
    // SDL's fingers down now, by the touch id the game sees.
    std::map<SDL_FingerID, int> m_fingers;
    static constexpr size_t kMaxFingers = 10;
    Gamepads m_gamepads;
};

} // namespace engine
