/*
 * Checks the per-frame update and the keyed timers of nodes in a running scene, by stepping frames
 * and counting calls. Scheduling alone is not enough: a paused node gets no calls, and a destroyed
 * one must leave no entry behind.
 */
#include "tests/engine/CoreFixture.h"

#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

using namespace engine;

namespace {
class Counter : public Node {
public:
    int frames = 0;
    float lastDt = 0;
    void update(float dt) override
    {
        ++frames;
        lastDt = dt;
    }
};
} // namespace

using SchedulerTest = CoreTest;

TEST_F(SchedulerTest, UpdateRunsEveryFrameWithTheFixedDtAndPausesWithTheNode)
{
    auto scene = Scene::create();
    auto c = createNode<Counter>();
    scene->addChild(c);
    Director::getInstance().runWithScene(scene);
    c->scheduleUpdate();
    stepFrames(5);
    EXPECT_EQ(c->frames, 5);
    EXPECT_FLOAT_EQ(c->lastDt, 1.f / 60);
    // Pausing the scene also stops the update of the child below it.
    scene->pause();
    stepFrames(5);
    EXPECT_EQ(c->frames, 5);
    scene->resume();
    stepFrames(1);
    EXPECT_EQ(c->frames, 6);
    c->unscheduleUpdate();
    stepFrames(3);
    EXPECT_EQ(c->frames, 6);
}

TEST_F(SchedulerTest, TimersHonourDelayIntervalAndRepeat)
{
    auto scene = Scene::create();
    Director::getInstance().runWithScene(scene);
    std::vector<uint64_t> at;
    auto& d = Director::getInstance();
    // Delay 1 s, interval 0.5 s, two repeats: the first run comes at frame 60, the repeats 30
    // frames apart at 90 and 120. After that the timer removes itself.
    scene->schedule([&](float) { at.push_back(d.getTotalFrames()); }, "t", 0.5f, 2, 1.0f);
    stepFrames(300);
    EXPECT_EQ(at, (std::vector<uint64_t>{60, 90, 120}));
    EXPECT_FALSE(d.getScheduler().isScheduled(scene.get(), "t"));
}

TEST_F(SchedulerTest, DestroyedNodeLeavesTheScheduler)
{
    auto scene = Scene::create();
    Director::getInstance().runWithScene(scene);
    {
        auto c = createNode<Counter>();
        scene->addChild(c);
        c->scheduleUpdate();
        c->removeFromParent();
    }
    EXPECT_EQ(Director::getInstance().getScheduler().updateCount(), 0u);
    // Steps on after the node has died, since a stale entry would be called here.
    stepFrames(2);
}
