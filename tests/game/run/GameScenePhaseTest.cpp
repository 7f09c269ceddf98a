// The run's phase: one answer, from the flags, to which screen is showing.
#include "GameSceneTestFixture.h"

using Phase = GameScene::Phase;

// The pause overlay covers the revive question and gives it back; the answer
// "no" ends in the result panel.
TEST_F(RunTest, ThePauseOverlayCoversTheReviveQuestionAndGivesItBack)
{
    conf().shopItems.at(0).count = 1;
    conf().shopItems.at(3).count = 1;
    startDriving();
    EXPECT_EQ(run()->phase(), Phase::Driving);

    trafficOnCar();
    step(2);
    ASSERT_TRUE(run()->isReviveScreenShown());
    EXPECT_EQ(run()->phase(), Phase::ReviveQuestion);

    key();
    EXPECT_EQ(run()->phase(), Phase::Paused);
    EXPECT_FALSE(run()->getYes()->isVisible());
    tapNode(run()->getResumeLabel());
    EXPECT_EQ(run()->phase(), Phase::ReviveQuestion);
    EXPECT_TRUE(run()->getYes()->isVisible());

    tapNode(run()->getNo());
    EXPECT_EQ(run()->phase(), Phase::ResultPanel);
}

// After the goal the car drives off by itself; the result panel follows.
TEST_F(RunTest, TheDriveOffAfterTheGoalIsItsOwnPhase)
{
    conf().shopItems.at(1).count = 12; // a head start of 24 km
    conf().shopItems.at(3).count = 999;
    ASSERT_TRUE(startRun());
    ASSERT_TRUE(driveUntil([&] { return run()->getDistance() == 25000; }, 1100));
    EXPECT_EQ(run()->phase(), Phase::Won);
    ASSERT_TRUE(driveUntil([&] { return run()->isResultShown(); }, 300));
    EXPECT_EQ(run()->phase(), Phase::ResultPanel);
}
