/*
 * Turns SDL controller events into button presses and releases handed to a sink. Added events open
 * a controller and removed events close it, and the pads are kept by joystick instance id in
 * between. Left stick motion goes through a press and release threshold and comes out as d-pad
 * buttons, with the direction held remembered per pad.
 */
#include "engine/platform/Gamepads.h"

#include "engine/base/Log.h"

#include <SDL.h>

namespace engine {

namespace {
// The stick's travel (of 32767) that presses a direction, and below which it lets go.
constexpr int kStickPress = 16384;
constexpr int kStickRelease = 10923;

// -1, 0 or +1 for a stick axis, with the hysteresis above.
int stickDirection(int held, int value)
{
    // From rest, 17000 passes 16384 and gives 1; falling back to 12000 keeps 1, as it is still at
    // least 10923; 9000 gives 0. A jump from held 1 to -20000 fails the sign test and gives -1
    // directly.
    const int travel = value < 0 ? -value : value;
    const int sign = value < 0 ? -1 : 1;
    if (held != 0 && held == sign && travel >= kStickRelease)
        return held;
    return travel >= kStickPress ? sign : 0;
}
} // namespace

Gamepads::Gamepads() = default;

Gamepads::~Gamepads() { stop(); }

bool Gamepads::start()
{
    // SDL counts subsystem starts, so a repeated start() must not add one: stop() gives back
    // exactly one.
    if (m_started)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log(LogLevel::Warn, "Gamepads: SDL's game controllers could not start: %s", SDL_GetError());
        return false;
    }
    m_started = true;
    // Controllers plugged in before the start arrive as added events too.
    return true;
}

void Gamepads::stop()
{
    if (!m_started)
        return;
    // Controllers are closed while their subsystem is still running, so this loop comes before the
    // quit.
    for (auto& [id, pad] : m_pads)
        SDL_GameControllerClose(pad.controller);
    m_pads.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    m_started = false;
}

void Gamepads::open(int deviceIndex)
{
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) {
        log(LogLevel::Warn, "Gamepads: controller %d cannot be opened: %s", deviceIndex, SDL_GetError());
        return;
    }
    // The device index is only good for opening; later events name the controller by its instance
    // id, so that is the map key.
    const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (m_pads.count(id)) {
        SDL_GameControllerClose(c); // opened twice: SDL counts references
        return;
    }
    m_pads[id].controller = c;
    const char* name = SDL_GameControllerName(c);
    log(LogLevel::Info, "Gamepads: %s connected", name ? name : "a controller");
}

void Gamepads::close(int instanceId)
{
    auto it = m_pads.find(instanceId);
    if (it == m_pads.end())
        return;
    SDL_GameControllerClose(it->second.controller);
    m_pads.erase(it);
    log(LogLevel::Info, "Gamepads: a controller went away");
}

void Gamepads::stickMoved(Pad& pad, int axis, int value, const ButtonSink& sink)
{
    // Any axis other than LEFTX is taken as the vertical one, so callers must pass only the two
    // left stick axes.
    const bool horizontal = axis == SDL_CONTROLLER_AXIS_LEFTX;
    int& held = horizontal ? pad.stickX : pad.stickY;
    const int now = stickDirection(held, value);
    if (now == held)
        return;
    // The stick's y grows downwards, as the d-pad's down does.
    auto button = [&](int dir) {
        if (horizontal)
            return dir < 0 ? SDL_CONTROLLER_BUTTON_DPAD_LEFT : SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
        return dir < 0 ? SDL_CONTROLLER_BUTTON_DPAD_UP : SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    };
    // The old direction is released before the new one is pressed: going from -1 to 1 on x sends
    // left up, then right down, and the two are never held together.
    if (held != 0)
        sink(button(held), false);
    held = now;
    if (now != 0)
        sink(button(now), true);
}

bool Gamepads::handleEvent(const SDL_Event& e, const ButtonSink& sink)
{
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: open(e.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED: {
        // Let go of whatever the stick held, so no direction stays pressed.
        auto it = m_pads.find(e.cdevice.which);
        // A value of 0 is below both thresholds, so it releases a held direction and sends nothing
        // for a centred stick. It must happen before close() erases the pad.
        if (it != m_pads.end()) {
            stickMoved(it->second, SDL_CONTROLLER_AXIS_LEFTX, 0, sink);
            stickMoved(it->second, SDL_CONTROLLER_AXIS_LEFTY, 0, sink);
        }
        close(e.cdevice.which);
        return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        // Buttons of a controller that is not open are dropped, yet the event still counts as
        // handled.
        if (m_pads.count(e.cbutton.which))
            sink(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
        return true;
    case SDL_CONTROLLERAXISMOTION: {
        auto it = m_pads.find(e.caxis.which);
        if (it != m_pads.end() &&
            (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY))
            stickMoved(it->second, e.caxis.axis, e.caxis.value, sink);
        return true;
    }
    default: return false;
    }
}

} // namespace engine
