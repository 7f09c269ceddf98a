// SDL's events as a phone sends them (application lifecycle, fingers, the
// back key) pushed into a real window on the offscreen video driver.
#include "engine/platform/WindowBackend.h"

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/platform/Application.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Notes the two lifecycle hooks in the order they are called, so a test can compare the whole
// history and not just a count.
class RecordingApp : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { hooks.push_back("background"); }
    void applicationWillEnterForeground() override { hooks.push_back("foreground"); }
    std::vector<std::string> hooks;
};

int g_purges = 0; // the director keeps its purge hooks for the whole process

SDL_Event appEvent(Uint32 type)
{
    SDL_Event e{};
    e.type = type;
    return e;
}

// The member of the event union to fill depends on the type: window events carry their kind in
// window.event, not in type.
SDL_Event windowEvent(Uint8 what)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// x and y are fractions of the window, with y down, as SDL reports fingers. The default device is
// an ordinary touch device, that is, not SDL_MOUSE_TOUCHID, which marks fingers made up from the
// mouse.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 7)
{
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event keyEvent(Uint32 type, SDL_Keycode sym)
{
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    return e;
}

} // namespace

class WindowBackendTest : public ::testing::Test {
protected:
    // Runs once for the suite. A purge hook added in SetUp would pile up with every test, and one
    // low-memory event would then count several times.
    static void SetUpTestSuite()
    {
        setLogQuiet(true);
        // SDL reads this variable when its video part starts, so it must be set before the first
        // init; the 1 overwrites a value already there.
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
        Director::getInstance().addPurgeHook([] { ++g_purges; });
    }
    void SetUp() override
    {
        Director::getInstance().reset();
        ASSERT_TRUE(backend.init({"test", 640, 360, false, false})) << SDL_GetError();
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
        // Opening a window queues events of its own. They are dropped here so that the first pump
        // of a test sees just what the test pushed.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        scene = Scene::create();
        Director::getInstance().runWithScene(scene);
        Director::getInstance().update(1.f / 60); // the scene starts running

        auto touches = EventListenerTouchAllAtOnce::create();
        // Builds one callback per phase, writing entries such as "began 1 160,90": phase, touch
        // id, then the design position cut to whole numbers. The phase pointer is kept in the
        // callback, which is fine for the string literals passed below.
        auto record = [this](const char* phase) {
            return [this, phase](const TouchList& list) {
                for (Touch* t : list)
                    seen.push_back(std::string(phase) + " " + std::to_string(t->getId()) + " " +
                                   std::to_string(int(t->getLocation().x)) + "," +
                                   std::to_string(int(t->getLocation().y)));
            };
        };
        touches->onTouchesBegan = record("began");
        touches->onTouchesMoved = record("moved");
        touches->onTouchesEnded = record("ended");
        touches->onTouchesCancelled = record("cancelled");
        Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(touches.get(), scene.get());
        auto keys = EventListenerKeyboard::create();
        // Only presses are recorded, so a key's release leaves no entry in the list.
        keys->onKeyPressed = [this](KeyCode k) { pressed.push_back(k); };
        Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(keys.get(), scene.get());
    }
    void TearDown() override
    {
        Director::getInstance().reset();
        backend.shutdown();
    }
    // Pushes the events as SDL would queue them, then lets the backend pump them.
    bool pump(std::initializer_list<SDL_Event> events)
    {
        // Each event is copied because the list's elements are const and SDL_PushEvent takes a
        // non-const pointer; SDL copies the event into its queue.
        for (SDL_Event e : events)
            EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        // The result is the backend's word on whether the loop goes on: false once the app is to
        // end.
        return backend.pumpEvents(&app);
    }

    WindowBackend backend;
    RecordingApp app;
    RefPtr<Scene> scene;
    std::vector<std::string> seen;
    std::vector<KeyCode> pressed;
};

TEST_F(WindowBackendTest, GoingAwayAndBackCallsEachHookOnceInOrder)
{
    // SDL's application events alone, then (as on Android) with the window's.
    EXPECT_TRUE(pump({appEvent(SDL_APP_WILLENTERBACKGROUND), appEvent(SDL_APP_DIDENTERBACKGROUND)}));
    // Two events announce the one departure, yet the hook is called once.
    EXPECT_EQ(app.hooks, (std::vector<std::string>{"background"}));
    EXPECT_TRUE(pump({appEvent(SDL_APP_WILLENTERFOREGROUND), appEvent(SDL_APP_DIDENTERFOREGROUND)}));
    EXPECT_EQ(app.hooks, (std::vector<std::string>{"background", "foreground"}));
    // Now four events tell of one departure, with focus loss and minimizing mixed in; still one
    // more "background" is expected, and likewise one "foreground" on the way back.
    EXPECT_TRUE(pump({appEvent(SDL_APP_WILLENTERBACKGROUND), windowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
                      appEvent(SDL_APP_DIDENTERBACKGROUND), windowEvent(SDL_WINDOWEVENT_MINIMIZED)}));
    EXPECT_TRUE(pump({appEvent(SDL_APP_WILLENTERFOREGROUND), windowEvent(SDL_WINDOWEVENT_RESTORED),
                      appEvent(SDL_APP_DIDENTERFOREGROUND), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)}));
    EXPECT_EQ(app.hooks, (std::vector<std::string>{"background", "foreground", "background", "foreground"}));
    // Coming back when never away tells nobody.
    EXPECT_TRUE(pump({appEvent(SDL_APP_DIDENTERFOREGROUND)}));
    EXPECT_EQ(app.hooks.size(), 4u);
}

TEST_F(WindowBackendTest, LowMemoryPurgesTheDirectorsCaches)
{
    // The counter runs on through the whole process, so the test compares the difference and not
    // the total.
    const int before = g_purges;
    EXPECT_TRUE(pump({appEvent(SDL_APP_LOWMEMORY)}));
    EXPECT_EQ(g_purges, before + 1);
}

TEST_F(WindowBackendTest, TerminatingEndsTheLoop)
{
    // An empty queue must not end the loop; this shows that the false below comes from the
    // terminating event.
    EXPECT_TRUE(pump({}));
    EXPECT_FALSE(pump({appEvent(SDL_APP_TERMINATING)}));
}

TEST_F(WindowBackendTest, FingersAreTouchesOfTheirOwnInDesignUnits)
{
    // Two fingers at once: fractions of the window, y down; design units, y up.
    pump({finger(SDL_FINGERDOWN, 501, 0.25f, 0.75f), finger(SDL_FINGERDOWN, 502, 0.5f, 0.5f),
          finger(SDL_FINGERMOTION, 501, 0.375f, 0.75f), finger(SDL_FINGERUP, 502, 0.5f, 0.25f)});
    // A third finger takes the id the lifted one left free.
    pump({finger(SDL_FINGERDOWN, 503, 1.0f, 0.0f), finger(SDL_FINGERUP, 501, 0.375f, 0.75f),
          finger(SDL_FINGERUP, 503, 1.0f, 0.0f)});
    // With a 640x360 window, (0.25, 0.75) becomes x = 0.25 * 640 = 160 and y = (1 - 0.75) * 360 =
    // 90. Ids start at 1 and are not SDL's finger ids: 501 gets 1 and 502 gets 2. Once 502 is
    // lifted, 503 gets 2 again while 501 keeps its own.
    EXPECT_EQ(seen, (std::vector<std::string>{"began 1 160,90", "began 2 320,180", "moved 1 240,90", "ended 2 320,270",
                                              "began 2 640,360", "ended 1 240,90", "ended 2 640,360"}));
}

TEST_F(WindowBackendTest, AFingerPastTheEdgeCountsAtTheEdge)
{
    pump({finger(SDL_FINGERDOWN, 1, 1.02f, -0.01f), finger(SDL_FINGERMOTION, 1, NAN, INFINITY),
          finger(SDL_FINGERUP, 1, -3.0f, 7.0f)});
    // Fractions are held to 0..1 before scaling: 1.02 counts as 1 and gives x 640, and -0.01
    // counts as 0 and gives y 360 after the flip. NaN counts as 0, and infinity as 1, which puts y
    // at 0.
    EXPECT_EQ(seen, (std::vector<std::string>{"began 1 640,360", "moved 1 0,0", "ended 1 0,0"}));
}

TEST_F(WindowBackendTest, TouchesMadeUpFromTheOtherDeviceAreNotSentTwice)
{
    // SDL mirrors fingers as the mouse and the mouse as a finger; each counts once.
    SDL_Event mouse{};
    mouse.type = SDL_MOUSEBUTTONDOWN;
    // This id marks a mouse event that SDL made from a touch. The finger further down carries the
    // opposite mark, SDL_MOUSE_TOUCHID.
    mouse.button.which = SDL_TOUCH_MOUSEID;
    mouse.button.button = SDL_BUTTON_LEFT;
    pump({finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f), mouse, finger(SDL_FINGERDOWN, 10, 0.5f, 0.5f, SDL_MOUSE_TOUCHID)});
    EXPECT_EQ(seen, (std::vector<std::string>{"began 1 320,180"}));
}

TEST_F(WindowBackendTest, GoingAwayCancelsTheFingersDown)
{
    pump({finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), appEvent(SDL_APP_DIDENTERBACKGROUND),
          finger(SDL_FINGERUP, 1, 0.5f, 0.5f)});
    // The cancel is sent at the finger's last position. The finger is forgotten with it, so the
    // lift that follows gives no "ended".
    EXPECT_EQ(seen, (std::vector<std::string>{"began 1 320,180", "cancelled 1 320,180"}));
}

TEST_F(WindowBackendTest, AFingerStormIsCappedAtTenTouches)
{
    // None of these fingers is lifted, so ids 1 to 10 are taken by the first ten and the other
    // forty leave no trace.
    for (int i = 0; i < 50; ++i)
        pump({finger(SDL_FINGERDOWN, 1000 + i, 0.5f, 0.5f)});
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(seen.back(), "began 10 320,180");
}

TEST_F(WindowBackendTest, TheAndroidBackKeyIsTheBackKey)
{
    pump({keyEvent(SDL_KEYDOWN, SDLK_AC_BACK), keyEvent(SDL_KEYUP, SDLK_AC_BACK)});
    EXPECT_EQ(pressed, (std::vector<KeyCode>{kKeyBack}));
}

// A controller plugged in while the window is open: its buttons and its left
// stick reach the game through the key map; without a map, buttons do nothing.
TEST_F(WindowBackendTest, AControllerPluggedInPressesThroughTheKeyMap)
{
    // An offscreen window never has the focus, and SDL keeps the buttons of
    // a window without it from the game.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // A virtual device stands in for a real controller. It has all the standard axes and buttons,
    // so a button's index is its SDL_GameControllerButton value.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(device);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    // Lets the backend handle the arrival of the controller before a button is pressed.
    pump({});
    // SDL reads a virtual button's state when it updates the joysticks, which happens while
    // pumping. Without a pump between the two, press and release would cancel out and no event
    // would come.
    auto press = [&](SDL_GameControllerButton b) {
        SDL_JoystickSetVirtualButton(stick, b, SDL_PRESSED);
        pump({});
        SDL_JoystickSetVirtualButton(stick, b, SDL_RELEASED);
        pump({});
    };
    press(SDL_CONTROLLER_BUTTON_A); // no map yet
    EXPECT_TRUE(pressed.empty());

    std::vector<std::string> mapped;
    // Every gamepad code that reaches the map is noted, even one that maps to no key; 0 stands for
    // "no key". The bool tells a press from a release.
    backend.keyMap = [&](KeySource source, int code, bool down) -> KeyCode {
        if (source != KeySource::Gamepad)
            return 0;
        mapped.push_back((down ? "+" : "-") + std::to_string(code));
        return code == SDL_CONTROLLER_BUTTON_A ? kKeyEnter : code == SDL_CONTROLLER_BUTTON_DPAD_DOWN ? kKeyDown : 0;
    };
    press(SDL_CONTROLLER_BUTTON_A);
    press(SDL_CONTROLLER_BUTTON_X);
    // SDL's vertical axis grows downwards up to 32767, so 30000 is the stick pushed almost fully
    // down. The map sees it as the d-pad's down button.
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, 30000);
    pump({});
    // Button X reached the map but was given 0, so it presses no key.
    EXPECT_EQ(pressed, (std::vector<KeyCode>{kKeyEnter, kKeyDown}));
    // Pulled out with the stick held: the direction is let go.
    SDL_JoystickClose(stick);
    // The axis was never moved back to the middle, so the last "-" entry checked below can only
    // come from the device going away.
    SDL_JoystickDetachVirtual(device);
    pump({});
    const std::string a = std::to_string(SDL_CONTROLLER_BUTTON_A), x = std::to_string(SDL_CONTROLLER_BUTTON_X),
                      down = std::to_string(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(mapped, (std::vector<std::string>{"+" + a, "-" + a, "+" + x, "-" + x, "+" + down, "-" + down}));
    // The map refers to a vector local to this test, while the backend lives on into TearDown, so
    // the map is removed first.
    backend.keyMap = nullptr;
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
}
