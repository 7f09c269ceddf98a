// Steering between the lanes, and what taps and keys do on each overlay.
#include "GameSceneTestFixture.h"

#include "engine/render/ParticleSystem.h"

using namespace engine;

using RunInputTest = RunTest;

namespace {
// Read from the configuration at each call and turned into a float for the position sums.
float lane() { return static_cast<float>(Conf::getInstance()->lane); }
} // namespace

// The car is compared with its measured start in lane 2, so each expected height is (lane - 2)
// widths away: lane 1 lies one below, lane 4 two above. A tap beyond either end must change
// neither the count nor the position.
TEST_F(RunInputTest, TheLaneCountStaysWithinOneAndFour)
{
    startDriving();
    const float y2 = car()->getPositionY();
    struct Case {
        bool farther;
        int lane;
    };
    // From lane 2: up to the top, one tap too many, down to the bottom, one too many.
    const Case cases[] = {{true, 3}, {true, 4}, {true, 4}, {false, 3}, {false, 2}, {false, 1}, {false, 1}};
    for (const Case& c : cases) {
        c.farther ? steerFarther() : steerNearer();
        // A lane change is over after 8 frames, so 20 leave the car at rest before it is measured.
        step(20);
        ASSERT_EQ(run()->getLane(), c.lane);
        EXPECT_NEAR(car()->getPositionY(), y2 + static_cast<float>(c.lane - 2) * lane(), 1e-3);
        // Runs from 4 in lane 1 down to 1 in lane 4, so that a nearer car covers a farther one.
        EXPECT_EQ(car()->getLocalZOrder(), 5 - c.lane);
    }
}

// Fixes the border between the two halves: the exact middle still counts as farther and takes the
// car to lane 3, and one unit to the right counts as nearer and brings it back to 2.
TEST_F(RunInputTest, TheMiddleOfTheScreenSteersFarther)
{
    startDriving();
    tap(W * 0.5f, H / 2);
    EXPECT_EQ(run()->getLane(), 3);
    tap(W * 0.5f + 1, H / 2);
    EXPECT_EQ(run()->getLane(), 2);
}

// The second tap comes after 2 of the 8 frames of the first move. If the new move replaced the old
// one and dropped the rest of it, the car would stop short of two full lanes. Smoke, fire and
// wheel have to follow the car in the same way.
TEST_F(RunInputTest, TwoQuickTapsMoveExactlyTwoLanes)
{
    startDriving();
    const Vec2 car0 = car()->getPosition();
    const Vec2 smoke0 = run()->getSmoke()->getPosition();
    const Vec2 fire0 = run()->getFire()->getPosition();
    steerFarther();
    step(2); // the first move is still running
    steerFarther();
    step(60);
    EXPECT_EQ(run()->getLane(), 4);
    EXPECT_NEAR(car()->getPositionY(), car0.y + 2 * lane(), 1e-3);
    EXPECT_NEAR(car()->getPositionX(), car0.x, 1e-3);
    EXPECT_NEAR(run()->getSmoke()->getPositionY(), smoke0.y + 2 * lane(), 1e-3);
    EXPECT_NEAR(run()->getFire()->getPositionY(), fire0.y + 2 * lane(), 1e-3);
    EXPECT_EQ(car()->getLocalZOrder(), 1);
    EXPECT_EQ(run()->getFire()->getLocalZOrder(), 1);
    EXPECT_EQ(run()->getRearWheel()->getLocalZOrder(), 1);
}

// The opposite moves overlap after one frame. Their sum must be zero, with no rest left in the
// height or in the drawing order.
TEST_F(RunInputTest, UpThenAtOnceDownComesBackToTheSamePlace)
{
    startDriving();
    const Vec2 start = car()->getPosition();
    steerFarther();
    step(1);
    steerNearer();
    step(60);
    EXPECT_EQ(run()->getLane(), 2);
    EXPECT_NEAR(car()->getPositionY(), start.y, 1e-3);
    EXPECT_EQ(car()->getLocalZOrder(), 3);
}

TEST_F(RunInputTest, ALaneChangeTakesThirtyOverTheSpeedSeconds)
{
    startDriving();
    const float y0 = car()->getPositionY();
    steerFarther();
    // 30 / 256 s is 7.03 frames: half a lane after half of it, all of it after 8 frames.
    step(3);
    EXPECT_GT(car()->getPositionY(), y0 + 0.3f * lane());
    EXPECT_LT(car()->getPositionY(), y0 + 0.6f * lane());
    step(5);
    EXPECT_NEAR(car()->getPositionY(), y0 + lane(), 1e-3);
}

TEST_F(RunInputTest, SteeringWorksDuringTheDriveIn)
{
    // Starts the run without waiting for the car to arrive, so the tap falls into the drive-in.
    ASSERT_TRUE(startRun());
    step(10);
    steerFarther();
    step(70);
    EXPECT_EQ(run()->getLane(), 3);
    // The forward move must reach its normal end although the lane change ran at the same time;
    // neither may cancel the other.
    EXPECT_NEAR(car()->getPositionX(), car()->getContentSize().width, 1e-3);
    EXPECT_NEAR(car()->getPositionY(), laneY(2) + lane(), 1e-3);
}

TEST_F(RunInputTest, AKeyOpensThePauseOverlayAndNeverClosesIt)
{
    startDriving();
    key();
    EXPECT_TRUE(run()->isPaused());
    // The order counts: the key's press and release are both reported before the pause they cause.
    // The list is compared before the second key, which would add entries.
    EXPECT_EQ(events(), (std::vector<std::string>{"GameScene|button_press|hardware_button_press|0",
                                                  "GameScene|button_press|hardware_button_release|0",
                                                  "GameScene|button_press|pause|0"}));
    EXPECT_TRUE(logged("GS: Key"));
    // A second key leaves the overlay open. Closing it takes a tap on "Resume".
    key();
    EXPECT_TRUE(run()->isPaused());
    // Taps on the street do not steer while the overlay is open.
    steerFarther();
    EXPECT_EQ(run()->getLane(), 2);
}

// Two states lie on top of each other here. Closing the pause must give back the question with its
// dimmer and without the HUD, and must not set the street moving; that is left to the answer.
TEST_F(RunInputTest, AKeyDuringTheReviveQuestionOpensThePauseOverlayOverIt)
{
    startDriving();
    for (int i = 0; i < 3; ++i)
        crashAndRecover();
    ASSERT_TRUE(run()->isReviveScreenShown());
    const uint32_t distance = run()->getDistance();

    key();
    EXPECT_TRUE(run()->isPaused());
    EXPECT_TRUE(run()->getResumeLabel()->isVisible());
    EXPECT_FALSE(run()->getYes()->isVisible()); // the overlay covers the question

    // "Resume" goes back to the question; the street stays frozen until it is answered.
    tapNode(run()->getResumeLabel());
    EXPECT_FALSE(run()->isPaused());
    EXPECT_TRUE(run()->isReviveScreenShown());
    EXPECT_TRUE(run()->getYes()->isVisible());
    EXPECT_TRUE(run()->getDimmer()->isVisible());
    EXPECT_FALSE(hud()->isVisible());
    const Vec2 parallax = run()->getParallax()->getPosition();
    step(30);
    EXPECT_EQ(run()->getDistance(), distance);
    EXPECT_EQ(run()->getParallax()->getPosition(), parallax);

    tapNode(run()->getYes());
    step(1);
    EXPECT_FALSE(run()->isReviveScreenShown());
    // A single frame after "Yes" adds a single metre, so the 30 frames waited on the question were
    // not made up for.
    EXPECT_EQ(run()->getDistance(), distance + 1);
}

TEST_F(RunInputTest, AKeyOnTheResultPanelOnlySendsItsEvents)
{
    conf().shopItems.at(3).count = 0;
    startDriving();
    for (int i = 0; i < 3; ++i)
        crashAndRecover();
    ASSERT_TRUE(run()->isResultShown());
    // Drops the events of the run and its end, so the comparison below sees just those of the key.
    // No pause event may follow them, unlike while driving.
    m_host->clear();
    key();
    EXPECT_FALSE(run()->isPaused());
    EXPECT_EQ(events(), (std::vector<std::string>{"GameScene|button_press|hardware_button_press|0",
                                                  "GameScene|button_press|hardware_button_release|0"}));
    EXPECT_FALSE(run()->getResumeLabel()->isVisible());
}

TEST_F(RunInputTest, TapsBesideYesAndNoAnswerNothing)
{
    startDriving();
    // Called directly, which brings up the question without three crashes first. The stock has to
    // hold oil, otherwise the run would end.
    run()->revive(); // with oil: the question
    ASSERT_TRUE(run()->isReviveScreenShown());
    // These taps land on the two steering halves of the screen. On the question they must neither
    // steer nor count as an answer.
    steerFarther();
    steerNearer();
    EXPECT_EQ(run()->getLane(), 2);
    EXPECT_TRUE(run()->isReviveScreenShown());
}

// The key is pressed in the one frame between the lost life and the question. The question becomes
// active under the pause but keeps its buttons hidden until "Resume", and it can then be answered
// as usual.
TEST_F(RunInputTest, AReviveThatComesDueUnderThePauseOverlayWaitsBeneathIt)
{
    startDriving();
    crashAndRecover();
    crashAndRecover();
    trafficOnCar();
    step(1); // the last life is gone; the question comes with the next frame
    key();
    step(1);
    ASSERT_TRUE(run()->isReviveScreenShown());
    EXPECT_TRUE(run()->isPaused());
    EXPECT_FALSE(run()->getYes()->isVisible());
    tapNode(run()->getResumeLabel());
    EXPECT_TRUE(run()->getYes()->isVisible());
    EXPECT_TRUE(run()->getReviveInfo()->isVisible());
    tapNode(run()->getYes());
    EXPECT_FALSE(run()->isReviveScreenShown());
    EXPECT_EQ(run()->getLives(), 1u);
}

// The same timing as in the test before, but without oil. The result panel does not wait: it
// closes the pause and takes over the exit label, so the tap is reported as the exit from the
// panel and not from the pause.
TEST_F(RunInputTest, AnEndThatComesDueUnderThePauseOverlayReplacesIt)
{
    conf().shopItems.at(3).count = 0;
    startDriving();
    crashAndRecover();
    crashAndRecover();
    trafficOnCar();
    step(1);
    key();
    step(1);
    ASSERT_TRUE(run()->isResultShown());
    EXPECT_FALSE(run()->isPaused());
    EXPECT_FALSE(run()->getResumeLabel()->isVisible());
    EXPECT_TRUE(run()->getExitLabel()->isVisible());
    tapNode(run()->getExitLabel());
    EXPECT_TRUE(sentEvent("GameScene|button_press|GameOver_exit_button|0"));
    EXPECT_EQ(director().getSceneCount(), 1u);
    m_run = nullptr;
    step(1);
}

TEST_F(RunInputTest, UpAndDownKeysSteerAsTapsDoAndAreNoHardwareKeys)
{
    startDriving();
    // Cleared after the start, so that the check for no events at the end covers the steering keys
    // alone.
    m_host->clear();
    struct Case {
        KeyCode key;
        int lane;
    };
    const Case cases[] = {{kKeyUp, 3},   {kKeyUp, 4},   {kKeyUp, 4},  {kKeyDown, 3},
                          {kKeyDown, 2}, {kKeyDown, 1}, {kKeyDown, 1}};
    const float y2 = car()->getPositionY();
    for (const Case& c : cases) {
        // Sent straight to the backend with a chosen code, because the arrow keys follow another
        // path than the hardware key that opens the pause.
        m_backend.key(c.key);
        step(20);
        ASSERT_EQ(run()->getLane(), c.lane);
        EXPECT_NEAR(car()->getPositionY(), y2 + static_cast<float>(c.lane - 2) * lane(), 1e-3);
    }
    EXPECT_FALSE(run()->isPaused());
    EXPECT_TRUE(events().empty());
}

// Up once and down twice is uneven on purpose: if the keys still steered, the car would go from
// lane 2 to 3, 2 and 1, and the lane check would notice it.
TEST_F(RunInputTest, UpAndDownKeysNeitherSteerNorPauseOnTheReviveQuestion)
{
    startDriving();
    run()->revive(); // with oil: the question
    ASSERT_TRUE(run()->isReviveScreenShown());
    m_backend.key(kKeyUp);
    m_backend.key(kKeyDown);
    m_backend.key(kKeyDown);
    EXPECT_EQ(run()->getLane(), 2);
    EXPECT_FALSE(run()->isPaused());
    EXPECT_TRUE(run()->isReviveScreenShown());
}
