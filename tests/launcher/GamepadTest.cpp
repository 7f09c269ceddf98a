// A virtual game controller (SDL's virtual joystick) plugged in, pressed and
// pulled out: through SDL's game controller API, the desktop's key map and
// the game, as the window backend sends it.
#include "KeyMap.h"
#include "tests/support/GameFixture.h"

#include "engine/platform/Gamepads.h"
#include "engine/ui/Focus.h"
#include "game/menus/MainScreen.h"
#include "game/menus/TutorialScene.h"
#include "game/run/GameScene.h"
#include "game/state/Conf.h"

#include <SDL.h>

using namespace engine;

class GamepadTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        ASSERT_TRUE(pads.start());
        backend().keyMap = [](KeySource source, int code, bool) { return mapDesktopKey(source, code).game; };
    }
    void TearDown() override
    {
        if (device >= 0)
            unplug();
        pads.stop();
        backend().keyMap = nullptr;
        Focus::setKeysInUse(false);
        GameFixture::TearDown();
    }
    // SDL's events to the gamepads, their buttons through the backend's map.
    void pump()
    {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            pads.handleEvent(e, [this](int button, bool pressed) {
                buttons.push_back((pressed ? "+" : "-") + std::to_string(button));
                backend().sendKey(KeySource::Gamepad, button, pressed);
            });
    }
    void plugIn()
    {
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(device, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(device); // the handle that moves the virtual sticks
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        pump();
    }
    void unplug()
    {
        SDL_JoystickClose(joystick);
        SDL_JoystickDetachVirtual(device);
        device = -1;
        joystick = nullptr;
        pump();
    }
    void button(SDL_GameControllerButton b)
    {
        SDL_JoystickSetVirtualButton(joystick, b, SDL_PRESSED);
        pump();
        SDL_JoystickSetVirtualButton(joystick, b, SDL_RELEASED);
        pump();
    }
    void stick(int value)
    {
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(value));
        pump();
    }

    Gamepads pads;
    int device = -1;
    SDL_Joystick* joystick = nullptr;
    std::vector<std::string> buttons;
};

TEST_F(GamepadTest, APluggedInControllerStartsTheGameAndSteers)
{
    launch();
    MainScreen* home = waitFor<MainScreen>(200);
    ASSERT_NE(home, nullptr);
    plugIn();
    ASSERT_EQ(pads.count(), 1u);

    // A on the focused play: the tutorial; A again: the run.
    ASSERT_EQ(home->m_pFocus->getFocusedNode(), home->m_pPlayItem);
    button(SDL_CONTROLLER_BUTTON_A);
    ASSERT_NE(waitFor<TutorialScene>(), nullptr);
    step(30);
    button(SDL_CONTROLLER_BUTTON_A);
    GameScene* run = waitFor<GameScene>();
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(Conf::getInstance()->tutorialWatched);

    // The d-pad and the left stick steer; Start pauses and A resumes.
    button(SDL_CONTROLLER_BUTTON_DPAD_UP);
    step(20);
    EXPECT_EQ(run->getLane(), 3);
    const std::string down = std::to_string(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    buttons.clear();
    stick(30000); // down past half way: one lane nearer
    stick(12000); // still held
    EXPECT_EQ(buttons, (std::vector<std::string>{"+" + down}));
    stick(2000);  // let go
    stick(-3000); // a resting stick's drift sends nothing
    stick(30000); // and again
    stick(0);
    EXPECT_EQ(buttons, (std::vector<std::string>{"+" + down, "-" + down, "+" + down, "-" + down}));
    step(20);
    EXPECT_EQ(run->getLane(), 1);
    button(SDL_CONTROLLER_BUTTON_START);
    ASSERT_TRUE(run->isPaused());
    button(SDL_CONTROLLER_BUTTON_A);
    EXPECT_FALSE(run->isPaused());
    button(SDL_CONTROLLER_BUTTON_B);
    EXPECT_TRUE(run->isPaused());

    // Pulled out, it is closed; a new one is found again.
    unplug();
    EXPECT_EQ(pads.count(), 0u);
    plugIn();
    EXPECT_EQ(pads.count(), 1u);
    button(SDL_CONTROLLER_BUTTON_A); // "Resume" has the focus
    EXPECT_FALSE(run->isPaused());
}
