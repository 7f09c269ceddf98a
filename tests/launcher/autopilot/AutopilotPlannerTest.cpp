// The bot's planner on made-up streets, driven frame by frame by a small
// model of the run: the car's lane changes stack and take a fixed number of
// frames, things move at their speed, and bodies meet when they overlap on a
// whole frame.
#include "launcher/autopilot/StreetPlanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

using namespace autopilot;

namespace {

// The street of a 1280-wide screen: lanes 25 apart, the car's body 10 high
// and 125 long, resting at x 128.
constexpr float kLane = 25;
constexpr float kCarX = 128, kCarHalfW = 62.4f, kCarHalfH = 5;
constexpr float kChange = 6.25f; // frames per lane change at 288 units/s
constexpr float kSpeed = -9.5f;  // traffic, units per frame

float carY(int lane) { return 122.74f + kLane * static_cast<float>(lane); }
float trafficY(int lane) { return 120.94f + kLane * static_cast<float>(lane); }

// A car whose body's front reaches the car's back `frames` frames from now.
Thing car(int lane, float frames, float halfW = 50)
{
    Thing t;
    t.kind = ThingKind::Traffic;
    t.halfW = halfW;
    t.halfH = 9.5f;
    t.vx = kSpeed;
    t.y = trafficY(lane);
    t.x = kCarX + kCarHalfW + halfW - kSpeed * frames;
    return t;
}

Thing customer(bool nearPavement, float frames)
{
    Thing t;
    t.kind = ThingKind::Customer;
    t.halfW = t.halfH = 32.4f;
    t.vx = -6;
    t.y = nearPavement ? 118.2f : 243.2f;
    t.x = kCarX + kCarHalfW + t.halfW + 6 * frames;
    return t;
}

Thing box(int lane, float frames)
{
    Thing t;
    t.kind = ThingKind::Box;
    t.halfW = 18.5f;
    t.halfH = 9.5f;
    t.vx = -4;
    t.y = 123.5f + kLane * static_cast<float>(lane);
    t.x = kCarX + kCarHalfW + t.halfW + 4 * frames;
    return t;
}

struct Drive {
    int crashes = 0;
    int pickups = 0;
    int wrecks = 0;
    int firstTap = -1;      // frame of the first lane change, -1 for none
    int firstTaps = 0;      // lanes changed by it
    int lane = 0;           // lane at the end
    std::vector<int> lanes; // lane headed for, frame by frame
};

// Drives `frames` frames from rest in `lane` among `things`.
Drive drive(int lane, std::vector<Thing> things, int frames = 160, int harmless = 0, bool pays = false,
            int unseenFrom = 1 << 20)
{
    StreetPlanner planner;
    struct Move {
        float dy;
        int elapsed;
    };
    std::vector<Move> moves;
    std::vector<bool> gone(things.size(), false);
    float y = carY(lane);
    Drive d;
    for (int f = 0; f < frames; ++f) {
        Street s;
        s.carX = kCarX;
        s.carY = y;
        s.carHalfW = kCarHalfW;
        s.carHalfH = kCarHalfH;
        s.laneStep = kLane;
        s.lane = lane;
        s.changeFrames = kChange;
        s.harmlessFrames = std::max(harmless - f, 0);
        s.trafficPays = pays && harmless > f;
        s.unseenFrom = std::max(unseenFrom - f, 0);
        for (const Move& m : moves)
            s.slides.push_back(
                {m.dy * (1 - static_cast<float>(m.elapsed) / kChange), kChange - static_cast<float>(m.elapsed)});
        for (size_t i = 0; i < things.size(); ++i)
            if (!gone[i])
                s.things.push_back(things[i]);

        const Decision decision = planner.decide(s);
        if (decision.taps != 0) {
            const int target = std::clamp(lane + decision.taps, 1, 4);
            if (d.firstTap < 0) {
                d.firstTap = f;
                d.firstTaps = target - lane;
            }
            moves.push_back({static_cast<float>(target - lane) * kLane, 0});
            lane = target;
        }
        d.lanes.push_back(lane);

        // One frame: the moves step, the street moves, then bodies meet.
        for (Move& m : moves) {
            const float before = std::min(static_cast<float>(m.elapsed) / kChange, 1.f);
            ++m.elapsed;
            y += m.dy * (std::min(static_cast<float>(m.elapsed) / kChange, 1.f) - before);
        }
        std::erase_if(moves, [](const Move& m) { return static_cast<float>(m.elapsed) >= kChange; });
        for (size_t i = 0; i < things.size(); ++i) {
            if (gone[i])
                continue;
            Thing& t = things[i];
            t.x += t.vx;
            if (std::fabs(t.x - kCarX) >= t.halfW + kCarHalfW || std::fabs(t.y - (y)) >= t.halfH + kCarHalfH)
                continue;
            gone[i] = true;
            if (t.kind != ThingKind::Traffic)
                ++d.pickups;
            else if (f < harmless)
                d.wrecks += pays ? 1 : 0;
            else
                ++d.crashes;
        }
    }
    d.lane = lane;
    return d;
}

} // namespace

TEST(AutopilotPlannerTest, StaysInItsLaneOnAnEmptyStreet)
{
    const Drive d = drive(2, {});
    EXPECT_EQ(d.firstTap, -1);
    EXPECT_EQ(d.lane, 2);
}

// Every way the street can be shut but for one way out: the car gets out and
// never touches traffic.
struct Escape {
    const char* name;
    int lane;
    std::vector<Thing> things;
    int safeLane; // where the car must be when the wall passes
};
void PrintTo(const Escape& e, std::ostream* os) { *os << e.name; }

class AutopilotEscapeTest : public ::testing::TestWithParam<Escape> {};

TEST_P(AutopilotEscapeTest, FindsTheOneOpenLane)
{
    const Escape& e = GetParam();
    const Drive d = drive(e.lane, e.things);
    EXPECT_EQ(d.crashes, 0);
    // Level with the wall (about 40 frames from now), the car is in the open lane.
    EXPECT_EQ(d.lanes.at(45), e.safeLane);
}

INSTANTIATE_TEST_SUITE_P(Walls, AutopilotEscapeTest,
                         ::testing::Values(Escape{"ThreeLanesShut", 2, {car(1, 40), car(2, 40), car(4, 40)}, 3},
                                           Escape{"FarLaneOnly", 1, {car(1, 40), car(2, 40), car(3, 40)}, 4},
                                           Escape{"NearLaneOnly", 4, {car(2, 40), car(3, 40), car(4, 40)}, 1},
                                           // The way up is blocked beside the car right now; the way down is open.
                                           Escape{
                                               "AroundACarAlongside", 3, {car(4, -5, 80), car(3, 12), car(1, 60)}, 2}),
                         [](const ::testing::TestParamInfo<Escape>& info) { return std::string(info.param.name); });

TEST(AutopilotPlannerTest, LeavesItsLaneForAnyOtherWhenOnlyItsOwnIsShut)
{
    const Drive d = drive(2, {car(2, 40)});
    EXPECT_EQ(d.crashes, 0);
    EXPECT_NE(d.lanes.at(45), 2);
}

TEST(AutopilotPlannerTest, WaitsWithADodgeUntilItIsDue)
{
    // A car 80 frames away: nothing to do yet, but the car is out of its way
    // in time.
    const Drive d = drive(2, {car(2, 80)});
    EXPECT_EQ(d.crashes, 0);
    ASSERT_GE(d.firstTap, 0);
    EXPECT_GT(d.firstTap, 50);
    EXPECT_LT(d.firstTap, 80);
}

TEST(AutopilotPlannerTest, JumpsTwoLanesAtOnceWhenOneWouldBeTooSlow)
{
    // Lanes 1 to 3 shut before one lane change is over: only a double tap
    // this frame clears lane 3 in time.
    const Drive d = drive(2, {car(1, 5), car(2, 5), car(3, 5)});
    EXPECT_EQ(d.crashes, 0);
    EXPECT_EQ(d.firstTap, 0);
    EXPECT_EQ(d.firstTaps, 2);
    EXPECT_EQ(d.lane, 4);
}

TEST(AutopilotPlannerTest, TakesTheCrashLastWhenNoWayIsOpen)
{
    // All four lanes shut at once: one crash, as late as it comes.
    const Drive d = drive(2, {car(1, 30), car(2, 30), car(3, 30), car(4, 30)}, 60);
    EXPECT_EQ(d.crashes, 1);
}

TEST(AutopilotPlannerTest, DrivesOntoThePavementSideForACustomer)
{
    const Drive near = drive(2, {customer(true, 60)});
    EXPECT_EQ(near.pickups, 1);
    const Drive far = drive(2, {customer(false, 60)});
    EXPECT_EQ(far.pickups, 1);
    EXPECT_EQ(far.lanes.at(60), 4);
}

TEST(AutopilotPlannerTest, LetsACustomerGoWhenTrafficGuardsTheLane)
{
    // The only lane that meets the customer has a car at the same moment.
    const Drive d = drive(2, {customer(true, 60), car(1, 55, 70)});
    EXPECT_EQ(d.crashes, 0);
    EXPECT_EQ(d.pickups, 0);
}

TEST(AutopilotPlannerTest, PicksUpABoxInAClearLane)
{
    const Drive d = drive(1, {box(3, 50)});
    EXPECT_EQ(d.pickups, 1);
}

TEST(AutopilotPlannerTest, DrivesIntoTrafficOnlyWhileItIsHarmless)
{
    // Attack mode: a car in the lane is worth wrecking, not dodging.
    const Drive attack = drive(2, {car(2, 20), car(3, 30)}, 80, 200, true);
    EXPECT_EQ(attack.crashes, 0);
    EXPECT_EQ(attack.wrecks, 2);
    // The same street once the mode has ended before the cars arrive.
    const Drive over = drive(2, {car(2, 20), car(3, 30)}, 80, 10, true);
    EXPECT_EQ(over.crashes, 0);
    EXPECT_EQ(over.wrecks, 0);
}

TEST(AutopilotPlannerTest, DodgesTowardsTheSideWithAWayOutWhenUnseenTrafficCanCome)
{
    // Lane 2 gets a long car. Lane 1 is as safe as lane 3 against it, but from
    // lane 1 the only way out is lane 2, shut while it passes; lane 3 can
    // still dodge up to lane 4 if a new car turns up.
    const std::vector<Thing> street{car(2, 30, 160)};
    const Drive careless = drive(2, street, 90);
    const Drive careful = drive(2, street, 90, 0, false, 0);
    EXPECT_EQ(careful.crashes, 0);
    EXPECT_EQ(careful.lanes.at(60), 3);
    // Without the worry both sides are equal and the first (nearer) one wins.
    EXPECT_EQ(careless.lanes.at(60), 1);
}

TEST(AutopilotPlannerTest, TakesNonsenseCalmly)
{
    // Out-of-range tuning, a lane change of no length or NaN, and bodies at
    // no finite place: a decision within the lanes, nothing more.
    PlannerTuning tuning;
    tuning.horizon = 1 << 30;
    tuning.step = -4;
    StreetPlanner planner(tuning);
    EXPECT_LE(planner.tuning().horizon, 600);
    EXPECT_GE(planner.tuning().step, 1);

    Thing lost = car(2, 10);
    lost.x = std::nanf("");
    Thing still = car(3, 10);
    still.vx = std::numeric_limits<float>::infinity();
    for (float change : {0.f, -3.f, std::nanf(""), 1e9f}) {
        Street s;
        s.carX = kCarX;
        s.carY = carY(2);
        s.carHalfW = kCarHalfW;
        s.carHalfH = kCarHalfH;
        s.laneStep = kLane;
        s.lane = 2;
        s.changeFrames = change;
        s.things = {lost, still, car(2, 20)};
        const Decision d = planner.decide(s);
        EXPECT_GE(d.target, 1);
        EXPECT_LE(d.target, 4);
        EXPECT_EQ(d.target, 2 + d.taps);
    }
}
