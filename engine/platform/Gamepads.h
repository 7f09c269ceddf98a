#pragma once

#include "engine/input/KeyCode.h"

#include <functional>
#include <map>

union SDL_Event;
struct _SDL_GameController;

namespace engine {

// Game controllers through SDL's game controller API and the mapping database
// that comes with SDL (SDL_GAMECONTROLLERCONFIG adds more). Controllers are
// opened as they are plugged in and closed as they go. Buttons arrive as
// button presses; the left stick arrives as the d-pad, pressed past half way
// and let go below a third, so a resting stick that drifts sends nothing.
class Gamepads {
public:
    using ButtonSink = std::function<void(int sdlButton, bool pressed)>;

    Gamepads();
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Starts SDL's game controller subsystem; false (logged) when it cannot.
    bool start();
    void stop();
    // Takes the controller events among SDL's events: true when `e` was one.
    bool handleEvent(const SDL_Event& e, const ButtonSink& sink);
    size_t count() const { return m_pads.size(); }

private:
    struct Pad {
        _SDL_GameController* controller = nullptr;
        int stickX = 0, stickY = 0; // -1, 0 or +1: the d-pad direction the stick holds
    };
    void open(int deviceIndex);
    void close(int instanceId);
    void stickMoved(Pad& pad, int axis, int value, const ButtonSink& sink);

    std::map<int, Pad> m_pads; // by joystick instance id
    bool m_started = false;
};

} // namespace engine
