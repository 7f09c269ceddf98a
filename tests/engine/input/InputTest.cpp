/*
 * Sends touches, keys and injected input through the EventDispatcher and checks who hears them, in
 * which order and at which point. The helpers attach listeners that write their names into log; a
 * test then taps and compares log with the expected sequence. Listeners hang on nodes of the scene
 * that SetUp runs, or carry a fixed priority.
 */
#include "tests/engine/CoreFixture.h"

#include "engine/input/EventDispatcher.h"
#include "engine/scene/Scene.h"

using namespace engine;

class InputTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        scene = Scene::create();
        Director::getInstance().runWithScene(scene);
    }
    EventDispatcher& disp() { return Director::getInstance().getEventDispatcher(); }
    // With take true the listener claims the touch: it also hears the end, and listeners behind it
    // hear nothing. With false the touch travels on, which is how the order tests get every name
    // into the log.
    RefPtr<EventListenerTouchOneByOne> oneByOne(Node* n, const std::string& name, bool take)
    {
        auto l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [this, name, take](Touch*) {
            log.push_back(name);
            return take;
        };
        l->onTouchEnded = [this, name](Touch*) { log.push_back(name + " ended"); };
        disp().addEventListenerWithSceneGraphPriority(l.get(), n);
        return l;
    }
    RefPtr<EventListenerTouchAllAtOnce> allAtOnce(Node* n, const std::string& name)
    {
        auto l = EventListenerTouchAllAtOnce::create();
        // Only the beginning is logged, with the number of touches, so one tap adds a single entry
        // such as "all x1".
        l->onTouchesBegan = [this, name](const TouchList& t) { log.push_back(name + " x" + std::to_string(t.size())); };
        disp().addEventListenerWithSceneGraphPriority(l.get(), n);
        return l;
    }
    void tap(Vec2 p = {100, 100})
    {
        // Both calls use finger 0; the id is what ties the end to its beginning.
        disp().touchBegan(0, p);
        disp().touchEnded(0, p);
    }
    RefPtr<Scene> scene;
    std::vector<std::string> log;
};

TEST_F(InputTest, NodeDrawnInFrontHearsFirst)
{
    auto back = Node::create(), front = Node::create(), top = Node::create();
    scene->addChild(front, 5);
    scene->addChild(back, 1);
    front->addChild(top, -1); // behind its parent
    oneByOne(back.get(), "back", false);
    oneByOne(front.get(), "front", false);
    oneByOne(top.get(), "top", false);
    tap();
    // z orders siblings only. top has the lowest value, -1, yet comes before back (1), because it
    // belongs to the subtree of front (5).
    EXPECT_EQ(log, (std::vector<std::string>{"front", "top", "back"}));
}

TEST_F(InputTest, TakenTouchIsSwallowedAndEndsAtItsTaker)
{
    auto a = Node::create(), b = Node::create();
    scene->addChild(a, 1);
    scene->addChild(b, 2);
    oneByOne(a.get(), "a", true);
    oneByOne(b.get(), "b", true);
    allAtOnce(scene.get(), "all");
    tap();
    // b lies in front (2 over 1) and takes the touch, so neither a nor the scene's all-at-once
    // listener leaves an entry.
    EXPECT_EQ(log, (std::vector<std::string>{"b", "b ended"}));
}

TEST_F(InputTest, UntakenTouchReachesAllAtOnceListeners)
{
    auto a = Node::create();
    scene->addChild(a);
    oneByOne(a.get(), "a", false);
    allAtOnce(scene.get(), "all");
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "all x1"}));
}

TEST_F(InputTest, FixedPrioritiesSurroundTheSceneGraph)
{
    auto a = Node::create();
    scene->addChild(a);
    oneByOne(a.get(), "graph", false);
    // Added out of order on purpose. Negative priorities come before the scene graph, positive
    // ones after it, and each side runs upwards: -3, graph, 1, 5.
    for (int p : {5, -3, 1}) {
        auto l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [this, p](Touch*) {
            log.push_back(std::to_string(p));
            return false;
        };
        // l goes out of scope with each pass; the listener lives on because the dispatcher holds a
        // reference.
        disp().addEventListenerWithFixedPriority(l.get(), p);
    }
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"-3", "graph", "1", "5"}));
}

TEST_F(InputTest, PausedHiddenAndCoveredListenersHearNothing)
{
    // Three ways to fall silent: the node is paused, the node is hidden, or only its parent is
    // hidden.
    auto paused = Node::create(), hidden = Node::create(), parent = Node::create(), inHidden = Node::create();
    scene->addChild(paused);
    scene->addChild(hidden);
    scene->addChild(parent);
    parent->addChild(inHidden);
    oneByOne(paused.get(), "paused", false);
    oneByOne(hidden.get(), "hidden", false);
    oneByOne(inHidden.get(), "inHidden", false);
    paused->pause();
    hidden->setVisible(false);
    parent->setVisible(false);
    tap();
    EXPECT_TRUE(log.empty());

    // Keys too: a scene under another is deaf.
    auto keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [this](KeyCode k) { log.push_back("key " + std::to_string(k)); };
    // The third argument ties the listener to the scene although its priority is fixed; without
    // that node, covering the scene could not silence it.
    disp().addEventListenerWithFixedPriority(keys.get(), 1, scene.get());
    Director::getInstance().pushScene(Scene::create());
    disp().keyReleased(kKeyBack);
    EXPECT_TRUE(log.empty());
    Director::getInstance().popScene();
    disp().keyReleased(kKeyBack);
    EXPECT_EQ(log, (std::vector<std::string>{"key " + std::to_string(kKeyBack)}));
}

TEST_F(InputTest, TouchLocationsAreInSceneCoordinates)
{
    Vec2 got;
    auto l = EventListenerTouchAllAtOnce::create();
    l->onTouchesBegan = [&](const TouchList& t) { got = t[0]->getLocation(); };
    disp().addEventListenerWithSceneGraphPriority(l.get(), scene.get());
    // Finger 3 is an id, not an index, so the touch is still t[0]. The view is 720 high, and y
    // turns over: 720 - 20 = 700.
    disp().touchBegan(3, {100, 20}); // window pixels, y down
    EXPECT_FLOAT_EQ(got.x, 100);
    EXPECT_FLOAT_EQ(got.y, 700);
}

TEST_F(InputTest, ListenerRemovedWithItsNode)
{
    {
        // This block ends the test's own reference to the node, so nothing here keeps it alive
        // when the tap comes.
        auto n = Node::create();
        scene->addChild(n);
        oneByOne(n.get(), "gone", false);
        n->removeFromParent();
    }
    tap();
    EXPECT_TRUE(log.empty());
    // Silence alone could mean a listener that is merely skipped; the count shows it is gone from
    // the dispatcher.
    EXPECT_EQ(disp().listenerCount(), 0u);
}

// Scripts, replays and bots inject in design units: the listener and the
// observer see the very point injected, on a view that scales and letterboxes.
TEST_F(InputTest, InjectedInputArrivesAtItsDesignPointExactly)
{
    // The frame is 1000/1280 = 0.78 of the design width but 700/720 = 0.97 of its height, so one
    // common scale leaves bars.
    Director::getInstance().setFrameSize({1000, 700});
    Director::getInstance().setDesignResolutionSize(1280, 720);
    std::vector<Vec2> heard, observed;
    std::vector<KeyCode> keys;
    auto l = EventListenerTouchAllAtOnce::create();
    l->onTouchesBegan = [&](const TouchList& t) { heard.push_back(t[0]->getLocation()); };
    l->onTouchesEnded = [&](const TouchList& t) { heard.push_back(t[0]->getLocation()); };
    disp().addEventListenerWithSceneGraphPriority(l.get(), scene.get());
    // Key events carry no useful point and touches no useful key, so kind decides which list gets
    // the entry.
    disp().setInputObserver([&](EventDispatcher::InputKind kind, int, Vec2 p, KeyCode key) {
        if (kind == EventDispatcher::InputKind::KeyPressed || kind == EventDispatcher::InputKind::KeyReleased)
            keys.push_back(key);
        else
            observed.push_back(p);
    });
    // These fractions have no exact float form. A trip to window pixels and back could change
    // their last bits, which the exact comparison below would notice.
    const Vec2 points[] = {{0.1f, 0.3f}, {123.456f, 78.9f}, {1279.9f, 719.7f}, {640.3f, 0.7f}};
    for (Vec2 p : points) {
        heard.clear();
        observed.clear();
        disp().injectTap(p, 4);
        // Beginning and end of the one tap. ASSERT stops here on another count, as the loop below
        // indexes both entries.
        ASSERT_EQ(heard.size(), 2u);
        ASSERT_EQ(observed.size(), 2u);
        for (Vec2 got : {heard[0], heard[1], observed[0], observed[1]}) {
            EXPECT_EQ(got.x, p.x);
            EXPECT_EQ(got.y, p.y);
        }
    }
    disp().injectKey(kKeyUp);
    // One injected key is reported twice, as pressed and as released.
    EXPECT_EQ(keys, (std::vector<KeyCode>{kKeyUp, kKeyUp}));
    // The observer writes into local vectors and must not outlast them.
    disp().setInputObserver(nullptr);
}

TEST_F(InputTest, ListenersOfOneNodeAndOfOnePriorityKeepTheOrderTheyCameIn)
{
    auto back = Node::create(), front = Node::create();
    scene->addChild(back, 1);
    scene->addChild(front, 2);
    for (const char* name : {"front 1", "front 2", "front 3"})
        oneByOne(front.get(), name, false);
    oneByOne(back.get(), "back", false);
    for (const char* name : {"fixed a", "fixed b"}) {
        auto l = EventListenerTouchOneByOne::create();
        // Capturing the bare pointer is enough: the names are string literals and live as long as
        // the program.
        l->onTouchBegan = [this, name](Touch*) {
            log.push_back(name);
            return false;
        };
        disp().addEventListenerWithFixedPriority(l.get(), 2);
    }
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"front 1", "front 2", "front 3", "back", "fixed a", "fixed b"}));
}

TEST_F(InputTest, ATouchKeptByAListenerIsNotUsedForTheNextOne)
{
    auto n = Node::create();
    scene->addChild(n);
    // These references keep the touches alive after their end, so the dispatcher may not recycle
    // the objects for a new finger.
    std::vector<RefPtr<Touch>> kept;
    auto l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch* t) {
        kept.emplace_back(t);
        return true;
    };
    disp().addEventListenerWithSceneGraphPriority(l.get(), n.get());
    // Two fingers down at once, then up in the other order, then a third touch.
    disp().touchBegan(0, {10, 10});
    disp().touchBegan(1, {200, 20});
    disp().touchEnded(1, {210, 30});
    disp().touchEnded(0, {15, 10});
    disp().touchBegan(0, {400, 40});
    ASSERT_EQ(kept.size(), 3u);
    // The third touch has finger id 0 again, like the first, but must be an object of its own.
    EXPECT_NE(kept[2].get(), kept[0].get());
    EXPECT_NE(kept[2].get(), kept[1].get());
    // Kept touches stay at the point where they ended, not where they began (10, 10), and the new
    // touch at (400, 40) does not move them.
    EXPECT_EQ(kept[0]->getLocationInView(), Vec2(15, 10));
    EXPECT_EQ(kept[1]->getLocationInView(), Vec2(210, 30));
    EXPECT_EQ(kept[2]->getLocationInView(), Vec2(400, 40));
}
