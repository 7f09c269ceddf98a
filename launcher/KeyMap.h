#pragma once

#include "engine/input/KeyCode.h"

#include <string>

// The desktop's one key map: every key of the keyboard and every gamepad
// button the game answers, from one table that --help prints.
enum class DesktopAction { None, Fullscreen, Screenshot };

struct MappedKey {
    engine::KeyCode game = 0; // 0: not for the game
    DesktopAction action = DesktopAction::None;
};

// A keyboard key (an SDL keycode) or a gamepad button (an SDL game controller
// button). Keyboard keys the table does not name go to the game as they are
// (any key pauses a run); buttons it does not name do nothing.
MappedKey mapDesktopKey(engine::KeySource source, int code);

// The controls, one line each, as --help shows them.
std::string controlsText();
