// The end of a run: the revive question, the result panel and the way out.
#include "GameSceneTestFixture.h"

using namespace engine;

using RunEndTest = RunTest;

namespace {
// Children of a node that are particle systems and are shown.
int visibleParticleSystems(const Node* parent)
{
    // Looks at direct children only; a system nested deeper is not counted. The cast gives null
    // for other node types, and each match adds 1 because the boolean converts to an int.
    int n = 0;
    for (Node* child : parent->getChildren())
        n += dynamic_cast<ParticleSystem*>(child) && child->isVisible();
    return n;
}
} // namespace

// Item 3 is the oil. With none in stock the third crash skips the revive question and leads
// straight to the result panel.
TEST_F(RunEndTest, TheLastLifeLostWithoutOilGoesStraightToTheLostPanel)
{
    conf().shopItems.at(3).count = 0;
    startDriving();
    for (int i = 0; i < 3; ++i)
        crashAndRecover();
    ASSERT_TRUE(run()->isResultShown());
    // Showing the result does not set this flag, so the two states must not be taken for the same
    // thing.
    EXPECT_FALSE(run()->isGameOver());
    EXPECT_FALSE(run()->isReviveScreenShown());
    EXPECT_TRUE(hasLabel(hud(), "Game Over"));
    EXPECT_TRUE(hasLabel(hud(), "\nCoins $0 x2 = $0"));

    // The car burns behind the dimmer, everything else is gone; the cart is offered.
    EXPECT_TRUE(car()->isVisible());
    EXPECT_TRUE(run()->getSmoke()->isVisible());
    EXPECT_EQ(run()->getSmoke()->getGravity(), Vec2::ZERO);
    EXPECT_EQ(visibleParticleSystems(run()), 2); // the smoke and the new fire
    EXPECT_EQ(countEffects("audio/fire.mp3"), 1);
    EXPECT_TRUE(run()->getShopMenu()->isVisible());
    EXPECT_TRUE(run()->getDimmer()->isVisible());
    EXPECT_TRUE(run()->getExitLabel()->isVisible());
    EXPECT_TRUE(hud()->isVisible());
    EXPECT_FALSE(run()->getParallax()->isVisible());
    EXPECT_FALSE(run()->getPauseMenu()->isVisible());
    // The distance grows by one metre per driven frame, so an equal value after 30 frames proves
    // that the run has stopped.
    const uint32_t distance = run()->getDistance();
    step(30);
    EXPECT_EQ(run()->getDistance(), distance);
}

// A run starts with two cans here. The question freezes the street and hides the HUD; "Yes" takes
// one can, stores the new stock at once and goes on with a single life, which is why the smoke is
// showing.
TEST_F(RunEndTest, WithTwoCansTheQuestionAsksAndYesRevivesWithOneCanStored)
{
    startDriving();
    for (int i = 0; i < 3; ++i)
        crashAndRecover();
    ASSERT_TRUE(run()->isReviveScreenShown());
    EXPECT_TRUE(logged("GS !m_bShowReviveScreen"));
    EXPECT_EQ(run()->getReviveInfo()->getString(),
              "\nYou need 1 can of Motoroil to revive\nYou have 2 can(s) of Motoroil left");
    EXPECT_TRUE(run()->getReviveInfo()->isVisible());
    EXPECT_TRUE(run()->getReviveLabel()->isVisible());
    EXPECT_EQ(run()->getReviveLabel()->getString(), "Revive ?");
    EXPECT_TRUE(run()->getYes()->isVisible());
    EXPECT_TRUE(run()->getNo()->isVisible());
    EXPECT_TRUE(run()->getDimmer()->isVisible());
    EXPECT_FALSE(hud()->isVisible());
    const uint32_t distance = run()->getDistance();
    step(30);
    EXPECT_EQ(run()->getDistance(), distance);

    tapNode(run()->getYes());
    EXPECT_EQ(conf().shopItems.at(3).count, 1u);
    // The key counts items from 1 while the list counts from 0, so item 3 is stored under number
    // 4.
    EXPECT_EQ(storedInt("ShopItem4count"), 1);
    EXPECT_FALSE(run()->isReviveScreenShown());
    EXPECT_FALSE(run()->getYes()->isVisible());
    EXPECT_FALSE(run()->getDimmer()->isVisible());
    EXPECT_TRUE(hud()->isVisible());
    EXPECT_EQ(run()->getLives(), 1u);
    EXPECT_TRUE(run()->getSmoke()->isVisible());
    EXPECT_FLOAT_EQ(car()->getPositionY(), laneY(2)); // lane 2 without an earlier revive: unchanged
    EXPECT_EQ(car()->getLocalZOrder(), 3);
    // A revived car gets the same moment of immunity as after a crash. The 20 frames that follow
    // outlast its 18.
    EXPECT_TRUE(run()->isHit());
    step(20);
    EXPECT_FALSE(run()->isHit());
    // Adds exactly the 20 frames driven since "Yes"; the 30 frames spent on the question add
    // nothing.
    EXPECT_EQ(run()->getDistance(), distance + 20);
}

// Steering moves the car by one lane width per tap, but a revive places it at 1.1 widths per lane.
// The car starts in lane 2 at 2.2 widths, and two taps bring it to 4.2. The revive puts lane 4 at
// 4 * 1.1 = 4.4, which explains the difference of 0.2. In lane 2 both ways agree, so the test has
// to steer first.
TEST_F(RunEndTest, ARevivePutsTheCarAtTheWiderLaneSpacing)
{
    startDriving();
    steerFarther();
    steerFarther();
    step(20);
    ASSERT_EQ(run()->getLane(), 4);
    const float lane = static_cast<float>(conf().lane);
    const float steered = laneY(2) + 2 * lane;
    EXPECT_NEAR(car()->getPositionY(), steered, 1e-3);
    for (int i = 0; i < 3; ++i)
        crashAndRecover();
    ASSERT_TRUE(run()->isReviveScreenShown());
    tapNode(run()->getYes());
    const float expected =
        conf().hudFactor * static_cast<float>(conf().hud) + 4.4f * lane + car()->getContentSize().height / 2;
    EXPECT_NEAR(car()->getPositionY(), expected, 1e-3);
    EXPECT_NEAR(car()->getPositionY() - steered, 0.2f * lane, 1e-3);
    // The drawing order is 5 minus the lane, so lane 4 gives 1 and nearer lanes are drawn in
    // front.
    EXPECT_EQ(car()->getLocalZOrder(), 1);
}

// A tap in the frame between the last crash and the question starts a lane
// change that the question freezes; after "Yes" the car must still sit on the
// lane it counts, where the traffic of that lane reaches it.
TEST_F(RunEndTest, ALaneChangeTappedBeforeTheQuestionEndsOnItsLaneAfterYes)
{
    startDriving();
    steerFarther();
    step(20);
    ASSERT_EQ(run()->getLane(), 3);
    for (int i = 0; i < 2; ++i)
        crashAndRecover();
    // The third crash is made by hand, because crashAndRecover would run past the single frame
    // between the lost life and the question.
    trafficOnCar();
    step(1);
    ASSERT_EQ(run()->getLives(), 0u);
    ASSERT_FALSE(run()->isReviveScreenShown());
    // Tapped with no life left but before the question is up. The lane count changes at once,
    // while the move itself gets no time to finish.
    steerFarther();
    step(1);
    ASSERT_TRUE(run()->isReviveScreenShown());
    ASSERT_EQ(run()->getLane(), 4);
    tapNode(run()->getYes());
    // More than twice the 8 frames a lane change needs, so an unfinished move would have had time
    // to end.
    step(20);
    EXPECT_NEAR(car()->getPositionY(), laneY(4), 1e-3);
    EXPECT_EQ(car()->getLocalZOrder(), 1);

    // Never steering again, the traffic of lane 4 takes the last life.
    const uint32_t start = run()->getDistance();
    // Allows 3600 frames, one minute of driving. One crash is enough, since a revive gives a
    // single life. The question is accepted as well, because it follows the lost life one frame
    // later.
    const bool hit = driveUntil([this] { return run()->getLives() == 0u || run()->isReviveScreenShown(); }, 60 * 60);
    EXPECT_TRUE(hit) << "no crash in lane 4 within " << run()->getDistance() - start << " m";
}

TEST_F(RunEndTest, NoEndsTheRunAsLost)
{
    startDriving();
    for (int i = 0; i < 3; ++i)
        crashAndRecover();
    ASSERT_TRUE(run()->isReviveScreenShown());
    // Declining leads to the same lost panel as having no oil, and the two cans stay in stock.
    tapNode(run()->getNo());
    EXPECT_TRUE(run()->isResultShown());
    EXPECT_FALSE(run()->isWon());
    EXPECT_TRUE(hasLabel(hud(), "Game Over"));
    EXPECT_EQ(conf().shopItems.at(3).count, 2u);
}

// Two sales at 60 give 120 coins, and the panel doubles them to 240. The doubled amount goes to
// the run, to the cash in memory and to the store. The three crashes reset the current streak, but
// the achievements still see the best one.
TEST_F(RunEndTest, TheLostPanelDoublesTheCoinsAndNamesTheStoredHighscore)
{
    conf().pizzaCoins = 60;
    conf().highScore = 99999;
    conf().shopItems.at(3).count = 0;
    startDriving();
    for (int i = 0; i < 2; ++i) {
        customerOnCar();
        step(6);
    }
    ASSERT_EQ(run()->getCoins(), 120u);
    for (int i = 0; i < 3; ++i)
        crashAndRecover();
    ASSERT_TRUE(run()->isResultShown());
    const std::string distance = std::to_string(run()->getDistance());
    EXPECT_TRUE(hasLabel(hud(), "\nCoins $120 x2 = $240"));
    EXPECT_TRUE(hasLabel(hud(), "\n\nDistance  " + distance + "m\nHighscore 99999m"));
    EXPECT_EQ(run()->getCoins(), 240u);
    EXPECT_EQ(conf().cash, 240);
    EXPECT_EQ(storedInt("Cash"), 240);
    // The fallback of -1 comes back when the key is missing, which tells "not written" apart from
    // any stored score.
    EXPECT_EQ(storedInt("HighScore", -1), -1); // not beaten, not written
    // 240 coins, 2 sales, a streak of 2.
    EXPECT_EQ(storedText("Achievements"), "0;1;2;7;14;");
    // Kept in one local vector, because both iterators given to std::find must come from the same
    // container.
    std::vector<std::string> calls = hostCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "submitScoreToLeaderboard"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "checkAchievements"), calls.end());
}

TEST_F(RunEndTest, ABeatenHighscoreIsNamedNewAndStored)
{
    // Low enough for the metres driven during three crashes to beat it. The test reads the real
    // distance instead of assuming a fixed one.
    conf().highScore = 50;
    conf().shopItems.at(3).count = 0;
    startDriving();
    for (int i = 0; i < 3; ++i)
        crashAndRecover();
    ASSERT_TRUE(run()->isResultShown());
    const uint32_t distance = run()->getDistance();
    EXPECT_TRUE(hasLabel(hud(), "\n\nDistance  " + std::to_string(distance) + "m\nNew Highscore!"));
    EXPECT_EQ(storedInt("HighScore"), static_cast<int>(distance));
}

// One sale brings 100 coins and the end doubles them to 200. If the second call ran the sequence
// again, the coins would be doubled or paid out once more, and the leaderboard would be checked
// twice.
TEST_F(RunEndTest, TheEndSequenceRunsOnce)
{
    conf().pizzaCoins = 100;
    startDriving();
    customerOnCar();
    step(6);
    run()->GameOver();
    run()->GameOver(); // a late action or a double tap
    EXPECT_TRUE(run()->isResultShown());
    EXPECT_EQ(countLogged("Conf checkLeaderboard"), 1);
    EXPECT_EQ(conf().cash, 200);
    EXPECT_EQ(storedInt("Cash"), 200);
}

TEST_F(RunEndTest, ExitOnThePanelLeavesTheRunOnce)
{
    conf().shopItems.at(3).count = 0;
    startDriving();
    for (int i = 0; i < 3; ++i)
        crashAndRecover();
    ASSERT_TRUE(run()->isResultShown());
    tapNode(run()->getExitLabel());
    EXPECT_TRUE(sentEvent("GameScene|button_press|GameOver_exit_button|0"));
    EXPECT_TRUE(logged("GS: new game"));
    EXPECT_EQ(director().getSceneCount(), 1u);
    EXPECT_EQ(director().getRunningScene(), m_base.get());
    // Searches the whole audio record, because stopping the effects need not be the last entry.
    bool stopped = false;
    for (const AudioRecord& r : AudioEngine::getInstance().getRecords())
        stopped |= r.kind == AudioRecord::Kind::StopAllEffects;
    EXPECT_TRUE(stopped);

    // A second tap in the same moment must not pop the screen below.
    run()->restartCallback(nullptr);
    EXPECT_EQ(director().getSceneCount(), 1u);
    EXPECT_FALSE(director().isEndRequested());
    EXPECT_EQ(countLogged("GS: new game"), 1);
    // The run has left the scene stack, so the fixture's pointer is cleared before more frames
    // pass. Nothing after this may use run().
    m_run = nullptr;
    step(2);
}

// The callback needs an ended or paused run. While the car drives it must leave both scenes on the
// stack.
TEST_F(RunEndTest, RestartIsIgnoredWhileDriving)
{
    startDriving();
    run()->restartCallback(nullptr);
    EXPECT_EQ(director().getSceneCount(), 2u);
    EXPECT_FALSE(logged("GS: new game"));
}

// Leaving from the pause skips the end sequence: the 50 coins are neither doubled nor banked, and
// no achievement or leaderboard check takes place. The same exit label serves both overlays, and
// the event name tells which one was open.
TEST_F(RunEndTest, ExitFromThePauseOverlayKeepsNoCoins)
{
    startDriving();
    customerOnCar();
    step(6);
    ASSERT_EQ(run()->getCoins(), 50u);
    key();
    tapNode(run()->getExitLabel());
    EXPECT_TRUE(sentEvent("GameScene|button_press|pause_exit_button|0"));
    EXPECT_EQ(director().getSceneCount(), 1u);
    EXPECT_EQ(conf().cash, 0);
    EXPECT_EQ(storedInt("Cash", -1), -1);
    EXPECT_EQ(storedText("Achievements"), "<missing>");
    EXPECT_FALSE(logged("Conf checkLeaderboard"));
    m_run = nullptr;
    step(2);
}

TEST_F(RunEndTest, SevenHeadStartsDriveToTheGoalAndWin)
{
    // Each head start is worth 2000 m, so seven of them begin the run at 14000 m.
    conf().shopItems.at(1).count = 7;
    conf().shopItems.at(3).count = 999;
    ASSERT_TRUE(startRun());
    EXPECT_EQ(run()->getDistance(), 14000u);
    step(1);
    // Integer division matters here: 6 * 14001 / 2500 is 33, and 65 - 33 = 32.
    ASSERT_EQ(run()->getInterval(), 32u); // 65 - 6 * 14001 / 2500
    // A bigger step shows where the interval stops falling: above 10 only.
    conf().intervalStep = 11;

    // An exact match works because the distance rises by one metre per frame and skips no value.
    // The interval falls here from 32 to 32 - 11 = 21.
    ASSERT_TRUE(driveUntil([&] { return run()->getDistance() == 15000; }, 2000));
    EXPECT_EQ(run()->getInterval(), 21u);
    ASSERT_TRUE(driveUntil([&] { return run()->getDistance() == 17000; }, 3000));
    EXPECT_EQ(run()->getInterval(), 21u); // only every third kilometre
    ASSERT_TRUE(driveUntil([&] { return run()->getDistance() == 18000; }, 2000));
    // 21 - 11 = 10. The later multiples of 3000 m, at 21000 and 24000, leave it alone, because 10
    // is not above the limit; another fall would give -1, which the log check rules out.
    EXPECT_EQ(run()->getInterval(), 10u);
    ASSERT_TRUE(driveUntil([&] { return run()->getDistance() == 24999; }, 8000));
    EXPECT_EQ(run()->getInterval(), 10u);
    EXPECT_TRUE(logged("GS new inter 21"));
    EXPECT_TRUE(logged("GS new inter 10"));
    EXPECT_FALSE(logged("GS new inter -1"));
    EXPECT_FALSE(run()->isFinished());
    // The label cuts off the metres: 24999 m still reads as 24 km.
    EXPECT_EQ(hud()->getMeterLabel()->getString(), "24km/25km");

    ASSERT_TRUE(driveUntil([&] { return run()->getDistance() == 25000; }, 10));
    EXPECT_TRUE(run()->isFinished());
    EXPECT_TRUE(run()->isWon());
    EXPECT_TRUE(run()->isAttack());
    EXPECT_TRUE(logged("GS: we have a winner"));
    // The goal fires once; steering is over.
    step(5);
    EXPECT_EQ(run()->getDistance(), 25000u);
    EXPECT_EQ(countLogged("GS: we have a winner"), 1);
    const int lane = run()->getLane();
    // Picks the direction that has a free lane. In lane 1 a tap towards the near side would change
    // nothing anyway and would prove nothing about steering being off.
    lane > 1 ? steerNearer() : steerFarther();
    EXPECT_EQ(run()->getLane(), lane);

    // The car drives off through the traffic, then the won panel.
    ASSERT_TRUE(driveUntil([&] { return run()->isResultShown(); }, 300));
    EXPECT_FALSE(car()->isVisible());
    EXPECT_TRUE(hasLabel(hud(), "You Won!!!"));
    EXPECT_TRUE(hasLabel(hud(), "\n\nDistance  25000m\nNew Highscore!"));
    // Read after the panel has doubled the coins, so the value is even and half of it is exactly
    // what was earned on the street.
    const uint32_t coins = run()->getCoins();
    EXPECT_TRUE(hasLabel(hud(), "\nCoins $" + std::to_string(coins / 2) + " x2 = $" + std::to_string(coins)));
    EXPECT_EQ(storedInt("Cash"), static_cast<int>(coins));
    EXPECT_EQ(storedInt("HighScore"), 25000);
    // The win counts with the panel, in the batch that stores the coins.
    EXPECT_EQ(conf().achieved.count(12u), 1u);
    EXPECT_NE(store().getStringForKey("Achievements", "").find("12;"), std::string::npos);
    EXPECT_TRUE(sentEvent("GameScene|Game Win||0"));
    EXPECT_FALSE(run()->getShopMenu()->isVisible());
    EXPECT_FALSE(run()->getSmoke()->isVisible());
    // On a win nothing burns or smokes, in contrast to the two visible systems behind the lost
    // panel.
    EXPECT_EQ(visibleParticleSystems(run()), 0);
    EXPECT_EQ(countEffects("audio/fire.mp3"), 0);
}

// A fresh process's run with oil for every revive: the traffic gap that the
// generators put on the 25 000th metre must not hide the goal.
TEST_F(RunEndTest, AGapInTheTrafficOnTheGoalFrameStillEndsTheRunThere)
{
    // Oil keeps the run going through every crash on the way, since this drive starts without head
    // starts and covers nearly the whole distance.
    conf().shopItems.at(3).count = 999;
    ASSERT_TRUE(startRun());
    ASSERT_TRUE(driveUntil([&] { return run()->getDistance() == 24999; }, 26000));
    // Emptied one metre before the goal, so that a gap message found afterwards must belong to the
    // goal frame and not to an earlier one.
    m_log.clear();
    ASSERT_TRUE(driveUntil([&] { return run()->getDistance() == 25000; }, 10));
    EXPECT_TRUE(loggedPrefix("GS: m_nNewCarbreakIt ")); // the gap falls on this very frame
    EXPECT_TRUE(run()->isFinished());
    EXPECT_EQ(countLogged("GS: we have a winner"), 1);
    ASSERT_TRUE(driveUntil([&] { return run()->isResultShown(); }, 300));
    EXPECT_EQ(run()->getDistance(), 25000u);
    EXPECT_TRUE(hasLabel(hud(), "You Won!!!"));
}
