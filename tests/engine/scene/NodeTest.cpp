/*
 * Checks the node tree: child order, tags, ownership, coordinate conversion, pausing and
 * visibility. Most tests build a small tree and query it directly. Those with actions first make a
 * scene the running one, then step frames, since the actions advance with the frames. Expected
 * positions come from the fixed step of 1/60 s, and reference counts show who still owns a node.
 */
#include "tests/engine/CoreFixture.h"

#include "engine/actions/Actions.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

RefPtr<Node> sized(float w, float h)
{
    auto n = Node::create();
    n->setContentSize({w, h});
    return n;
}

// Rotation goes through trigonometry in floats, so points are compared within a tolerance.
void expectNear(Vec2 a, Vec2 b, float eps = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

} // namespace

using NodeTest = CoreTest;

TEST_F(NodeTest, ChildrenSortByZOrderThenInsertionOrder)
{
    auto parent = Node::create();
    auto a = Node::create(), b = Node::create(), c = Node::create(), d = Node::create();
    parent->addChild(a, 2);
    parent->addChild(b, -1);
    parent->addChild(c, 2);
    parent->addChild(d, 0);
    // The two nodes with z 2 keep the order they were added in: a, then c.
    std::vector<Node*> want{b.get(), d.get(), a.get(), c.get()};
    EXPECT_EQ(parent->getChildren(), want);

    // A node whose z-order changes goes behind the others of its new z.
    a->setLocalZOrder(0);
    // When a moved to z 0 it went behind d; c now joins the same z and goes behind a.
    c->setLocalZOrder(0);
    want = {b.get(), d.get(), a.get(), c.get()};
    EXPECT_EQ(parent->getChildren(), want);
}

TEST_F(NodeTest, ChildByTagFindsTheFirstWithThatTag)
{
    auto parent = Node::create();
    auto a = Node::create(), b = Node::create();
    parent->addChild(a, 0, 998);
    parent->addChild(b, 0, 7);
    EXPECT_EQ(parent->getChildByTag(998), a.get());
    EXPECT_EQ(parent->getChildByTag(7), b.get());
    EXPECT_EQ(parent->getChildByTag(5), nullptr);
    // The test's own reference keeps the node alive after removal, so its cleared parent can still
    // be read.
    parent->removeChildByTag(998);
    EXPECT_EQ(parent->getChildByTag(998), nullptr);
    EXPECT_EQ(a->getParent(), nullptr);
}

TEST_F(NodeTest, ParentOwnsItsChildren)
{
    auto parent = Node::create();
    Node* raw;
    {
        auto child = Node::create();
        raw = child.get();
        parent->addChild(child);
    }
    // The inner reference is gone, so the one left is the parent's.
    EXPECT_EQ(raw->getReferenceCount(), 1u);
    // Takes a reference before the removal; without it the parent would drop the last one and the
    // count below would read a destroyed node.
    RefPtr<Node> keep(raw);
    parent->removeChild(raw);
    EXPECT_EQ(keep->getReferenceCount(), 1u);
}

TEST_F(NodeTest, TransformOfNestedRotatedAnchoredNodes)
{
    // Parent at (100, 50), scaled 2, rotated 90 degrees clockwise; child
    // 10x20 with the default anchor (0, 0) of plain nodes set to its centre.
    auto parent = sized(0, 0);
    parent->setPosition(100, 50);
    parent->setScale(2);
    parent->setRotation(90);
    auto child = sized(10, 20);
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition(5, 0);
    parent->addChild(child);

    // The child's centre: (5, 0) in the parent, scaled to (10, 0), rotated
    // clockwise to (0, -10), moved to (100, 40).
    expectNear(child->convertToWorldSpace({5, 10}), {100, 40});
    // Its bottom-left corner (0, 0) is (-5, -10) from the centre in the
    // parent: scaled (-10, -20), rotated clockwise (-20, 10), plus the centre.
    expectNear(child->convertToWorldSpace({0, 0}), {80, 50});
    // The inverse direction: the world points found above must lead back to the child's own
    // coordinates.
    expectNear(child->convertToNodeSpace({80, 50}), {0, 0});
    expectNear(child->convertToNodeSpace({100, 40}), {5, 10});
}

TEST_F(NodeTest, BoundingBoxIsInParentSpace)
{
    auto n = sized(40, 20);
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition(100, 100);
    // Only the width doubles, to 80. Around the centre at 100 that gives x from 60 to 140, while
    // the height of 20 gives y from 90 to 110.
    n->setScale(2, 1);
    Rect box = n->getBoundingBox();
    EXPECT_FLOAT_EQ(box.getMinX(), 60);
    EXPECT_FLOAT_EQ(box.getMaxX(), 140);
    EXPECT_FLOAT_EQ(box.getMinY(), 90);
    EXPECT_FLOAT_EQ(box.getMaxY(), 110);
    // A quarter turn swaps the sides of the box, from 80x20 to 20x80.
    n->setRotation(90);
    box = n->getBoundingBox();
    EXPECT_NEAR(box.size.width, 20, 1e-3);
    EXPECT_NEAR(box.size.height, 80, 1e-3);
}

TEST_F(NodeTest, PauseReachesEveryNodeBelowAndResumeOfAChildRunsItAlone)
{
    auto scene = Scene::create();
    auto car = Node::create();
    auto wheel = Node::create();
    car->addChild(wheel);
    scene->addChild(car);
    Director::getInstance().runWithScene(scene);
    // One unit per frame, as 60 units take 60 frames; the wheel likewise turns 6 degrees per
    // frame.
    car->runAction(MoveBy::create(1, {60, 0}));
    wheel->runAction(RotateBy::create(1, 360));

    car->pause();
    stepFrames(10);
    EXPECT_FLOAT_EQ(car->getPositionX(), 0);
    EXPECT_FLOAT_EQ(wheel->getRotation(), 0);

    // Resumes the wheel while its parent stays paused: six frames turn it 36 degrees and the car
    // does not move.
    wheel->resume();
    stepFrames(6);
    EXPECT_FLOAT_EQ(car->getPositionX(), 0);
    EXPECT_NEAR(wheel->getRotation(), 36, 1e-3);

    car->resume();
    stepFrames(6);
    // Only the six frames since the resume count; the 16 paused ones add nothing.
    EXPECT_NEAR(car->getPositionX(), 6, 1e-3);
}

TEST_F(NodeTest, RemovingWithCleanupStopsActionsAndReleasesTheNode)
{
    auto scene = Scene::create();
    Director::getInstance().runWithScene(scene);
    auto n = Node::create();
    scene->addChild(n);
    // This action never ends by itself, so a count of zero later can only come from the removal.
    n->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    n->removeFromParent();
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(n->getReferenceCount(), 1u); // only ours: the action manager let go
}

TEST_F(NodeTest, HiddenAncestorHidesInTree)
{
    auto a = Node::create(), b = Node::create();
    a->addChild(b);
    EXPECT_TRUE(b->isVisibleInTree());
    a->setVisible(false);
    // The node's own flag stays set; only the lookup through its ancestors reports it hidden.
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(b->isVisibleInTree());
}
