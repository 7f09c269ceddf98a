/*
 * Checks on which frame actions end and what they leave on their node, with time counted in frames
 * of 1/60 second. The fixture puts one node into a running scene; a test starts actions, steps the
 * director a known number of frames and compares positions, flags or callback logs with values
 * worked out by hand. Later tests stop, remove or restart things from inside a callback, add a
 * node to the scene late, and count pool blocks once the nodes are gone.
 */
#include "tests/engine/CoreFixture.h"

#include "engine/actions/ActionManager.h"
#include "engine/actions/ActionPool.h"
#include "engine/actions/Actions.h"
#include "engine/scene/Scene.h"

using namespace engine;

class ActionsTest : public CoreTest {
protected:
    void SetUp() override
    {
        // The base resets the director, so it has to run before the scene is handed over.
        CoreTest::SetUp();
        scene = Scene::create();
        Director::getInstance().runWithScene(scene);
        node = Node::create();
        scene->addChild(node);
    }
    RefPtr<Scene> scene;
    RefPtr<Node> node;
};

TEST_F(ActionsTest, SequenceCallbacksFireOnTheirFrame)
{
    std::vector<uint64_t> fired;
    auto& d = Director::getInstance();
    node->runAction(
        Sequence::create({DelayTime::create(0.5f), CallFunc::create([&] { fired.push_back(d.getTotalFrames()); }),
                          DelayTime::create(1.0f), CallFunc::create([&] { fired.push_back(d.getTotalFrames()); }),
                          CallFunc::create([&] { fired.push_back(d.getTotalFrames()); })}));
    stepFrames(200);
    ASSERT_EQ(fired.size(), 3u);
    // 0.5 s is 30 frames and the 1 s wait adds 60, giving 90. The third callback has no wait
    // before it, so it must run in the same frame as the second.
    EXPECT_EQ(fired[0], 30u);
    EXPECT_EQ(fired[1], 90u);
    EXPECT_EQ(fired[2], 90u);
}

TEST_F(ActionsTest, ThreeSecondWaitEndsOnFrame180)
{
    uint64_t at = 0;
    node->runAction(Sequence::create(
        {DelayTime::create(3), CallFunc::create([&] { at = Director::getInstance().getTotalFrames(); })}));
    // 3 s times 60 is 180 frames. Stopping one frame short shows that summing rounded steps of
    // 1/60 does not end the wait early.
    stepFrames(179);
    EXPECT_EQ(at, 0u);
    stepFrames(1);
    EXPECT_EQ(at, 180u);
}

struct MoveCase {
    const char* name;
    std::vector<float> directions; // one lane change each
    // Frames stepped after each start. A move of 0.33 s needs about 20, so gaps of 0, 1 and 3 make
    // the moves overlap, while 25 lets each one land first.
    int framesBetween;
    // The sum of the directions: {1, -1, 1} gives 1.
    float expectedLanes;
};

// GoogleTest finds this by argument lookup and shows the name, not raw bytes, when a case fails.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class ComposingMoves : public ActionsTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ComposingMoves, EndAWholeNumberOfMovesFromTheStart)
{
    const MoveCase& c = GetParam();
    const float lane = 14.4f;
    node->setPosition(100, 200);
    for (float dir : c.directions) {
        // A move-to of the current position plus one lane, as lane changes do.
        Vec2 p = node->getPosition();
        // Running moves must add up instead of pulling the node to their own goals. In
        // ThreeUpsSameFrame no frame passes between the starts, so all three goals are 214.4, yet
        // the node has to end at 243.2, three lanes of 14.4 above 200.
        node->runAction(MoveTo::create(0.33f, {p.x, p.y + lane * dir}));
        stepFrames(c.framesBetween);
    }
    // One second outlasts the 0.33 s of the last move, whatever the gap was.
    stepFrames(60);
    EXPECT_NEAR(node->getPositionX(), 100, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 200 + lane * c.expectedLanes, 1e-3);
}

// The lambda makes each name part of the test's name, so names must be unique and should hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Lanes, ComposingMoves,
                         ::testing::Values(MoveCase{"TwoQuickUps", {1, 1}, 3, 2},
                                           MoveCase{"UpThenDownAtOnce", {1, -1}, 1, 0},
                                           MoveCase{"ThreeUpsSameFrame", {1, 1, 1}, 0, 3},
                                           MoveCase{"UpDownUpSpaced", {1, -1, 1}, 25, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionsTest, MoveByAddsToAnotherRunningMove)
{
    node->runAction(MoveBy::create(1, {60, 0}));
    stepFrames(30);
    // Starts halfway through the first move and ends with it on frame 60. The node reaches x = 60
    // only if this move leaves the other's progress alone.
    node->runAction(MoveBy::create(0.5f, {0, 30}));
    stepFrames(30);
    EXPECT_NEAR(node->getPositionX(), 60, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 30, 1e-3);
}

TEST_F(ActionsTest, RepeatForeverKeepsAFixedPeriod)
{
    int rounds = 0;
    node->runAction(
        RepeatForever::create(Sequence::create({DelayTime::create(0.5f), CallFunc::create([&] { ++rounds; })})));
    stepFrames(30 * 10);
    // 300 frames hold ten rounds of 30. Losing a single frame per round would make the period 31
    // and leave only nine.
    EXPECT_EQ(rounds, 10);
    // The repeat counts as one action; the sequence inside it is not counted apart.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionsTest, FadesScaleAndShowHideReachTheirEnds)
{
    node->setOpacity(0);
    node->runAction(Sequence::create({FadeIn::create(0.5f), Hide::create(), DelayTime::create(0.1f), Show::create()}));
    node->runAction(ScaleTo::create(0.25f, 3));
    // At 0.25 s the scaling is done and the fade is halfway, near 127 of 255, hence the loose
    // bounds below.
    stepFrames(15);
    EXPECT_FLOAT_EQ(node->getScale(), 3);
    EXPECT_GT(node->getOpacity(), 100);
    EXPECT_LT(node->getOpacity(), 155);
    // Frame 30 ends the fade, and Hide must act in that same frame. The 0.1 s wait then holds Show
    // back for 6 more.
    stepFrames(15);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_FALSE(node->isVisible());
    stepFrames(6);
    EXPECT_TRUE(node->isVisible());
    node->runAction(FadeOut::create(0.1f));
    stepFrames(6);
    EXPECT_EQ(node->getOpacity(), 0);
}

TEST_F(ActionsTest, CallbackMayStopAllActionsOfItsNode)
{
    bool later = false;
    // The callback stops the very sequence it runs in, so the steps after it must not go on,
    // although 60 frames are far more than their 0.1 s wait.
    node->runAction(Sequence::create({CallFunc::create([&] { node->stopAllActions(); }), DelayTime::create(0.1f),
                                      CallFunc::create([&] { later = true; })}));
    node->runAction(MoveBy::create(1, {10, 0}));
    stepFrames(60);
    EXPECT_FALSE(later);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, CallbackMayRemoveItsOwnNode)
{
    // A plain pointer, because a counted one inside the callback would let the node's own action
    // keep the node alive.
    Node* raw = node.get();
    node->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create([raw] { raw->removeFromParent(); })}));
    // With the fixture's reference gone, the removal may free the node while its own callback is
    // still running.
    node.reset();
    stepFrames(10);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(ActionsTest, ActionsOfANodeOutsideTheRunningSceneWait)
{
    auto loose = Node::create();
    loose->runAction(MoveBy::create(0.1f, {10, 0}));
    // Longer than the whole move of 6 frames, so a position of 0 shows that time outside the scene
    // does not count. Once added, the node still needs its full 6 frames.
    stepFrames(10);
    EXPECT_FLOAT_EQ(loose->getPositionX(), 0);
    scene->addChild(loose);
    stepFrames(6);
    EXPECT_NEAR(loose->getPositionX(), 10, 1e-4);
}

TEST_F(ActionsTest, ManyActionsOnOneNodeEndInTheirOrderAndByTag)
{
    // More actions than a node has room for in place; one removed by its tag.
    std::vector<int> fired;
    // Action k is due on frame 6 * (k + 1): 6, 12 and so on up to 42.
    for (int k = 0; k < 7; ++k) {
        auto a = Sequence::create({DelayTime::create(0.1f * static_cast<float>(k + 1)),
                                   CallFunc::create([&fired, k] { fired.push_back(k); })});
        a->setTag(100 + k);
        node->runAction(a);
    }
    EXPECT_EQ(node->getNumberOfRunningActions(), 7u);
    // Tag 103 is k = 3, due on frame 24. The lookups after it check that the gap does not hide
    // later actions.
    Director::getInstance().getActionManager().removeActionByTag(103, node.get());
    EXPECT_EQ(node->getActionByTag(103), nullptr);
    EXPECT_NE(node->getActionByTag(106), nullptr);
    // Frame 13 is just past k = 0 and k = 1, so 7 less the removed one less these two leaves 4.
    // The next 30 frames pass the last, on 42.
    stepFrames(13);
    EXPECT_EQ(fired, (std::vector<int>{0, 1}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 4u);
    stepFrames(30);
    EXPECT_EQ(fired, (std::vector<int>{0, 1, 2, 4, 5, 6}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, ACallbackMayStopItsNodeAndStartItAgain)
{
    node->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] {
                                          // Stops this sequence and the one-second move alike, so
                                          // the one action counted afterwards is the move started
                                          // on the next line.
                                          node->stopAllActions();
                                          node->runAction(MoveBy::create(0.1f, {0, 10}));
                                      })}));
    node->runAction(MoveBy::create(1, {60, 0}));
    stepFrames(6);
    // Whether the sideways move had its step on frame 6 depends on the order of the actions, so x
    // is noted here and only has to stay put.
    const float x = node->getPositionX();
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    stepFrames(6);
    EXPECT_FLOAT_EQ(node->getPositionX(), x);
    EXPECT_NEAR(node->getPositionY(), 10, 1e-4);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, EndedActionsGiveTheirMemoryBack)
{
    // One round mixes actions that end by themselves, the longest after 0.3 s or 18 frames, with a
    // rotation that ends only because its node is removed. The extra step after the removal gives
    // the director a frame to let go of it.
    auto round = [&] {
        for (int i = 0; i < 20; ++i) {
            auto n = Node::create();
            scene->addChild(n);
            n->runAction(Sequence::create({FadeOut::create(0.1f), MoveBy::create(0.1f, {1, 1}), Hide::create(),
                                           ScaleTo::create(0.1f, 2), Show::create(), CallFunc::create([] {})}));
            n->runAction(RepeatForever::create(RotateBy::create(0.2f, 90)));
            for (int k = 0; k < 6; ++k)
                n->runAction(DelayTime::create(0.05f * static_cast<float>(k)));
        }
        stepFrames(30);
        scene->removeAllChildren();
        stepFrames(1);
    };
    round(); // the manager keeps room for as many nodes as ran at once
    // Counted after a warm-up round, so an equal count later means that the second round gave back
    // every block it took.
    const size_t before = actionpool::blocksInUse();
    round();
    EXPECT_EQ(actionpool::blocksInUse(), before);
}
