/*
 * Checks the tutorial's timeline and its ways out by stepping exact numbers of frames. The fixture
 * reaches the scene as a player would, through Play on a main screen whose tutorial is not yet
 * watched. Frame counts start after settle(), when the cross-fade has already used some of the
 * tutorial's time.
 */
#include "tests/support/GameFixture.h"

#include "engine/render/Label.h"
#include "engine/store/SettingsStore.h"
#include "game/menus/MainScreen.h"
#include "game/menus/TutorialScene.h"
#include "game/run/GameScene.h"
#include "game/state/Conf.h"

using namespace engine;

class TutorialSceneTest : public GameFixture {
protected:
    TutorialScene* openTutorial()
    {
        launchToMainScreen();
        tapNode(runningLayer<MainScreen>()->m_pPlayItem);
        settle();
        return runningLayer<TutorialScene>();
    }
};

TEST_F(TutorialSceneTest, TapInTheFirstTwoSecondsStartsARunAndStoresTheTutorialAsWatched)
{
    ASSERT_NE(openTutorial(), nullptr);
    // Half a second, well inside the first two seconds.
    step(30);
    tap(100, 100);
    settle();
    EXPECT_NE(runningLayer<GameScene>(), nullptr);
    EXPECT_TRUE(SettingsStore::getInstance().getBoolForKey("TutorialWatched", false));
    // The tutorial was replaced: the run lies on the main screen.
    EXPECT_EQ(Director::getInstance().getSceneCount(), 3u);
}

TEST_F(TutorialSceneTest, AfterEightSecondsAllFiveCaptionsAreShown)
{
    TutorialScene* t = openTutorial();
    ASSERT_NE(t, nullptr);
    step(60 * 4);
    EXPECT_EQ(t->m_captions.size(), 3u);
    // The two extra frames keep the check off the exact moment at which the last caption appears.
    step(60 * 4 + 2);
    ASSERT_EQ(t->m_captions.size(), 5u);
    auto* last = dynamic_cast<Label*>(t->m_captions[4]);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getString(), "Tap to start Game");
    // Centred on the screen.
    Rect box = last->getBoundingBox();
    EXPECT_NEAR(box.getMidX(), 640, 1);
    EXPECT_NEAR(box.getMidY(), 360, 1);
    stepDrawn(1);
    screenshot("tutorial.png");
}

TEST_F(TutorialSceneTest, BackKeyNeverLeaves)
{
    TutorialScene* t = openTutorial();
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 3; ++i) {
        key(kKeyBack);
        step(30);
    }
    EXPECT_EQ(runningLayer<TutorialScene>(), t);
    EXPECT_TRUE(logged("MS key released"));
}

TEST_F(TutorialSceneTest, TheCarDodgesAndComesBack)
{
    TutorialScene* t = openTutorial();
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->m_pPlayer, nullptr);
    // The first caption came with the dodge: up 0.6 s after it (the 0.2 s
    // cross-fade already ran 12 of those frames), down 0.3 s later.
    float rest = t->m_pPlayer->getPositionY();
    const float lane = static_cast<float>(Conf::getInstance()->lane);
    // Up comes at frame 36 and down at 54. From frame 12, 40 steps lead to 52, when the car is up;
    // 20 more lead to 72, when it is back.
    step(40);
    EXPECT_NEAR(t->m_pPlayer->getPositionY(), rest + lane, 0.01);
    step(20);
    EXPECT_NEAR(t->m_pPlayer->getPositionY(), rest, 0.01);
    // And again every 10.4 s.
    step(624 - 20);
    EXPECT_NEAR(t->m_pPlayer->getPositionY(), rest + lane, 0.01);
}
