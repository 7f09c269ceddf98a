/*
 * Drives the main menu through simulated taps and keys and checks what comes out: the running
 * scene, the stored settings, the log and the analytics. A test puts the clock or stored values it
 * needs in place, launches, takes the running MainScreen layer and taps its item nodes. Waits are
 * counted in stepped frames, sixty to the second. The tests share singletons such as Conf,
 * SettingsStore and AudioEngine with the running game, so results can be read straight after a
 * tap. Two table-driven suites cover the sky tint by hour and the events the buttons send.
 */
#include "tests/support/GameFixture.h"

#include "engine/audio/AudioEngine.h"
#include "engine/jni/JniHelper.h"
#include "engine/jni/NativeHostBackend.h"
#include "engine/store/SettingsStore.h"
#include "game/menus/MainScreen.h"
#include "game/menus/TutorialScene.h"
#include "game/run/GameScene.h"
#include "game/state/Clock.h"
#include "game/state/Conf.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <sstream>

using namespace engine;

using MainScreenTest = GameFixture;

// One hour of the day and the tint expected for it. Halfway in hours between noon and midnight is
// just a quarter of the way in colour, so the blend is not linear in the hour. At 6, red is 0.5 +
// 0.25 * (1 - 0.5) = 0.625 and alpha is 0.1 + 0.25 * (0.9 - 0.1) = 0.3.
struct SkyCase {
    int hour;
    float r, g, b, a;
};

class MainScreenSkyTest : public GameFixture, public ::testing::WithParamInterface<SkyCase> {};

// The tint is checked through the line the screen logs, so that line's wording and number format
// are part of what is tested.
TEST_P(MainScreenSkyTest, SkyIsTintedByTheHour)
{
    const SkyCase& c = GetParam();
    // The clock must be fixed before the launch, because the tint is logged on the way to the main
    // screen and no frame is stepped after that.
    GameClock::setFixed({2026, 3, 14, c.hour, 0, 0});
    launchToMainScreen();
    char want[96];
    // %f prints six decimals, so 0.3625f must appear in the log as 0.362500; a tint that is off in
    // the sixth decimal fails the match.
    std::snprintf(want, sizeof want, "MS time %i color: r%f g%f b%f a%f", c.hour, c.r, c.g, c.b, c.a);
    EXPECT_TRUE(logged(want)) << want;
}

// A at noon, B at midnight, a quarter of the way at 6 and 18.
INSTANTIATE_TEST_SUITE_P(Hours, MainScreenSkyTest,
                         ::testing::Values(SkyCase{12, 0.5f, 0.15f, 0.4f, 0.1f}, SkyCase{0, 1, 1, 1, 0.9f},
                                           SkyCase{6, 0.625f, 0.3625f, 0.55f, 0.3f},
                                           SkyCase{18, 0.625f, 0.3625f, 0.55f, 0.3f}),
                         [](const auto& info) { return "Hour" + std::to_string(info.param.hour); });

// Follows the reward through two taps and a re-entry: the first tap pays, the second pays nothing,
// and the label goes when the screen is entered again.
TEST_F(MainScreenTest, TwitterRewardPaysOnceAndItsTextGoesOnTheNextEntry)
{
    launchToMainScreen();
    auto* ms = runningLayer<MainScreen>();
    ASSERT_NE(ms, nullptr);
    ASSERT_TRUE(ms->m_pTwitterLabel->isVisible());
    EXPECT_EQ(ms->m_pTwitterLabel->getString(), "Follow us on Twitter\nto get 500 Coins");
    tapNode(ms->m_pTwitterRewardItem);
    EXPECT_EQ(Conf::getInstance()->cash, 500);
    // The default of -1 tells a missing key apart from a stored amount, so this proves that the
    // coins were saved and not just counted in Conf.
    EXPECT_EQ(SettingsStore::getInstance().getIntegerForKey("Cash", -1), 500);
    // The quotes are part of the search text, so the name has to match as a whole JSON string and
    // a longer or shorter event name is not counted.
    EXPECT_EQ(countAnalytics("\"go_to_twitter_reward\""), 1);
    EXPECT_TRUE(logged("Host: would open https://twitter.com/QuorvikGames (browser off)"));
    // The text stays until the screen is entered again; a second tap pays nothing.
    EXPECT_TRUE(ms->m_pTwitterLabel->isVisible());
    tapNode(ms->m_pTwitterRewardItem);
    EXPECT_EQ(Conf::getInstance()->cash, 500);
    // The event counts taps, not payments: it is sent again although the cash stays at 500.
    EXPECT_EQ(countAnalytics("\"go_to_twitter_reward\""), 2);
    // Covering the menu with an empty scene and uncovering it makes the screen enter again. The
    // main scene stays on the stack meanwhile, so ms remains valid, and the step afterwards lets
    // the change of scene take effect.
    Director::getInstance().pushScene(Scene::create());
    Director::getInstance().popScene();
    step(1);
    EXPECT_FALSE(ms->m_pTwitterLabel->isVisible());
    EXPECT_TRUE(ms->m_pFacebookLabel->isVisible());
}

// Leaves TutorialWatched unset and so depends on the fixture starting with a store in which the
// tutorial does not count as watched.
TEST_F(MainScreenTest, PlayBeforeTheTutorialWasWatchedOpensTheTutorial)
{
    launchToMainScreen();
    tapNode(runningLayer<MainScreen>()->m_pPlayItem);
    settle();
    EXPECT_NE(runningLayer<TutorialScene>(), nullptr);
    EXPECT_EQ(countAnalytics("\"show_game_tutorial\""), 1);
}

TEST_F(MainScreenTest, PlayAfterTheTutorialStartsARun)
{
    // Stored before the launch, so the test holds whether the flag is read when the screen is
    // built or when Play is tapped.
    SettingsStore::getInstance().setBoolForKey("TutorialWatched", true);
    launchToMainScreen();
    tapNode(runningLayer<MainScreen>()->m_pPlayItem);
    settle();
    EXPECT_NE(runningLayer<GameScene>(), nullptr);
    EXPECT_EQ(countAnalytics("\"play_game\""), 1);
}

TEST_F(MainScreenTest, ShowTutorialOpensItWithoutChangingTheStoredValue)
{
    SettingsStore::getInstance().setBoolForKey("TutorialWatched", true);
    launchToMainScreen();
    auto* ms = runningLayer<MainScreen>();
    tapNode(ms->m_pSettingsItem);
    ASSERT_TRUE(ms->isSettingsOpen());
    tapNode(ms->m_pTutorialLabel);
    settle();
    EXPECT_NE(runningLayer<TutorialScene>(), nullptr);
    // ms can still be asked here because the tutorial lies on top of the main screen and does not
    // replace it. Opening the tutorial also closes the overlay, so a return does not land in the
    // settings.
    EXPECT_FALSE(ms->isSettingsOpen());
    // With false as the default, this passes only if the stored true is still there.
    EXPECT_TRUE(SettingsStore::getInstance().getBoolForKey("TutorialWatched", false));
    EXPECT_EQ(countAnalytics("\"show_settings_tutorial\""), 1);
}

TEST_F(MainScreenTest, TapOutsideTheOverlayTextsDoesNothingButItsButtonsWork)
{
    launchToMainScreen();
    auto* ms = runningLayer<MainScreen>();
    tapNode(ms->m_pSettingsItem);
    ASSERT_TRUE(ms->isSettingsOpen());
    // Both snapshots are taken after the overlay has opened, so the event of the settings button
    // is already in them and does not count as a change.
    size_t scenes = Director::getInstance().getSceneCount();
    std::string before = analytics();
    tap(640, 600); // sky: no text, no button
    EXPECT_TRUE(ms->isSettingsOpen());
    EXPECT_EQ(analytics(), before);
    // The shop button is hidden and paused under the overlay.
    tapNode(ms->m_pShopItem);
    EXPECT_EQ(Director::getInstance().getSceneCount(), scenes);
    // The music switch works.
    ASSERT_TRUE(Conf::getInstance()->musicOn);
    tapNode(ms->m_pMusicItem);
    EXPECT_FALSE(Conf::getInstance()->musicOn);
    // The default is the opposite of the expected value, so a switch that changed Conf without
    // writing the store would fail here.
    EXPECT_FALSE(SettingsStore::getInstance().getBoolForKey("SoundMusic", true));
    tapNode(ms->m_pExitLabel);
    EXPECT_FALSE(ms->isSettingsOpen());
    EXPECT_TRUE(logged("MS: leave settings"));
}

// Expects the effects to be on at the start: the first tap switches them off in silence, the
// second switches them on and plays one crash as a sample.
TEST_F(MainScreenTest, EffectsOnPlaysOneCrashAndOffPlaysNothing)
{
    launchToMainScreen();
    auto* ms = runningLayer<MainScreen>();
    tapNode(ms->m_pSettingsItem);
    // Drops the sounds recorded during the launch and by the settings button, so the counts below
    // belong to the effects switch alone.
    AudioEngine::getInstance().clearRecords();
    tapNode(ms->m_pEffectsItem); // off
    EXPECT_TRUE(AudioEngine::getInstance().getRecords().empty());
    tapNode(ms->m_pEffectsItem); // on again
    const auto& records = AudioEngine::getInstance().getRecords();
    ASSERT_EQ(records.size(), 1u);
    // Three crash files are accepted, so the test does not depend on which of them is played.
    EXPECT_TRUE(records[0].file == "audio/crash1.mp3" || records[0].file == "audio/crash2.mp3" ||
                records[0].file == "audio/crash3.mp3")
        << records[0].file;
    // Reads with false as the default, so the second tap must have written true to the store.
    EXPECT_TRUE(SettingsStore::getInstance().getBoolForKey("SoundEffects", false));
}

TEST_F(MainScreenTest, FailedSignInKeepsTheSignInButton)
{
    launchToMainScreen();
    // This machine's game service refuses to sign anyone in.
    auto native = std::dynamic_pointer_cast<NativeHostBackend>(JniHelper::getBackend());
    ASSERT_TRUE(native);
    // Puts a handler that does nothing in place of the sign-in call. Class, method name and
    // signature must match those the game calls, or the tap would not reach this handler. The call
    // returns normally, but no sign-in is ever reported back.
    native->registerStaticMethod("de/Quorvik/Dravello.AppActivity", "connectToPlay", "()V",
                                 [](const JniArgs&) { return JniResult{}; });
    auto* ms = runningLayer<MainScreen>();
    EXPECT_TRUE(ms->m_pGameServiceItem->isVisible());
    tapNode(ms->m_pGameServiceItem);
    // A successful sign-in swaps the buttons after about 60 frames, so 70 is long enough for a
    // wrong swap to show.
    step(70);
    EXPECT_TRUE(ms->m_pGameServiceItem->isVisible());
    EXPECT_FALSE(ms->m_pAchievementsItem->isVisible());
    EXPECT_FALSE(ms->m_pLeaderboardItem->isVisible());
}

// Brackets the delay from both sides: after 59 frames the sign-in button is still there, after 61
// the other two have taken its place. A change to the delay needs both step counts changed.
TEST_F(MainScreenTest, SignInShowsAchievementsAndLeaderboardASecondLater)
{
    launchToMainScreen();
    auto* ms = runningLayer<MainScreen>();
    tapNode(ms->m_pGameServiceItem);
    step(59);
    EXPECT_TRUE(ms->m_pGameServiceItem->isVisible());
    step(2);
    EXPECT_FALSE(ms->m_pGameServiceItem->isVisible());
    EXPECT_TRUE(ms->m_pAchievementsItem->isVisible());
    EXPECT_TRUE(ms->m_pLeaderboardItem->isVisible());
}

// The log line shows that the key reached the screen; without it, an ignored key would pass the
// scene checks as well.
TEST_F(MainScreenTest, BackKeyOnlyLogs)
{
    launchToMainScreen();
    size_t scenes = Director::getInstance().getSceneCount();
    key(kKeyBack);
    EXPECT_TRUE(logged("MS key released"));
    EXPECT_EQ(Director::getInstance().getSceneCount(), scenes);
    EXPECT_NE(runningLayer<MainScreen>(), nullptr);
}

// Every button's analytics event, category included: the categories differ
// on purpose ("MainScene", "MainSceene", "MainScreen") and reports group by
// them, so none may be "corrected".
struct ButtonEventCase {
    // Becomes the end of the test's name, so it must be unique in the table and made of characters
    // that GoogleTest allows there, without spaces or dashes.
    const char* name;
    bool inSettings; // the button lies on the settings overlay
    // Written to the store before the launch; it decides whether Play leads to the tutorial or to
    // a run.
    bool tutorialWatched;
    // A function and not a node, because the table is built before any screen exists; it is called
    // once the layer is running. The lambdas in the table capture nothing, which is what lets them
    // convert to this pointer.
    engine::Node* (*button)(MainScreen*);
    std::vector<std::string> events; // category|action|label, the first ones the tap sends
};

// Adds a reader for the analytics log to the fixture, so a test can compare whole events with
// their categories instead of searching for a label.
class MainScreenEventTest : public GameFixture, public ::testing::WithParamInterface<ButtonEventCase> {
protected:
    // The events of the analytics log, as category|action|label.
    std::vector<std::string> events() const
    {
        // Keeps the order of the log, one JSON entry to a line. With exceptions switched off, a
        // line that does not parse gives a discarded value, which is no object and is skipped.
        // Entries of another type are skipped too, and a missing field becomes an empty string, so
        // "a||c" means an event without an action.
        std::vector<std::string> out;
        std::istringstream lines(analytics());
        for (std::string line; std::getline(lines, line);) {
            const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
            if (entry.is_object() && entry.value("type", "") == "event")
                out.push_back(entry.value("category", "") + "|" + entry.value("action", "") + "|" +
                              entry.value("label", ""));
        }
        return out;
    }
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of ButtonEventCase.
// It makes a failing case print its name instead of its raw bytes.
void PrintTo(const ButtonEventCase& c, std::ostream* os) { *os << c.name; }

TEST_P(MainScreenEventTest, SendsItsCategoryActionAndLabel)
{
    const ButtonEventCase& c = GetParam();
    SettingsStore::getInstance().setBoolForKey("TutorialWatched", c.tutorialWatched);
    launchToMainScreen();
    auto* ms = runningLayer<MainScreen>();
    ASSERT_NE(ms, nullptr);
    if (c.inSettings) {
        tapNode(ms->m_pSettingsItem);
        // Stops here if the overlay did not open, since its buttons could not be tapped in a
        // meaningful way.
        ASSERT_TRUE(ms->isSettingsOpen());
    }
    ASSERT_NE(c.button(ms), nullptr);
    // Counted after the launch and after opening the overlay, so events sent by those steps are
    // not taken for the button's own.
    const size_t before = events().size();
    tapNode(c.button(ms));
    // The button's own events come first (the screen it opens may add more).
    const std::vector<std::string> after = events();
    // Must be an ASSERT: the iterators below would run past the end if too few events had come.
    // With 3 events before the tap and 2 expected, at least 5 are needed and entries 3 and 4 are
    // compared.
    ASSERT_GE(after.size(), before + c.events.size());
    EXPECT_EQ(std::vector<std::string>(after.begin() + static_cast<long>(before),
                                       after.begin() + static_cast<long>(before + c.events.size())),
              c.events);
}

// The order of the events in a row matters. Play sends "leave settings" first, even though these
// rows never open the overlay, and then the event for where it leads. The MusicOff and EffectsOff
// rows expect both switches to be on at the start, as a tap then sends the "dis" label.
INSTANTIATE_TEST_SUITE_P(
    Buttons, MainScreenEventTest,
    ::testing::Values(ButtonEventCase{"PlayFirstTime",
                                      false,
                                      false,
                                      [](MainScreen* m) -> Node* { return m->m_pPlayItem; },
                                      {"MainScreen|button_press|leave settings",
                                       "MainScene|button_press|show_game_tutorial"}},
                      ButtonEventCase{"Play",
                                      false,
                                      true,
                                      [](MainScreen* m) -> Node* { return m->m_pPlayItem; },
                                      {"MainScreen|button_press|leave settings", "MainScene|button_press|play_game"}},
                      ButtonEventCase{"Shop",
                                      false,
                                      true,
                                      [](MainScreen* m) -> Node* { return m->m_pShopItem; },
                                      {"MainSceene|button_press|shop_enter"}},
                      ButtonEventCase{"DailyReward",
                                      false,
                                      true,
                                      [](MainScreen* m) -> Node* { return m->m_pDailyItem; },
                                      {"MainSceene|button_press|DailyGoodie"}},
                      ButtonEventCase{"GameService",
                                      false,
                                      true,
                                      [](MainScreen* m) -> Node* { return m->m_pGameServiceItem; },
                                      {"MainSceene|button_press|GooglePlay"}},
                      ButtonEventCase{"TwitterReward",
                                      false,
                                      true,
                                      [](MainScreen* m) -> Node* { return m->m_pTwitterRewardItem; },
                                      {"MainSceene|button_press|go_to_twitter_reward"}},
                      ButtonEventCase{"FacebookReward",
                                      false,
                                      true,
                                      [](MainScreen* m) -> Node* { return m->m_pFacebookRewardItem; },
                                      {"MainSceene|button_press|go_to_facebook_reward"}},
                      ButtonEventCase{"Settings",
                                      false,
                                      true,
                                      [](MainScreen* m) -> Node* { return m->m_pSettingsItem; },
                                      {"MainScreen|button_press|settings"}},
                      ButtonEventCase{"LeaveSettings",
                                      true,
                                      true,
                                      [](MainScreen* m) -> Node* { return m->m_pExitLabel; },
                                      {"MainScreen|button_press|leave settings"}},
                      ButtonEventCase{"SettingsTutorial",
                                      true,
                                      true,
                                      [](MainScreen* m) -> Node* { return m->m_pTutorialLabel; },
                                      {"MainScene|button_press|show_settings_tutorial"}},
                      ButtonEventCase{"MusicOff",
                                      true,
                                      true,
                                      [](MainScreen* m) -> Node* { return m->m_pMusicItem; },
                                      {"MainScene|button_press|music_dis"}},
                      ButtonEventCase{"EffectsOff",
                                      true,
                                      true,
                                      [](MainScreen* m) -> Node* { return m->m_pEffectsItem; },
                                      {"MainScene|button_press|effect_dis"}},
                      ButtonEventCase{"Twitter",
                                      true,
                                      true,
                                      [](MainScreen* m) -> Node* { return m->m_pTwitterItem; },
                                      {"MainSceene|button_press|go_to_twitter"}},
                      ButtonEventCase{"Facebook",
                                      true,
                                      true,
                                      [](MainScreen* m) -> Node* { return m->m_pFacebookItem; },
                                      {"MainSceene|button_press|go_to_facebook"}}),
    [](const auto& info) { return std::string(info.param.name); });
