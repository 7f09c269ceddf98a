// What happens when the car touches a customer, a surprise box or traffic.
#include "GameSceneTestFixture.h"

using namespace engine;

using RunCollisionTest = RunTest;

// A sale pays 50 coins when no bonus is set, as the other tests show. The two bonuses add 10 each,
// so 50 + 2 * 10 = 70.
TEST_F(RunCollisionTest, ASaleWithTwoPizzaBonusesPaysSeventy)
{
    conf().shopItems.at(2).count = 2;
    startDriving();
    Sprite* customer = customerOnCar();
    // One frame is enough for the contact, the payment, both labels and the sound. The fade of the
    // customer takes longer and is checked further down.
    step(1);
    EXPECT_EQ(run()->getCoins(), 70u);
    EXPECT_EQ(run()->getPizzas(), 1u);
    EXPECT_EQ(hud()->getIntelLabel()->getString(), "+ $70");
    EXPECT_EQ(hud()->getMoneyLabel()->getString(), "$70");
    EXPECT_EQ(effects(), (std::vector<std::string>{"audio/cash.mp3"}));
    // The coin bag flies up from the car.
    EXPECT_TRUE(factory()->getDollar()->isVisible());
    EXPECT_EQ(factory()->getDollar()->getLocalZOrder(), 10);

    // The customer fades out and is parked off screen without its body.
    step(4);
    EXPECT_FALSE(customer->isVisible());
    EXPECT_EQ(customer->getPosition(), Vec2(-customer->getContentSize().width / 2, 0));
    // Checked apart from visibility, because hiding a sprite says nothing about its body, and a
    // body left enabled could still take part in contacts.
    EXPECT_FALSE(customer->getPhysicsBody()->isEnabled());
}

// Three sales with a crash after the second one. The current streak runs 2, 0, 1 while the best
// one stays at 2. Pizzas and coins are not touched by the crash: 3 sales * $50 = 150.
TEST_F(RunCollisionTest, SalesCountTheLongestStreakBetweenCrashes)
{
    startDriving();
    for (int i = 0; i < 2; ++i) {
        customerOnCar();
        // Six frames let the customer finish its fade, which is over after five in the sale test,
        // so that the next customer makes a contact of its own.
        step(6);
    }
    EXPECT_EQ(run()->getStreak(), 2u);
    crashAndRecover();
    EXPECT_EQ(run()->getStreak(), 0u);
    customerOnCar();
    step(6);
    EXPECT_EQ(run()->getStreak(), 1u);
    EXPECT_EQ(run()->getBestStreak(), 2u);
    EXPECT_EQ(run()->getPizzas(), 3u);
    EXPECT_EQ(run()->getCoins(), 150u);
}

TEST_F(RunCollisionTest, TrafficMeetingACustomerIsIgnored)
{
    startDriving();
    // The factory takes this by reference and fills in the travel time. It is not needed here,
    // since the car is held in place.
    float t = 0;
    Sprite* traffic = factory()->createTraffic(t);
    Sprite* customer = factory()->createCharacter();
    // Both objects come from the factory already moving. Without stopping their actions they would
    // leave the common spot during the ten frames.
    traffic->stopAllActions();
    customer->stopAllActions();
    traffic->setPosition(W / 2, H / 2);
    customer->setPosition(W / 2, H / 2);
    step(10);
    EXPECT_EQ(run()->getCoins(), 0u);
    EXPECT_EQ(run()->getLives(), 3u);
    EXPECT_TRUE(traffic->isVisible());
    EXPECT_TRUE(customer->isVisible());
    EXPECT_TRUE(traffic->getPhysicsBody()->isEnabled());
    EXPECT_TRUE(effects().empty());
}

TEST_F(RunCollisionTest, ContactsWhileThePauseOverlayIsOpenAreIgnored)
{
    startDriving();
    // The overlay is opened before the two objects are put on the car, so no contact can be
    // handled while the run is still going.
    key();
    ASSERT_TRUE(run()->isPaused());
    customerOnCar();
    trafficOnCar();
    step(3);
    EXPECT_EQ(run()->getCoins(), 0u);
    EXPECT_EQ(run()->getLives(), 3u);
    EXPECT_EQ(run()->getPizzas(), 0u);
}

// Follows one crash frame by frame: the effects of frame 1, the wreck gone by frame 5, immunity
// still on at frame 17 and over by frame 25. At 60 frames per second the 0.3 s of immunity are 18
// frames, which lies between the last two checks.
TEST_F(RunCollisionTest, ACrashCostsALifeFlashesAndGivesAMomentOfImmunity)
{
    startDriving();
    Sprite* traffic = trafficOnCar();
    // Copied before the step, because the wreck is taken off the street afterwards and its sprite
    // would no longer tell where the crash was.
    const Vec2 at = traffic->getPosition();
    step(1);
    EXPECT_EQ(run()->getLives(), 2u);
    EXPECT_EQ(hud()->getLives(), 2);
    EXPECT_TRUE(run()->isHit());
    EXPECT_TRUE(run()->getCrashFlash()->isVisible());
    EXPECT_EQ(countEffects("audio/crash"), 1);
    // Two lives are left here. The smoke belongs to the last life, as the test of the last life
    // shows.
    EXPECT_FALSE(run()->getSmoke()->isVisible());
    // A cloud where the other car was, half a lane to the left.
    bool cloudThere = false;
    // Entries may be null, so each pointer is tested before use. One visible cloud at the exact
    // spot is enough, whichever entry holds it.
    for (const RefPtr<Sprite>& cloud : factory()->getClouds())
        cloudThere |=
            cloud && cloud->isVisible() && cloud->getPosition() == at - Vec2(0.5f * static_cast<float>(conf().lane), 0);
    EXPECT_TRUE(cloudThere);
    step(4);
    EXPECT_FALSE(traffic->isVisible());
    EXPECT_FALSE(traffic->getPhysicsBody()->isEnabled());

    // 0.3 s later the car can be hit again.
    step(12);
    EXPECT_TRUE(run()->isHit());
    step(8);
    EXPECT_FALSE(run()->isHit());
    EXPECT_FALSE(run()->getCrashFlash()->isVisible());
    EXPECT_EQ(car()->getOpacity(), 255);
}

// The second car arrives after 6 of the 18 immune frames. It costs no life and makes no sound, but
// it goes through the same removal as the first.
TEST_F(RunCollisionTest, TwoCrashesWithinImmunityCostOneLife)
{
    startDriving();
    trafficOnCar();
    step(6);
    Sprite* second = trafficOnCar();
    step(1);
    EXPECT_EQ(run()->getLives(), 2u);
    EXPECT_EQ(countEffects("audio/crash"), 1); // the second one is silent
    // ...but still wrecked.
    step(4);
    EXPECT_FALSE(second->isVisible());
    EXPECT_FALSE(second->getPhysicsBody()->isEnabled());
}

// Box 2 switches attack mode on and pays nothing itself. The sale then brings 50 and the rammed
// car another 50, which gives the 100 coins. The streak of 1 survives, whereas a normal crash sets
// it to 0.
TEST_F(RunCollisionTest, ACrashInAttackModePaysPlaysDoesNotFlashAndKeepsTheStreak)
{
    startDriving();
    // The draw has to be arranged before the box is opened, because opening it uses the number up.
    arrangeBoxDraw(2);
    run()->receivedBox();
    // Stops the test if another surprise was drawn, since everything after it depends on attack
    // mode.
    ASSERT_TRUE(logged("GS: box2"));
    EXPECT_TRUE(run()->isAttack());
    EXPECT_TRUE(run()->getFire()->isVisible());

    customerOnCar();
    step(6);
    EXPECT_EQ(run()->getStreak(), 1u);
    trafficOnCar();
    step(1);
    EXPECT_EQ(run()->getCoins(), 100u);
    EXPECT_EQ(hud()->getIntelLabel()->getString(), "+ $50");
    EXPECT_EQ(run()->getLives(), 3u);
    EXPECT_FALSE(run()->isHit());
    EXPECT_FALSE(run()->getCrashFlash()->isVisible());
    EXPECT_EQ(countEffects("audio/crash"), 1);
    EXPECT_EQ(run()->getStreak(), 1u);
}

// At 60 frames per second 7.5 s are 450 frames and 0.7 s are 42, together 492. The mode is checked
// at 484 frames, 8 before the end, and at 494, 2 after it.
TEST_F(RunCollisionTest, AttackModeEndsWithAPulseAfterOneAndAHalfScreens)
{
    startDriving();
    arrangeBoxDraw(2);
    run()->receivedBox();
    ASSERT_TRUE(run()->isAttack());
    // 1280 * 1.5 / 256 = 7.5 s of attack, then 0.7 s of blinking.
    const int frames = 450 + 42;
    // Plenty of oil, so that running out of it cannot end the run during the long drive.
    conf().shopItems.at(3).count = 999;
    drive(frames - 8);
    EXPECT_TRUE(run()->isAttack());
    step(10);
    EXPECT_FALSE(run()->isAttack());
    EXPECT_FALSE(run()->getFire()->isVisible());
    // The pulse must leave no trace: the scene and the car are back at full size and the car is
    // opaque again.
    EXPECT_FLOAT_EQ(run()->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(car()->getScale(), 1.0f);
    EXPECT_EQ(car()->getOpacity(), 255);
}

// Surprise boxes, by the number drawn from 0 to 7.
struct BoxCase {
    uint32_t r;
    uint32_t coins;
    // The label is no sign of the mode: number 7 shows "Attack" but sends two cars and leaves
    // attack mode off, while number 2 shows "GO" and turns it on.
    const char* intel;
    bool attack;
    // Cars sent at once by the box, checked twice: by the rise of the traffic tag and by the
    // number of cars in sight.
    int extraCars;
};

class RunBoxTest : public RunTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(RunBoxTest, TheDrawnNumberPicksTheSurprise)
{
    const BoxCase& c = GetParam();
    startDriving();
    arrangeBoxDraw(c.r);
    // Read before the box is opened, because the test compares the rise and not the absolute
    // value.
    const uint32_t tag = run()->getTrafficTag();
    run()->receivedBox();
    EXPECT_TRUE(logged("GS: box" + std::to_string(c.r)));
    EXPECT_EQ(run()->getCoins(), c.coins);
    // Without a payment the money label is left unchecked.
    if (c.coins) {
        EXPECT_EQ(hud()->getMoneyLabel()->getString(), "$" + std::to_string(c.coins));
    }
    EXPECT_EQ(hud()->getIntelLabel()->getString(), c.intel);
    EXPECT_EQ(run()->isAttack(), c.attack);
    EXPECT_EQ(run()->getFire()->isVisible(), c.attack);
    EXPECT_EQ(run()->getTrafficTag(), tag + static_cast<uint32_t>(c.extraCars));
    // Counts all the visible cars, so the comparison holds only because none is on the street
    // before the box is opened.
    int visibleCars = 0;
    for (const RefPtr<Sprite>& t : factory()->getCars())
        visibleCars += t && t->isVisible();
    EXPECT_EQ(visibleCars, c.extraCars);
    EXPECT_EQ(run()->getLives(), 3u); // a life from a box stays within the three bought
}

// The eight cases cover the whole range of the draw. Four of them, 1, 3, 4 and 5, share the $50
// prize.
INSTANTIATE_TEST_SUITE_P(Outcomes, RunBoxTest,
                         ::testing::Values(BoxCase{0, 0, "1 UP", false, 0}, BoxCase{1, 50, "+ $50", false, 0},
                                           BoxCase{2, 0, "GO", true, 0}, BoxCase{3, 50, "+ $50", false, 0},
                                           BoxCase{4, 50, "+ $50", false, 0}, BoxCase{5, 50, "+ $50", false, 0},
                                           BoxCase{6, 500, "+ $500", false, 0}, BoxCase{7, 0, "Attack", false, 2}));

// Goes through the contact instead of calling receivedBox directly, and so ties the touch to the
// surprise. The box then disappears within the same five frames as a customer or a wreck.
TEST_F(RunCollisionTest, ABoxTouchedByTheCarOpensItsSurprise)
{
    startDriving();
    arrangeBoxDraw(6, 1); // the box's own lane is drawn first
    Sprite* box = boxOnCar();
    step(1);
    EXPECT_TRUE(logged("GS: box6"));
    EXPECT_EQ(run()->getCoins(), 500u);
    step(4);
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(box->getPhysicsBody()->isEnabled());
}

TEST_F(RunCollisionTest, TheLastLifeSmokesAndALifeFromABoxClearsIt)
{
    startDriving();
    crashAndRecover(); // the first car of a run: one draw for its time, one for its cloud
    crashAndRecover();
    ASSERT_EQ(run()->getLives(), 1u);
    EXPECT_TRUE(run()->getSmoke()->isVisible());
    EXPECT_EQ(hud()->getLives(), 1);

    // The two crashes have already used random numbers: two each, hence 2 + 2, plus the lanes that
    // were drawn again. They must be accounted for before box 0 can be arranged, or a different
    // surprise would come up and the assertion on the log would stop the test.
    syncDraws(2 + 2 + countLaneRedraws());
    arrangeBoxDraw(0);
    run()->receivedBox();
    ASSERT_TRUE(logged("GS: box0"));
    // Three lives less two crashes leave 1, and the box brings it to 2. That is below the three
    // bought, so here the life really counts, unlike in the box cases above.
    EXPECT_EQ(run()->getLives(), 2u);
    EXPECT_EQ(hud()->getLives(), 2);
    EXPECT_FALSE(run()->getSmoke()->isVisible());
    EXPECT_EQ(hud()->getIntelLabel()->getString(), "1 UP");
}
