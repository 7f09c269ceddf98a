#pragma once

#include <cstdint>

namespace engine {

// Key codes are SDL's keycodes, except that the Android back key (and the
// keys and buttons a desktop maps to it) is one code of its own.
using KeyCode = int32_t;
inline constexpr KeyCode kKeyBack = 0x4000'1000;
inline constexpr KeyCode kKeyMenu = 0x4000'1001;
// The keys menus and the run understand besides the back key (SDL's codes,
// checked against SDL's header in Backend.cpp).
inline constexpr KeyCode kKeyUp = 0x4000'0052;
inline constexpr KeyCode kKeyDown = 0x4000'0051;
inline constexpr KeyCode kKeyLeft = 0x4000'0050;
inline constexpr KeyCode kKeyRight = 0x4000'004F;
inline constexpr KeyCode kKeyEnter = '\r';
inline constexpr KeyCode kKeySpace = ' ';

// Where a key came from before it was mapped to a key code.
enum class KeySource { Keyboard, Gamepad };

} // namespace engine
