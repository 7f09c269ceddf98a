/*
 * Maps keyboard keys and gamepad buttons to game keys or desktop actions, and prints the help
 * text, from one table. mapDesktopKey searches each row's input list, while controlsText prints
 * the same row's two texts, so a new row reaches both. The texts and the input list are separate
 * fields, though, and must be changed together.
 */
#include "KeyMap.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

using engine::KeySource;

namespace {

// Keys and buttons are both stored as plain ints and their numbers can coincide, so the source is
// part of the match.
struct Input {
    KeySource source;
    int code;
};
Input key(SDL_Keycode k) { return {KeySource::Keyboard, static_cast<int>(k)}; }
Input button(SDL_GameControllerButton b) { return {KeySource::Gamepad, static_cast<int>(b)}; }

struct Binding {
    const char* inputs; // as a player reads them
    const char* does;
    std::vector<Input> from;
    MappedKey to;
};

// The table is built on the first call and lives until the program ends, so the reference and the
// text pointers in it stay valid.
const std::vector<Binding>& bindings()
{
    using engine::KeyCode;
    // Rows for the game carry no desktop action; the F11 and F12 rows are the reverse, with game
    // key 0.
    auto game = [](KeyCode k) { return MappedKey{k, DesktopAction::None}; };
    static const std::vector<Binding> table = {
        {"Up, W, gamepad d-pad or left stick up",
         "in a run one lane farther (up the screen); in menus focus up",
         {key(SDLK_UP), key(SDLK_w), button(SDL_CONTROLLER_BUTTON_DPAD_UP)},
         game(engine::kKeyUp)},
        {"Down, S, gamepad d-pad or left stick down",
         "in a run one lane nearer; in menus focus down",
         {key(SDLK_DOWN), key(SDLK_s), button(SDL_CONTROLLER_BUTTON_DPAD_DOWN)},
         game(engine::kKeyDown)},
        {"Left, A, gamepad d-pad or left stick left",
         "in menus focus left",
         {key(SDLK_LEFT), key(SDLK_a), button(SDL_CONTROLLER_BUTTON_DPAD_LEFT)},
         game(engine::kKeyLeft)},
        {"Right, D, gamepad d-pad or left stick right",
         "in menus focus right",
         {key(SDLK_RIGHT), key(SDLK_d), button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)},
         game(engine::kKeyRight)},
        {"Enter, gamepad A",
         "presses the focused button, as a click on it would",
         {key(SDLK_RETURN), key(SDLK_KP_ENTER), button(SDL_CONTROLLER_BUTTON_A)},
         game(engine::kKeyEnter)},
        {"Space", "the same as Enter", {key(SDLK_SPACE)}, game(engine::kKeySpace)},
        {"Escape, Backspace, P, gamepad B, Back, Start",
         "the back key: pauses a run",
         {key(SDLK_ESCAPE), key(SDLK_BACKSPACE), key(SDLK_p), key(SDLK_AC_BACK), button(SDL_CONTROLLER_BUTTON_B),
          button(SDL_CONTROLLER_BUTTON_BACK), button(SDL_CONTROLLER_BUTTON_START)},
         game(engine::kKeyBack)},
        {"F11", "fullscreen on and off", {key(SDLK_F11)}, {0, DesktopAction::Fullscreen}},
        {"F12", "saves a screenshot into the data folder", {key(SDLK_F12)}, {0, DesktopAction::Screenshot}},
    };
    return table;
}

} // namespace

// Rows are searched in order and the first match wins, so an input listed twice would only reach
// the earlier row.
MappedKey mapDesktopKey(KeySource source, int code)
{
    for (const Binding& b : bindings())
        for (const Input& in : b.from)
            if (in.source == source && in.code == code)
                return b.to;
    // The Q key, code 113, is in no row and comes back as game key 113. A button with that number
    // would get the default result, key 0 and no action.
    if (source == KeySource::Keyboard)
        return {static_cast<engine::KeyCode>(code), DesktopAction::None};
    return {};
}

std::string controlsText()
{
    struct Row {
        const char *inputs, *does;
    };
    // Pointer input never passes through mapDesktopKey, so its help lines are written here and not
    // in the table.
    std::vector<Row> rows = {
        {"click or touch on the left half", "in a run one lane farther (up the screen)"},
        {"click or touch on the right half", "in a run one lane nearer"},
        {"click or touch", "presses buttons, answers questions, scrolls the shop"},
    };
    // The rows borrow their pointers from the static table, with no copying.
    for (const Binding& b : bindings())
        rows.push_back({b.inputs, b.does});
    std::string out = "Controls:\n";
    for (const Row& r : rows) {
        char line[256];
        // The first column is padded to 46 characters; a longer text shifts the second column. A
        // line over 255 characters would be cut and lose its newline.
        std::snprintf(line, sizeof line, "  %-46s %s\n", r.inputs, r.does);
        out += line;
    }
    return out;
}
