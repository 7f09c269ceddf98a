/*
 * Checks when a physics world reports that two bodies have met, and how bodies follow the nodes
 * that carry them. The fixture runs a scene with a world and a recording listener; tests place
 * nodes described by a BodySpec, move them directly or by actions, and advance the Director by
 * fixed frames, since contacts are reported during those steps. A meeting is recorded once, when
 * it begins, so most expectations are a count of meetings. Later tests change nodes, bodies,
 * worlds and scenes in the middle of a run to pin down lifetimes.
 */
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Director.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

constexpr uint32_t kAll = PhysicsBody::kAllBits;

// A node that says when it is gone.
class TrackedNode : public Node {
public:
    explicit TrackedNode(bool* gone) : m_gone(gone) {}
    ~TrackedNode() override { *m_gone = true; }

private:
    bool* m_gone;
};

// What to put in the scene: a node of the box's size centred on the position,
// carrying the body. Chained: spec(1, 100, 100).size(30, 30).test(0).
struct BodySpec {
    int tag = 0;
    Vec2 position;
    // Half the side is 10, so two default boxes on the same height overlap at 10 apart and are
    // clear of each other at 200.
    Size boxSize{20, 20};
    // Wide open, so that a body built from a spec is heard unless the test narrows it with test(0)
    // or another mask.
    uint32_t contactTest = kAll;
    uint32_t category = kAll;
    Vec2 shapeOffset;
    // A circle replaces the box as the body's shape, but boxSize still gives the node its content
    // size.
    bool isCircle = false;
    float circleRadius = 0;

    BodySpec& size(float w, float h)
    {
        boxSize = {w, h};
        return *this;
    }
    BodySpec& test(uint32_t mask)
    {
        contactTest = mask;
        return *this;
    }
    BodySpec& cat(uint32_t mask)
    {
        category = mask;
        return *this;
    }
    BodySpec& offset(float x, float y)
    {
        shapeOffset = {x, y};
        return *this;
    }
    BodySpec& circle(float radius)
    {
        isCircle = true;
        circleRadius = radius;
        return *this;
    }
};

BodySpec spec(int tag, float x, float y)
{
    BodySpec s;
    s.tag = tag;
    s.position = {x, y};
    return s;
}

// One running scene with a physics world, a listener owned by a layer that
// records every contact as a pair of tags, smaller tag first.
class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setLogQuiet(true);
        Director& d = Director::getInstance();
        // The Director is shared by the whole process, so what an earlier test left in it has to
        // go first.
        d.reset();
        d.setFrameSize({1280, 720});
        d.setDesignResolutionSize(1280, 720);
        m_scene = PhysicsWorld::createScene({0, 0});
        m_world = PhysicsWorld::of(m_scene.get());
        ASSERT_NE(m_world, nullptr);
        m_owner = Layer::create();
        m_scene->addChild(m_owner);
        d.runWithScene(m_scene);
        m_listener = PhysicsContactListener::create();
        m_listener->onContactBegin = [this](PhysicsContact& c) {
            // The pair is recorded before answer is asked, so a meeting that gets false still
            // counts. std::minmax returns references, which is why the pair is copied within the
            // same expression and not kept in an auto variable first.
            m_contacts.push_back(std::minmax(c.getTagA(), c.getTagB()));
            return answer ? answer(c) : true;
        };
        // Tied to m_owner: the listener hears contacts only while that layer is active in the
        // scene.
        m_world->addContactListener(m_listener.get(), m_owner.get());
    }

    void TearDown() override
    {
        Director::getInstance().reset();
        setLogSink(nullptr);
    }

    static RefPtr<PhysicsBody> makeBody(const BodySpec& s)
    {
        RefPtr<PhysicsBody> body =
            s.isCircle ? PhysicsBody::createCircle(s.circleRadius, PHYSICSBODY_MATERIAL_DEFAULT, s.shapeOffset)
                       : PhysicsBody::createBox(s.boxSize, PHYSICSBODY_MATERIAL_DEFAULT, s.shapeOffset);
        body->setTag(s.tag);
        body->setContactTestBitmask(s.contactTest);
        body->setCategoryBitmask(s.category);
        return body;
    }

    // A node centred on the position, content as large as the box.
    static void shape(Node* node, const BodySpec& s)
    {
        node->setContentSize(s.boxSize);
        // With the anchor in the middle, the node's position is also the centre of its content,
        // which is where the body sits. Other anchors would shift the body away from the spec's
        // position.
        node->setAnchorPoint({0.5f, 0.5f});
        node->setPosition(s.position);
        node->setTag(s.tag);
        // The RefPtr from makeBody is a temporary, so from here on the node's own reference keeps
        // the body alive.
        node->setPhysicsBody(makeBody(s).get());
    }

    // Without a parent the node goes under m_owner. The returned pointer is borrowed: the parent
    // holds the node, and the pointer is good only until the node is removed.
    Node* add(const BodySpec& s, Node* parent = nullptr)
    {
        RefPtr<Node> node = Node::create();
        shape(node.get(), s);
        (parent ? parent : m_owner.get())->addChild(node);
        return node.get();
    }

    // Each frame lasts 1/60 of a second, so 60 frames carry a one-second action to about its end.
    static void stepFrames(int n)
    {
        for (int i = 0; i < n; ++i)
            Director::getInstance().update(1.f / 60);
    }

    // Counts the pairs that have the tag on either side: with {1,2} and {2,3} recorded, tag 2
    // gives 2 and tag 3 gives 1.
    int contactsOf(int tag) const
    {
        return static_cast<int>(std::count_if(m_contacts.begin(), m_contacts.end(),
                                              [tag](auto& p) { return p.first == tag || p.second == tag; }));
    }

    RefPtr<Scene> m_scene;
    // Borrowed from the scene in SetUp. A test that takes the world away must work with the new
    // one's pointer afterwards.
    PhysicsWorld* m_world = nullptr;
    RefPtr<Layer> m_owner;
    RefPtr<PhysicsContactListener> m_listener;
    std::vector<std::pair<int, int>> m_contacts;
    // Optional hook for a test. Its result becomes the listener's answer; while it is empty the
    // answer is true.
    std::function<bool(PhysicsContact&)> answer;
};

using Pair = std::pair<int, int>;

TEST_F(PhysicsTest, ContactFiresOncePerMeetingAndAgainAfterParting)
{
    add(spec(1, 100, 100));
    // Body 2 listens for nothing, yet the meeting is heard, because body 1's contact test mask
    // covers body 2's category.
    Node* other = add(spec(2, 300, 100).test(0));
    stepFrames(3);
    EXPECT_TRUE(m_contacts.empty());

    other->setPosition(110, 100);
    stepFrames(10);
    // Ten frames of overlap, one entry: staying in touch is not reported again.
    EXPECT_EQ(m_contacts, (std::vector<Pair>{{1, 2}}));

    other->setPosition(300, 100);
    stepFrames(3);
    other->setPosition(95, 105);
    stepFrames(5);
    EXPECT_EQ(m_contacts, (std::vector<Pair>{{1, 2}, {1, 2}}));
}

TEST_F(PhysicsTest, BodiesFollowNodesMovedByActionsAndMeetOnce)
{
    // The traffic pattern: a car crosses the screen through the player.
    add(spec(1, 200, 100).size(80, 30));
    Node* car = add(spec(90, 1300, 100).size(60, 30).test(0));
    // 1400 units in 2 seconds is about 11.7 a frame. After 30 frames the car is near x = 950. It
    // first touches at x = 270, where its half width of 30 meets the player's right edge at 240,
    // roughly at frame 89. By frame 130 it has passed through and the action is over.
    car->runAction(MoveTo::create(2.f, {-100, 100}));
    stepFrames(30);
    EXPECT_TRUE(m_contacts.empty()) << "the car is still far to the right";
    stepFrames(100);
    EXPECT_EQ(m_contacts, (std::vector<Pair>{{1, 90}}));
    EXPECT_NEAR(car->getPhysicsBody()->getPosition().x, -100, 0.01);
}

// A pair is heard if categoryA & contactTestB or categoryB & contactTestA is not zero. For 0x1,
// 0x0, 0x2, 0x1 the first gives 0x1 & 0x1 = 1, so it is heard; for 0x1, 0x2, 0x4, 0x8 both give 0
// and it stays silent.
struct MaskCase {
    uint32_t categoryA, contactTestA, categoryB, contactTestB;
    bool heard;
};

class PhysicsMaskTest : public PhysicsTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(PhysicsMaskTest, ListenerHearsOnlyWhenACategoryMeetsTheOthersContactTestMask)
{
    const MaskCase& c = GetParam();
    add(spec(1, 100, 100).test(c.contactTestA).cat(c.categoryA));
    // Only 10 apart, so the boxes overlap from the start and the masks alone decide the outcome.
    add(spec(2, 110, 100).test(c.contactTestB).cat(c.categoryB));
    stepFrames(3);
    EXPECT_EQ(m_contacts.size(), c.heard ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Masks, PhysicsMaskTest,
                         ::testing::Values(MaskCase{kAll, 0, kAll, 0, false},   // the defaults: silent
                                           MaskCase{kAll, kAll, kAll, 0, true}, // one side listens
                                           MaskCase{kAll, 0, kAll, kAll, true},
                                           MaskCase{0x1, 0x0, 0x2, 0x1, true},  // A's category, B's test
                                           MaskCase{0x2, 0x1, 0x1, 0x0, true},  // B's category, A's test
                                           MaskCase{0x1, 0x2, 0x4, 0x8, false}, // bits that never meet
                                           MaskCase{0x0, kAll, 0x0, kAll, false}));

TEST_F(PhysicsTest, DisabledBodyNeverTouchesAndEnablingStartsANewMeeting)
{
    add(spec(1, 100, 100));
    Node* other = add(spec(2, 105, 100));
    PhysicsBody* body = other->getPhysicsBody();
    // Switched off before the first step, so the overlap already in place is not noticed until the
    // body is enabled.
    body->setEnabled(false);
    stepFrames(10);
    EXPECT_TRUE(m_contacts.empty());
    EXPECT_FALSE(body->isInSimulation());

    body->setEnabled(true);
    stepFrames(3);
    EXPECT_EQ(m_contacts.size(), 1u);

    // Re-armed while still overlapping: a new meeting.
    body->setEnabled(false);
    stepFrames(1);
    body->setEnabled(true);
    stepFrames(3);
    EXPECT_EQ(m_contacts.size(), 2u);
}

TEST_F(PhysicsTest, HiddenNodesStillTouch)
{
    add(spec(1, 100, 100));
    RefPtr<Node> hiddenParent = Node::create();
    hiddenParent->setVisible(false);
    m_owner->addChild(hiddenParent);
    Node* other = add(spec(2, 110, 100), hiddenParent.get());
    // Hidden twice, by its parent and by its own flag, so neither of the two may keep a body out
    // of the simulation.
    other->setVisible(false);
    stepFrames(2);
    EXPECT_EQ(m_contacts, (std::vector<Pair>{{1, 2}}));
}

struct OffsetCase {
    const char* name;
    float radius;
};

class PhysicsOffsetTest : public PhysicsTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(PhysicsOffsetTest, OffsetMovesTheShapeAwayFromTheNodeCentre)
{
    // The shape sits 60 below the node's centre.
    BodySpec shifted = spec(1, 100, 100).size(20, 20).offset(0, -60);
    // A radius of 0 keeps the box; otherwise the circle takes its place with the same offset.
    if (GetParam().radius > 0)
        shifted.circle(GetParam().radius);
    add(shifted);
    // The shifted shape is centred on (100, 40) and covers y from 30 to 50, while this probe
    // covers 97 to 103. The second probe, at y = 40, lies right inside the shape.
    add(spec(2, 100, 100).size(6, 6));
    stepFrames(2);
    EXPECT_EQ(contactsOf(2), 0) << "nothing is left at the node's centre";

    add(spec(3, 100, 40).size(6, 6));
    stepFrames(2);
    EXPECT_EQ(m_contacts, (std::vector<Pair>{{1, 3}}));
}

// GoogleTest builds test names from these strings, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, PhysicsOffsetTest, ::testing::Values(OffsetCase{"box", 0}, OffsetCase{"circle", 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, BodyUsesTheCentreOfTheContentWhateverTheAnchor)
{
    RefPtr<Node> node = Node::create();
    node->setContentSize({40, 40});
    node->setAnchorPoint({0, 0});
    node->setPosition(100, 100);
    node->setPhysicsBody(PhysicsBody::createBox({40, 40}).get());
    m_owner->addChild(node);
    stepFrames(1);
    // With the anchor at the corner the content runs from 100 to 140 on both axes, and its centre
    // is 100 + 40 / 2 = 120.
    EXPECT_EQ(node->getPhysicsBody()->getPosition(), Vec2(120, 120));
}

TEST_F(PhysicsTest, BodyOnAChildFollowsItsParentsMoves)
{
    RefPtr<Node> parent = Node::create();
    m_owner->addChild(parent);
    Node* child = add(spec(1, 50, 0), parent.get());
    add(spec(2, 450, 0));
    stepFrames(5);
    EXPECT_TRUE(m_contacts.empty());

    // Only the parent moves. The child goes from x = 50 to 450 in the scene, while its own
    // position stays at 50, and it touches body 2 from about x = 430, shortly before the 60 frames
    // are over.
    parent->runAction(MoveBy::create(1.f, {400, 0}));
    stepFrames(60);
    EXPECT_EQ(m_contacts, (std::vector<Pair>{{1, 2}}));
    EXPECT_NEAR(child->getPhysicsBody()->getPosition().x, 450, 0.01);
}

TEST_F(PhysicsTest, AnswerFalseKeepsThePairSilentUntilItParts)
{
    answer = [](PhysicsContact&) { return false; };
    // The bar covers x from 50 to 150, so the walker, 20 wide and moving 100 a second, is in touch
    // from x = 160 down to 40. That is 1.2 seconds or about 72 frames, all of which must yield one
    // report.
    add(spec(1, 100, 100).size(100, 20));
    Node* walker = add(spec(2, 200, 100));
    // Slowly across the whole car: dozens of frames in touch.
    walker->runAction(MoveBy::create(2.f, {-200, 0}));
    stepFrames(130);
    EXPECT_EQ(m_contacts.size(), 1u);

    // Starts from x = 0, clear of the bar, and ends at 100 in its middle, which makes a second
    // meeting.
    walker->runAction(MoveBy::create(0.5f, {100, 0}));
    stepFrames(40);
    EXPECT_EQ(m_contacts.size(), 2u) << "a new meeting after parting is heard again";
}

TEST_F(PhysicsTest, ContactCarriesBothBodiesWithTheirTagsAndNodes)
{
    Node* a = add(spec(1, 100, 100));
    Node* b = add(spec(4, 110, 100).test(0));
    int seen = 0;
    answer = [&](PhysicsContact& c) {
        ++seen;
        EXPECT_EQ(c.getBodyA()->getNode(), c.getNodeA());
        EXPECT_EQ(c.getBodyB()->getNode(), c.getNodeB());
        EXPECT_EQ(c.getTagA(), c.getNodeA()->getTag());
        EXPECT_EQ(c.getTagB(), c.getNodeB()->getTag());
        // Which body comes as A and which as B is left open, so both orders are accepted.
        EXPECT_TRUE((c.getNodeA() == a && c.getNodeB() == b) || (c.getNodeA() == b && c.getNodeB() == a));
        return true;
    };
    stepFrames(2);
    // Proves that the callback ran; without this the checks inside it could be skipped unnoticed.
    EXPECT_EQ(seen, 1);
}

// Three in a row: 1 touches 2, 2 touches 3, 1 and 3 are apart. Both contacts
// of the middle body come in the same step.
class PhysicsChainTest : public PhysicsTest {
protected:
    void addChain()
    {
        // The boxes cover x from 85 to 115, 105 to 135 and 125 to 155: each neighbour overlaps the
        // middle one by 10, and a gap of 10 parts the outer two.
        add(spec(1, 100, 100).size(30, 30));
        RefPtr<TrackedNode> middle = createNode<TrackedNode>(&m_middleGone);
        shape(middle.get(), spec(2, 120, 100).size(30, 30));
        m_owner->addChild(middle);
        // Borrowed: once addChain returns, the scene's reference is what keeps the middle node
        // alive, so removing it from there can destroy it.
        m_middle = middle.get();
        add(spec(3, 140, 100).size(30, 30));
    }
    Node* m_middle = nullptr;
    bool m_middleGone = false;
};

TEST_F(PhysicsChainTest, NodeRemovedInsideTheCallbackIsHeardNoMoreAndDestroyedAfterTheStep)
{
    addChain();
    answer = [this](PhysicsContact& c) {
        // The middle body may be on either side of the contact. If it is on neither, nothing is
        // removed.
        Node* middle = c.getTagA() == 2 ? c.getNodeA() : c.getTagB() == 2 ? c.getNodeB() : nullptr;
        if (middle) {
            middle->removeFromParent(true);
            EXPECT_FALSE(m_middleGone) << "the contact keeps its nodes alive while it is reported";
        }
        return true;
    };
    stepFrames(1);
    // Both contacts of the middle node were due in this step. The first one removes it, so the
    // second must not be delivered, whichever neighbour came first.
    EXPECT_EQ(contactsOf(2), 1);
    EXPECT_TRUE(m_middleGone);
    EXPECT_EQ(m_world->getBodyCount(), 2u);
    stepFrames(5);
    EXPECT_EQ(contactsOf(2), 1);
}

TEST_F(PhysicsChainTest, BodyDisabledInsideTheCallbackIsOutForTheRestOfTheStep)
{
    addChain();
    bool disabledOnce = false;
    answer = [&](PhysicsContact& c) {
        PhysicsBody* middle = c.getTagA() == 2 ? c.getBodyA() : c.getTagB() == 2 ? c.getBodyB() : nullptr;
        // Disables only the first time. Without the flag, the first contact after the body is
        // enabled again would switch it off once more, and the second neighbour would go unheard.
        if (middle && !disabledOnce) {
            middle->setEnabled(false);
            disabledOnce = true;
        }
        return true;
    };
    stepFrames(1);
    EXPECT_EQ(contactsOf(2), 1);
    PhysicsBody* body = m_middle->getPhysicsBody();
    EXPECT_FALSE(body->isInSimulation());
    stepFrames(5);
    EXPECT_EQ(contactsOf(2), 1);

    body->setEnabled(true);
    stepFrames(1);
    // One from the first step, cut short by the callback, plus one for each of the two neighbours
    // now.
    EXPECT_EQ(contactsOf(2), 3) << "enabled again, it meets both neighbours anew";
}

TEST_F(PhysicsChainTest, NodeDestroyedBetweenStepsLeavesTheWorld)
{
    addChain();
    stepFrames(1);
    ASSERT_EQ(m_world->getBodyCount(), 3u);
    m_middle->removeFromParent(true);
    // Between steps no contact holds the node, so it is destroyed at once, and its body leaves the
    // world without waiting for a step.
    EXPECT_TRUE(m_middleGone);
    EXPECT_EQ(m_world->getBodyCount(), 2u);
    stepFrames(3);
    // Both contacts date from the first step; the frames after the removal add none.
    EXPECT_EQ(contactsOf(2), 2);
}

TEST_F(PhysicsTest, BodyLeavesWithItsNodeAndReturnsWithIt)
{
    add(spec(1, 100, 100));
    RefPtr<Node> other = Node::create();
    shape(other.get(), spec(2, 110, 100));
    m_owner->addChild(other);
    stepFrames(1);
    PhysicsBody* body = other->getPhysicsBody();
    EXPECT_EQ(body->getWorld(), m_world);

    // The test's own RefPtr keeps the node and its body alive. The body leaves the world right
    // away, not at the next step.
    other->removeFromParent(false); // kept, not cleaned up
    EXPECT_EQ(body->getWorld(), nullptr);
    EXPECT_EQ(m_world->getBodyCount(), 1u);
    stepFrames(2);

    m_owner->addChild(other);
    stepFrames(1);
    EXPECT_EQ(body->getWorld(), m_world);
    // One meeting before the removal and one after the return, although the node never changed its
    // position.
    EXPECT_EQ(m_contacts.size(), 2u);
}

TEST_F(PhysicsTest, WorldRemovedFromUnderItsBodiesCutsThemLooseAndANewOneTakesThemIn)
{
    add(spec(1, 100, 100));
    Node* other = add(spec(2, 110, 100));
    stepFrames(1);
    ASSERT_EQ(m_contacts.size(), 1u);
    PhysicsBody* body = other->getPhysicsBody();

    // Takes the world out of the scene while the nodes keep their bodies. m_world is not to be
    // used from here on.
    m_scene->setSystem(nullptr);
    EXPECT_EQ(body->getWorld(), nullptr);
    EXPECT_FALSE(body->isInSimulation());
    stepFrames(2);

    PhysicsWorld* fresh = PhysicsWorld::install(m_scene.get());
    ASSERT_NE(fresh, nullptr);
    // The new world finds the bodies already in the scene while it is being installed, before any
    // step has run.
    EXPECT_EQ(fresh->getBodyCount(), 2u);
    int heard = 0;
    auto listener = PhysicsContactListener::create();
    listener->onContactBegin = [&](PhysicsContact&) { return ++heard, true; };
    // Listeners are registered with a world, so the fixture's one does not carry over and the new
    // world needs its own.
    fresh->addContactListener(listener.get(), m_owner.get());
    stepFrames(1);
    EXPECT_EQ(heard, 1);
}

TEST_F(PhysicsTest, ListenerHearsOnlyWhileItsOwnerIsActiveInTheScene)
{
    bool ownerGone = false;
    RefPtr<TrackedNode> owner = createNode<TrackedNode>(&ownerGone);
    // A separate owner next to m_owner. The fixture's listener therefore goes on hearing every
    // meeting and serves as the control count.
    m_scene->addChild(owner);
    int heard = 0;
    auto listener = PhysicsContactListener::create();
    listener->onContactBegin = [&](PhysicsContact&) { return ++heard, true; };
    m_world->addContactListener(listener.get(), owner.get());
    m_world->addContactListener(listener.get(), owner.get()); // once is enough

    Node* other = add(spec(2, 300, 100));
    add(spec(1, 100, 100));
    // Parts the bodies for a frame, then joins them for a frame. The first step matters: without
    // it the world would not see them apart, and no new meeting would begin.
    auto meet = [&] {
        other->setPosition(300, 100);
        stepFrames(1);
        other->setPosition(110, 100);
        stepFrames(1);
    };
    meet();
    EXPECT_EQ(heard, 1);

    owner->pause();
    meet();
    EXPECT_EQ(heard, 1) << "a paused owner hears nothing";
    owner->resume();

    owner->removeFromParent(true);
    meet();
    EXPECT_EQ(heard, 1) << "an owner out of the scene hears nothing";
    EXPECT_EQ(m_contacts.size(), 3u) << "the fixture's listener heard every meeting";

    // Once nobody but the world holds the owner, the world lets it go.
    owner.reset();
    EXPECT_FALSE(ownerGone);
    stepFrames(1);
    EXPECT_TRUE(ownerGone);
}

TEST_F(PhysicsTest, ListenerForANodeOutsideAPhysicsSceneIsRefusedWithALogLine)
{
    std::vector<std::string> lines;
    setLogSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
    RefPtr<Layer> loose = Layer::create();
    auto listener = PhysicsContactListener::create();
    // The layer is in no scene yet, so there is no world to be found through it. The same call
    // succeeds once the layer has been added to m_scene.
    EXPECT_FALSE(PhysicsWorld::addContactListenerFor(loose.get(), listener.get()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("not in a physics scene"), std::string::npos);

    m_scene->addChild(loose);
    EXPECT_TRUE(PhysicsWorld::addContactListenerFor(loose.get(), listener.get()));
}

struct RotationCase {
    bool rotationEnabled;
    bool touches;
};

class PhysicsRotationTest : public PhysicsTest, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(PhysicsRotationTest, ShapeTurnsWithItsNodeOnlyWhenRotationIsEnabled)
{
    // A long flat bar turned upright reaches a point 80 above its centre.
    Node* bar = add(spec(1, 100, 100).size(200, 10));
    bar->getPhysicsBody()->setRotationEnable(GetParam().rotationEnabled);
    // Upright, the bar covers y from 0 to 200 and reaches the probe at 177 to 183. If the shape
    // stays flat it covers only 95 to 105 and misses it, although the node itself has turned.
    bar->setRotation(90);
    add(spec(2, 100, 180).size(6, 6));
    stepFrames(2);
    EXPECT_EQ(m_contacts.size(), GetParam().touches ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Rotation, PhysicsRotationTest,
                         ::testing::Values(RotationCase{true, true}, RotationCase{false, false}));

TEST_F(PhysicsTest, UnusableSizesAndPlacesAreLoggedAndTouchNothing)
{
    std::vector<std::string> lines;
    setLogSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
    // The one sound body covers 80 to 120 on both axes. The others are placed at its centre, so
    // any of them with a usable shape and place would touch it.
    add(spec(1, 100, 100).size(40, 40));
    add(spec(2, 100, 100).size(0, 20));
    add(spec(3, 100, 100).circle(-5));
    Node* lost = add(spec(4, 100, 100));
    lost->setPosition(std::numeric_limits<float>::quiet_NaN(), 100);
    add(spec(5, 100, 100).offset(std::numeric_limits<float>::infinity(), 0));
    stepFrames(3);

    EXPECT_EQ(contactsOf(2), 0);
    EXPECT_EQ(contactsOf(3), 0);
    // Its single contact is with body 1, as bodies 2, 3 and 4 touch nothing in these frames.
    EXPECT_EQ(contactsOf(5), 1) << "a bad offset falls back to the node's centre";
    auto logged = [&](const char* what) {
        return std::any_of(lines.begin(), lines.end(), [&](auto& l) { return l.find(what) != std::string::npos; });
    };
    EXPECT_TRUE(logged("box of 0 x 20"));
    EXPECT_TRUE(logged("circle of radius -5"));
    EXPECT_TRUE(logged("no finite place"));
    EXPECT_TRUE(logged("offset"));

    // Back at a real place it takes part again.
    lost->setPosition(300, 300);
    stepFrames(1);
    lost->setPosition(100, 100);
    stepFrames(1);
    // At least one, because body 4 now lies on body 1 and also on body 5, which fell back to the
    // same centre.
    EXPECT_GE(contactsOf(4), 1);
}

TEST_F(PhysicsTest, BodiesOfAScenePushedUnderAnotherRestAndComeBack)
{
    add(spec(1, 100, 100));
    Node* other = add(spec(2, 110, 100));
    stepFrames(1);
    ASSERT_EQ(m_contacts.size(), 1u);

    Director::getInstance().pushScene(Scene::create());
    // The bodies leave the world as soon as the scene is covered, before any frame runs.
    EXPECT_EQ(m_world->getBodyCount(), 0u);
    // Moved while its scene rests. On return the body must be taken from the new place, or the old
    // overlap would count as another meeting.
    other->setPosition(300, 100);
    stepFrames(3);

    Director::getInstance().popScene();
    stepFrames(2);
    EXPECT_EQ(m_world->getBodyCount(), 2u);
    other->setPosition(110, 100);
    stepFrames(1);
    // One meeting before the push and one now; neither the rest nor the return may add to them.
    EXPECT_EQ(m_contacts.size(), 2u);
}

} // namespace
