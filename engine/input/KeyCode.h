#pragma once

#include <cstdint>

namespace engine {

// Key codes are SDL's keycodes, except that the Android back key (Escape and
// Backspace on the desktop) is one code of its own.
using KeyCode = int32_t;
inline constexpr KeyCode kKeyBack = 0x4000'1000;
inline constexpr KeyCode kKeyMenu = 0x4000'1001;

} // namespace engine
