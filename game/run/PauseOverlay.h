#pragma once

#include "engine/base/Types.h"

#include <functional>

namespace engine {
class Label;
class Node;
class Sprite;
} // namespace engine

// The pause overlay's own pieces: "Resume" and "Exit" in the bottom strip and
// the two sound switches, each an on and an off picture sharing one place.
// Built onto the run's layer as PlayerCar is; the dimmer, the HUD and the pause
// button around it stay the run's. The result panel reuses its "Exit".
class PauseOverlay {
public:
    // The overlay's buttons, in the order a tap tests them.
    enum class Button { None, Music, Effects, Resume, Exit };
    struct Handlers {
        std::function<void()> music, effects, resume, exit;
    };

    // Adds the pieces, hidden, to `layer` (z-order `z`) in a screen of `visible` size.
    static PauseOverlay build(engine::Node* layer, const engine::Size& visible, int z, Handlers handlers);

    // Shows the labels and each switch in the state given; close() hides all six pieces.
    void open(bool effectsOn, bool musicOn);
    void close();
    void showEffects(bool on);
    void showMusic(bool on);

    // The button under a point of the screen; the on picture of a switch
    // stands for both of its states.
    Button hit(const engine::Vec2& worldPoint) const;
    // Does what the button does.
    void press(Button button) const;
    // A tap on the overlay: presses the button under it, if any.
    void tap(const engine::Vec2& worldPoint) const { press(hit(worldPoint)); }

    engine::Label* m_pResumeLabel = nullptr;
    engine::Label* m_pExitLabel = nullptr;
    engine::Sprite* m_pEffectsOn = nullptr;
    engine::Sprite* m_pEffectsOff = nullptr;
    engine::Sprite* m_pMusicOn = nullptr;
    engine::Sprite* m_pMusicOff = nullptr;

private:
    Handlers m_handlers;
};
