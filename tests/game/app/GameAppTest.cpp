/*
 * Checks what a launch derives from the window's size, and what leaving for the background and
 * coming back does to the frame loop, the music and the screen on show. The tests drive the app
 * through the fixture's backend and read the outcome from the engine's singletons, the log and the
 * recorded audio calls. Those singletons are shared state, so the stored settings are written
 * before the launch that depends on them, and the audio records are cleared just before the switch
 * that is measured.
 */
#include "tests/support/GameFixture.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/store/SettingsStore.h"
#include "game/app/BootScreen.h"
#include "game/app/ResolutionClass.h"
#include "game/menus/MainScreen.h"
#include "game/menus/TutorialScene.h"
#include "game/run/GameScene.h"
#include "game/state/Conf.h"

#include <cstdio>

using namespace engine;

// line is a printf format that must take exactly two %f, the width and then the height.
struct WidthCase {
    int width, height;
    const char* folder;
    float scale;
    const char* line;
};

class GameAppClassTest : public GameFixture, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(GameAppClassTest, ChoosesTheClassAndScaleByWidth)
{
    const WidthCase& c = GetParam();
    launch(c.width, c.height);
    // The whole list is compared, so a second folder to fall back on would fail here.
    EXPECT_EQ(FileUtils::getInstance().getSearchResolutionsOrder(), std::vector<std::string>{c.folder});
    EXPECT_FLOAT_EQ(Director::getInstance().getContentScaleFactor(), c.scale);
    char want[96];
    // %f prints six decimals: 1280 x 720 gives "APPD: >800 , x 1280.000000,720.000000", 37
    // characters, well within the buffer.
    std::snprintf(want, sizeof want, c.line, static_cast<double>(c.width), static_cast<double>(c.height));
    EXPECT_TRUE(logged(want)) << want;
    // The visible size stays the window's own width in every class; what differs is the content
    // scale.
    EXPECT_FLOAT_EQ(Director::getInstance().getVisibleSize().width, static_cast<float>(c.width));
    EXPECT_NEAR(Director::getInstance().getAnimationInterval(), 1.0 / 60, 1e-6);
    EXPECT_EQ(Director::getInstance().getOpenGLView()->getViewName(), "Dravello");
    EXPECT_FLOAT_EQ(Conf::getInstance()->scale, c.scale);
}

// The widths sit on both sides of each limit: 480 is the last for SD and 481 the first for HD, 960
// the last for HD and 961 the first for HDR. The scale is 400, 800 or 1600 divided by the width,
// so 1280 gives 1600 / 1280 = 1.25. Widths must stay unique, since they name the tests.
INSTANTIATE_TEST_SUITE_P(Widths, GameAppClassTest,
                         ::testing::Values(WidthCase{480, 320, "img/SD", 400.f / 480, "APPD: <400 , x %f,%f"},
                                           WidthCase{481, 320, "img/HD", 800.f / 481, "APPD: <800 , x %f,%f"},
                                           WidthCase{800, 480, "img/HD", 1.f, "APPD: <800 , x %f,%f"},
                                           WidthCase{960, 540, "img/HD", 800.f / 960, "APPD: <800 , x %f,%f"},
                                           WidthCase{961, 540, "img/HDR", 1600.f / 961, "APPD: >800 , x %f,%f"},
                                           WidthCase{1280, 720, "img/HDR", 1.25f, "APPD: >800 , x %f,%f"}),
                         [](const auto& info) { return std::to_string(info.param.width); });

using GameAppTest = GameFixture;

TEST_F(GameAppTest, BackgroundOutsideARunOnlyStopsTheLoop)
{
    launch();
    EXPECT_TRUE(Director::getInstance().isAnimating());
    backend().enterBackground(app());
    EXPECT_FALSE(Director::getInstance().isAnimating());
    EXPECT_FALSE(logged("ad: GameScene"));
    // Ten steps with the loop stopped must leave this count alone, and the one step after the
    // return adds exactly one: missed frames are not made up for.
    uint64_t frames = Director::getInstance().getTotalFrames();
    step(10);
    EXPECT_EQ(Director::getInstance().getTotalFrames(), frames);
    backend().enterForeground(app());
    EXPECT_TRUE(Director::getInstance().isAnimating());
    step(1);
    EXPECT_EQ(Director::getInstance().getTotalFrames(), frames + 1);
}

// Going to the background on each kind of screen: the loop stops and the
// music pauses everywhere; only a run (the layer tagged 998 that is a
// GameScene) opens its pause overlay, and it stays open on return. The
// tutorial shares the tag but is no run: it is left as it was.
enum class Where { MainScreen, Tutorial, Run };

struct BackgroundCase {
    const char* name;
    Where where;
};

class GameAppBackgroundTest : public GameFixture, public ::testing::WithParamInterface<BackgroundCase> {
protected:
    // Counts the records of one kind since the last clearRecords(); the comparison adds 1 or 0.
    static int countAudio(AudioRecord::Kind kind)
    {
        int n = 0;
        for (const AudioRecord& r : AudioEngine::getInstance().getRecords())
            n += r.kind == kind;
        return n;
    }
};

TEST_P(GameAppBackgroundTest, PausesMusicEverywhereAndOnlyARun)
{
    const Where where = GetParam().where;
    // Written before the launch, because a watched tutorial makes the play button lead straight to
    // a run.
    SettingsStore::getInstance().setBoolForKey("TutorialWatched", where != Where::Tutorial);
    launchToMainScreen();
    MainScreen* home = runningLayer<MainScreen>();
    ASSERT_NE(home, nullptr);
    if (where != Where::MainScreen) {
        tapNode(home->m_pPlayItem);
        if (where == Where::Tutorial)
            ASSERT_NE(waitFor<TutorialScene>(), nullptr);
        else
            ASSERT_NE(waitFor<GameScene>(60), nullptr) << "a watched tutorial leads straight to a run";
        step(90);
    }
    GameScene* run = runningLayer<GameScene>();
    // Holds in both directions: the run case must have reached its run, and the tutorial must not
    // have turned into one during the 90 frames.
    ASSERT_EQ(run != nullptr, where == Where::Run);
    // Drops what the launch and the screens recorded, so the counts below start from zero.
    AudioEngine::getInstance().clearRecords();

    backend().enterBackground(app());
    EXPECT_FALSE(Director::getInstance().isAnimating());
    EXPECT_EQ(countAudio(AudioRecord::Kind::PauseMusic), 1);
    EXPECT_EQ(countAudio(AudioRecord::Kind::ResumeMusic), 0);
    EXPECT_EQ(logged("ad: GameScene"), where == Where::Run);
    if (run) {
        EXPECT_TRUE(run->isPaused());
        EXPECT_TRUE(run->getResumeLabel()->isVisible());
        EXPECT_TRUE(run->getDimmer()->isVisible());
    }

    backend().enterForeground(app());
    EXPECT_TRUE(Director::getInstance().isAnimating());
    EXPECT_EQ(countAudio(AudioRecord::Kind::ResumeMusic), 1);
    if (run) {
        // Back to the overlay, not to the traffic.
        const uint32_t distance = run->getDistance();
        // Half a second of frames at 60 a second; a run that had resumed would have moved on from
        // the distance read above.
        step(30);
        EXPECT_TRUE(run->isPaused());
        EXPECT_EQ(run->getDistance(), distance);
    } else if (where == Where::Tutorial) {
        // The tutorial plays on: its tap still starts the run.
        tap(640, 360);
        EXPECT_NE(waitFor<GameScene>(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, GameAppBackgroundTest,
                         ::testing::Values(BackgroundCase{"MainScreen", Where::MainScreen},
                                           BackgroundCase{"Tutorial", Where::Tutorial},
                                           BackgroundCase{"Run", Where::Run}),
                         [](const auto& info) { return std::string(info.param.name); });
