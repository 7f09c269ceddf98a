// The desktop's key map: what each key and gamepad button means to the game.
#include "KeyMap.h"

#include <SDL.h>

#include <gtest/gtest.h>

using namespace engine;

// Runs a table of key and button codes through mapDesktopKey and checks both halves of its result,
// the game key and the desktop action. A second test looks for the names of the controls in the
// help text.
TEST(KeyMapTest, EveryKeyAndButtonMeansItsGameKey)
{
    struct Case {
        // The source is needed because the two number ranges overlap: 13 is both SDLK_RETURN,
        // which means Enter, and SDL_CONTROLLER_BUTTON_DPAD_LEFT, which means Left.
        KeySource source;
        int code;
        KeyCode game;
    };
    const auto K = KeySource::Keyboard;
    const auto G = KeySource::Gamepad;
    const Case cases[] = {
        {K, SDLK_UP, kKeyUp},
        {K, SDLK_w, kKeyUp},
        {K, SDLK_DOWN, kKeyDown},
        {K, SDLK_s, kKeyDown},
        {K, SDLK_LEFT, kKeyLeft},
        {K, SDLK_a, kKeyLeft},
        {K, SDLK_RIGHT, kKeyRight},
        {K, SDLK_d, kKeyRight},
        {K, SDLK_RETURN, kKeyEnter},
        {K, SDLK_KP_ENTER, kKeyEnter},
        {K, SDLK_SPACE, kKeySpace},
        {K, SDLK_ESCAPE, kKeyBack},
        {K, SDLK_BACKSPACE, kKeyBack},
        {K, SDLK_p, kKeyBack},
        {K, SDLK_AC_BACK, kKeyBack},
        {K, SDLK_x, SDLK_x}, // any other key reaches the game as it is
        {K, SDLK_F11, 0},
        {K, SDLK_F12, 0},
        {G, SDL_CONTROLLER_BUTTON_DPAD_UP, kKeyUp},
        {G, SDL_CONTROLLER_BUTTON_DPAD_DOWN, kKeyDown},
        {G, SDL_CONTROLLER_BUTTON_DPAD_LEFT, kKeyLeft},
        {G, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kKeyRight},
        {G, SDL_CONTROLLER_BUTTON_A, kKeyEnter},
        {G, SDL_CONTROLLER_BUTTON_B, kKeyBack},
        {G, SDL_CONTROLLER_BUTTON_BACK, kKeyBack},
        {G, SDL_CONTROLLER_BUTTON_START, kKeyBack},
        {G, SDL_CONTROLLER_BUTTON_X, 0}, // unnamed buttons do nothing
        {G, SDL_CONTROLLER_BUTTON_GUIDE, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapDesktopKey(c.source, c.code).game, c.game) << "code " << c.code;
    // F11 and F12 have game key 0 in the table because the desktop handles them itself through the
    // action. A steering key is the reverse: it has a game key and no action.
    EXPECT_EQ(mapDesktopKey(K, SDLK_F11).action, DesktopAction::Fullscreen);
    EXPECT_EQ(mapDesktopKey(K, SDLK_F12).action, DesktopAction::Screenshot);
    EXPECT_EQ(mapDesktopKey(K, SDLK_UP).action, DesktopAction::None);
}

TEST(KeyMapTest, TheHelpNamesEveryKeyAndButton)
{
    const std::string text = controlsText();
    // The search is a case-sensitive substring match. "P," carries its comma because a bare "P"
    // would be found in any word with a capital P. The names are a separate list, so a key added
    // to the table above must be added here by hand.
    for (const char* name : {"Up, W", "Down, S", "Left, A", "Right, D", "Enter", "Space", "Escape", "Backspace", "P,",
                             "gamepad A", "gamepad B", "Back", "Start", "d-pad", "left stick", "F11", "F12", "click"})
        EXPECT_NE(text.find(name), std::string::npos) << name;
}
