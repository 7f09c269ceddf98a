#pragma once

#include "engine/platform/Backend.h"
#include "engine/platform/Gamepads.h"

struct SDL_Window;

namespace engine {

// A real SDL2 window: the mouse is a single touch, keys and gamepad buttons
// go through the key map, focus loss and minimising send the app to the
// background.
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
    void sendKey(KeySource source, int code, bool pressed);

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_sdl = nullptr;
    bool m_inBackground = false;
    bool m_mouseDown = false;
    Gamepads m_gamepads;
};

} // namespace engine
