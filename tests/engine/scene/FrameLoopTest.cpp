/*
 * Feeds FrameLoop a hand-moved clock and counts the fixed-step updates that each advance call
 * runs. Together the tests show that the update rate follows elapsed time rather than the number
 * of calls, and that a long gap is cut to a cap.
 */
#include "engine/scene/FrameLoop.h"

#include <gtest/gtest.h>

#include <vector>

using engine::FrameLoop;

namespace {
constexpr double kInterval = 1.0 / 60;

struct FakeClock {
    double now = 100;
    FrameLoop::Clock fn()
    {
        // Captures this, so the clock must outlive the loop that holds the function.
        return [this] { return now; };
    }
};
} // namespace

TEST(FrameLoopTest, EveryUpdateGetsExactlyTheFrameInterval)
{
    FakeClock clock;
    FrameLoop loop(clock.fn());
    std::vector<float> dts;
    for (int i = 0; i < 50; ++i) {
        // Steps cycle through 7.1, 14.2 and 21.3 ms, both shorter and longer than the 16.7 ms
        // interval.
        clock.now += 0.0071 * (1 + i % 3); // irregular display frames
        loop.advance(kInterval, [&](float dt) { dts.push_back(dt); });
    }
    ASSERT_FALSE(dts.empty());
    for (float dt : dts)
        EXPECT_FLOAT_EQ(dt, static_cast<float>(kInterval));
}

TEST(FrameLoopTest, A144HzDisplayStillRuns60UpdatesASecond)
{
    FakeClock clock;
    FrameLoop loop(clock.fn());
    int updates = 0, draws = 0;
    loop.advance(kInterval, [&](float) { ++updates; });
    // Discards whatever the first call ran, so only the ten measured seconds count.
    updates = 0;
    for (int i = 0; i < 144 * 10; ++i) {
        clock.now += 1.0 / 144;
        updates += loop.advance(kInterval, [](float) {});
        ++draws;
    }
    // 1440 steps of 1/144 s are 10 s, or 600 updates; one may fall either side through rounding.
    EXPECT_NEAR(updates, 600, 1);
    EXPECT_EQ(draws, 1440);
}

TEST(FrameLoopTest, SlowFrameCatchesUpWithinTheCap)
{
    FakeClock clock;
    FrameLoop loop(clock.fn());
    loop.advance(kInterval, [](float) {});
    clock.now += 3 * kInterval; // one slow frame of 50 ms
    EXPECT_EQ(loop.advance(kInterval, [](float) {}), 3);
    clock.now += kInterval;
    EXPECT_EQ(loop.advance(kInterval, [](float) {}), 1);
}

TEST(FrameLoopTest, LongStallDoesNotSpiral)
{
    FakeClock clock;
    FrameLoop loop(clock.fn());
    loop.advance(kInterval, [](float) {});
    clock.now += 2.0; // two seconds lost
    // Two seconds would be 120 updates. The single update on the next frame shows that the excess
    // was dropped, not carried over.
    EXPECT_EQ(loop.advance(kInterval, [](float) {}), FrameLoop::kMaxUpdatesPerFrame);
    clock.now += kInterval;
    EXPECT_EQ(loop.advance(kInterval, [](float) {}), 1);
}
