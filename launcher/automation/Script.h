#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A script of input for the launcher's --script option: one command a line,
// run at the frame the line names or after the previous line's.
//
//   # comments and blank lines are ignored
//   wait 180              # let 180 frames pass
//   tap 25% 50%           # fractions of the screen...
//   tap 640 360           # ...or design units, origin bottom-left
//   down 100 200 / move 150 200 / up 150 200
//   key back              # back, up, down, left, right, space, enter, p, or a number
//   @600 screenshot a.png # @N: at frame N exactly
//   quit
struct ScriptCommand {
    enum class Kind { Tap, Down, Move, Up, Key, Screenshot, Quit };
    uint64_t frame = 0;
    Kind kind = Kind::Tap;
    float x = 0, y = 0;
    bool xFraction = false, yFraction = false;
    int32_t key = 0;
    std::string file;
};

// nullopt with "line N: why" in `error` on the first bad line.
std::optional<std::vector<ScriptCommand>> parseScript(std::string_view text, std::string& error);

// The engine key code of a key name ("back", "up", "p", "32"); nullopt if unknown.
std::optional<int32_t> keyCodeForName(std::string_view name);
