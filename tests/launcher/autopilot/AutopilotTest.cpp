// The bot in the whole game, headless: from the boot screen into runs, the
// street, the revive question, the pause overlay and the result panel.
#include "tests/support/GameFixture.h"

#include "launcher/autopilot/Autopilot.h"

#include "engine/input/EventDispatcher.h"
#include "engine/render/Label.h"
#include "engine/store/SettingsStore.h"
#include "game/menus/MainScreen.h"
#include "game/run/GameScene.h"
#include "game/state/Conf.h"

#include <functional>

using namespace engine;
using autopilot::Autopilot;
using autopilot::AutopilotOptions;

namespace {

// Waits of five frames keep the bot's menu and panel steps short, so the frame limits in the tests
// can be tight. With `steering` false the bot still works the menus and panels but lets the car
// run into things.
AutopilotOptions quick(bool steering = true)
{
    AutopilotOptions o;
    o.menuFrames = 5;
    o.panelFrames = 5;
    o.steering = steering;
    return o;
}

} // namespace

// The bot is driven from the backend's frame hook, so the tests only step frames and watch what it
// brings about.
class AutopilotTest : public GameFixture {
protected:
    void start(const AutopilotOptions& options, int width = 1280, int height = 720)
    {
        m_bot = std::make_unique<Autopilot>(options);
        launch(width, height);
        // Set after launch(), so the bot gets its first frame only once the game is up. The hook
        // reaches the bot through `this`, so TearDown must take it away again.
        backend().frameHook = [this](uint64_t frame) { m_bot->onFrame(frame); };
    }
    void TearDown() override
    {
        // Cleared before the game is torn down, so that no late frame calls a bot whose scenes are
        // going away.
        backend().frameHook = nullptr;
        GameFixture::TearDown();
    }

    GameScene* run() const
    {
        // Looked up afresh on every call, because each run has a scene of its own. The result is
        // null while a menu or the tutorial is running, so tests wait for it before they use it.
        Scene* s = runningScene();
        return s ? dynamic_cast<GameScene*>(s->getChildByTag(GameScene::kLayerTag)) : nullptr;
    }
    // Steps until `done` holds, at most `limit` frames; false if it never did.
    bool stepUntil(const std::function<bool()>& done, int limit)
    {
        // The condition is tested before each step, so one that already holds costs no frame. A
        // limit of 30 means up to 30 steps and 31 tests, the last of them after the final step.
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            step();
        }
        return done();
    }
    // A reference into the live settings, so a test can also set the count. Index 3 is the fourth
    // item, whose stored key is "ShopItem4count".
    uint32_t& oil() { return Conf::getInstance()->shopItems.at(3).count; }

    std::unique_ptr<Autopilot> m_bot;
};

TEST_F(AutopilotTest, TapsFromTheBootScreenThroughTheTutorialIntoARun)
{
    start(quick());
    // Makes sure that the way to the run leads through the tutorial; the other tests set the flag
    // to skip it.
    ASSERT_FALSE(Conf::getInstance()->tutorialWatched);
    ASSERT_TRUE(stepUntil([&] { return m_bot->runsStarted() == 1; }, 600));
    EXPECT_NE(run(), nullptr);
    EXPECT_TRUE(Conf::getInstance()->tutorialWatched);
}

TEST_F(AutopilotTest, ClosesTheSettingsOverlayBeforePlaying)
{
    Conf::getInstance()->tutorialWatched = true;
    start(quick());
    ASSERT_TRUE(stepUntil([&] { return runningLayer<MainScreen>() != nullptr; }, 300));
    // Whoever opened the overlay, the bot finds its way out of it to play.
    runningLayer<MainScreen>()->menuSettingCallback(nullptr);
    // Proves that the overlay is really open; otherwise reaching a run would say nothing about
    // closing it.
    ASSERT_TRUE(runningLayer<MainScreen>()->isSettingsOpen());
    ASSERT_TRUE(stepUntil([&] { return run() != nullptr; }, 300));
}

// The street is read from the scene in design units, so every screen size
// plays the same.
class AutopilotDistanceTest : public AutopilotTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(AutopilotDistanceTest, DrivesSixKilometresWithoutACrash)
{
    Conf::getInstance()->tutorialWatched = true;
    start(quick(), GetParam().first, GetParam().second);
    ASSERT_TRUE(stepUntil([&] { return run() != nullptr; }, 300));
    GameScene* r = run();
    const uint32_t lives = r->getLives();
    // A lost life ends the wait as well, so a crash is reported at once with its distance. At one
    // metre a frame, 6000 m leave about 1000 of the 7000 frames to spare.
    ASSERT_TRUE(stepUntil([&] { return r->getDistance() >= 6000 || r->getLives() < lives; }, 7000));
    EXPECT_EQ(r->getLives(), lives) << "crashed at " << r->getDistance() << " m";
    EXPECT_GE(r->getDistance(), 6000u);
    EXPECT_GT(r->getPizzas(), 0u) << "it should sell pizzas on the way";
}

INSTANTIATE_TEST_SUITE_P(Screens, AutopilotDistanceTest,
                         ::testing::Values(std::pair{1280, 720}, std::pair{800, 480}, std::pair{480, 320}),
                         [](const auto& info) {
                             // Gives names such as AutopilotDistanceTest.…/800x480 instead of a
                             // bare index.
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST_F(AutopilotTest, AnswersTheReviveQuestionYesWhileThereIsMotorOil)
{
    Conf::getInstance()->tutorialWatched = true;
    // Never steering, the car soon loses its lives.
    start(quick(false));
    ASSERT_TRUE(stepUntil([&] { return run() != nullptr; }, 300));
    const uint32_t cans = oil();
    // Without a can there is nothing to revive with, and `cans - 1` would wrap around, the count
    // being unsigned.
    ASSERT_GT(cans, 0u);
    ASSERT_TRUE(stepUntil([&] { return run()->isReviveScreenShown(); }, 20000));
    ASSERT_TRUE(stepUntil([&] { return !run()->isReviveScreenShown(); }, 30));
    EXPECT_EQ(oil(), cans - 1);
    // The spent can must reach the settings store too, not just the count in memory. The default
    // of -1 tells a missing key from a count of zero.
    EXPECT_EQ(SettingsStore::getInstance().getIntegerForKey("ShopItem4count", -1), static_cast<int>(cans - 1));
    EXPECT_FALSE(run()->isGameOver());
    EXPECT_FALSE(run()->isResultShown());
    EXPECT_EQ(run()->getLives(), 1u);
}

TEST_F(AutopilotTest, AnswersNoWhenTheOilIsGoneBeforeItAnswers)
{
    Conf::getInstance()->tutorialWatched = true;
    start(quick(false));
    // The null test comes first because run() finds nothing until the menus are done.
    ASSERT_TRUE(stepUntil([&] { return run() != nullptr && run()->isReviveScreenShown(); }, 20000));
    // The cans went while the question was up.
    oil() = 0;
    ASSERT_TRUE(stepUntil([&] { return run()->isResultShown(); }, 30));
    EXPECT_FALSE(run()->isWon());
}

TEST_F(AutopilotTest, LeavesTheResultPanelAndPlaysAgain)
{
    Conf::getInstance()->tutorialWatched = true;
    start(quick(false));
    ASSERT_TRUE(stepUntil([&] { return run() != nullptr; }, 300));
    // Taking the oil away at the start means that no revive can lengthen the run, which is why
    // `revives` is expected to be 0 below.
    oil() = 0;
    const int32_t cash = Conf::getInstance()->cash;
    GameScene* first = run();
    ASSERT_TRUE(stepUntil([&] { return m_bot->results().size() == 1; }, 20000));
    // Copied now, while the first run's scene is still there; once the second run starts, `first`
    // must not be used.
    const uint32_t distance = first->getDistance();
    const uint32_t coins = first->getCoins();

    ASSERT_TRUE(stepUntil([&] { return m_bot->runsStarted() == 2; }, 300));
    ASSERT_NE(run(), nullptr);
    EXPECT_LT(run()->getDistance(), 100u) << "a fresh run";
    const autopilot::RunResult& r = m_bot->results().front();
    EXPECT_EQ(r.distance, distance);
    EXPECT_EQ(r.coins, coins);
    EXPECT_FALSE(r.won);
    EXPECT_EQ(r.revives, 0);
    // The coins are paid out exactly once: with 500 in cash and 30 coins collected, 530 must be
    // there afterwards.
    EXPECT_EQ(Conf::getInstance()->cash, cash + static_cast<int32_t>(coins));
}

TEST_F(AutopilotTest, AsksTheProgramToEndAfterTheRunsItWasGiven)
{
    Conf::getInstance()->tutorialWatched = true;
    AutopilotOptions options = quick(false);
    options.stopAfterRuns = 1;
    start(options);
    ASSERT_TRUE(stepUntil([&] { return run() != nullptr; }, 300));
    oil() = 0;
    ASSERT_TRUE(stepUntil([&] { return run()->isResultShown(); }, 20000));
    // The bot may not ask for the end in the very frame in which the panel appears; it does so one
    // frame later.
    EXPECT_FALSE(Director::getInstance().isEndRequested());
    step();
    EXPECT_TRUE(Director::getInstance().isEndRequested());
    EXPECT_EQ(m_bot->results().size(), 1u);
}

TEST_F(AutopilotTest, LeavesEachRunThroughThePauseOverlayAtTheGivenDistance)
{
    Conf::getInstance()->tutorialWatched = true;
    AutopilotOptions options = quick();
    options.leaveAfterMetres = 1500;
    start(options);
    const int32_t cash = Conf::getInstance()->cash;
    // Two runs of about 1500 m take some 3000 frames, which leaves the rest of the 5000 for menus
    // and overlays.
    ASSERT_TRUE(stepUntil([&] { return m_bot->results().size() == 2; }, 5000));
    for (const autopilot::RunResult& r : m_bot->results()) {
        EXPECT_TRUE(r.left);
        EXPECT_GE(r.distance, 1500u);
        // At a metre a frame, this allows the bot fewer than twenty frames to open the overlay
        // once the distance is reached.
        EXPECT_LT(r.distance, 1520u);
    }
    // A run left from the overlay pays nothing out.
    EXPECT_EQ(Conf::getInstance()->cash, cash);
    EXPECT_GE(m_bot->runsStarted(), 2);
}

TEST_F(AutopilotTest, ResumesFromThePauseOverlayAndDrivesOn)
{
    Conf::getInstance()->tutorialWatched = true;
    start(quick());
    ASSERT_TRUE(stepUntil([&] { return run() != nullptr; }, 300));
    step(400);
    GameScene* r = run();
    // The test presses the key, not the bot, so the bot meets an overlay that it did not open
    // itself.
    key(kKeyBack);
    ASSERT_TRUE(r->isPaused());
    ASSERT_TRUE(stepUntil([&] { return !r->isPaused(); }, 30));
    // Lives and distance are read after the resume, so the frames spent paused don't count.
    const uint32_t lives = r->getLives();
    const uint32_t from = r->getDistance();
    step(2000);
    // Exactly one metre a frame: a single frame spent paused or crashed would break the equality.
    EXPECT_EQ(r->getDistance(), from + 2000);
    EXPECT_EQ(r->getLives(), lives);
}

TEST_F(AutopilotTest, SteersOnlyThroughTaps)
{
    Conf::getInstance()->tutorialWatched = true;
    start(quick());
    int taps = 0, keys = 0;
    Director::getInstance().getEventDispatcher().setInputObserver(
        [&](EventDispatcher::InputKind kind, int, Vec2, KeyCode) {
            using K = EventDispatcher::InputKind;
            taps += kind == K::TouchBegan;
            keys += kind == K::KeyPressed || kind == K::KeyReleased;
        });
    ASSERT_TRUE(stepUntil([&] { return run() != nullptr; }, 300));
    GameScene* r = run();
    int lane = r->getLane(), changes = 0;
    // The taps that led through the menus are left out of the count.
    const int before = taps;
    for (int i = 0; i < 3000; ++i) {
        step();
        // Counts lanes, not moves: going from lane 0 to lane 2 within one frame adds two and so
        // calls for two taps.
        changes += std::abs(r->getLane() - lane);
        lane = r->getLane();
    }
    // The observer refers to local counters, so it is removed before they go out of scope.
    Director::getInstance().getEventDispatcher().setInputObserver(nullptr);
    // Every lane change is one tap of the player's kind, and no key is used.
    EXPECT_GT(changes, 0);
    EXPECT_EQ(taps - before, changes);
    EXPECT_EQ(keys, 0);
}
