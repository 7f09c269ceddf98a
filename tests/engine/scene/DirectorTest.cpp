/*
 * Drives the Director's scene stack through run, push, replace and pop, and checks which scenes
 * survive and in what order their hooks fire. Scenes built by the fixture write to one shared
 * journal, which outlives them in the checks and so can report on objects already destroyed.
 * Frames are stepped by hand, and destruction is checked only after stepping. Other tests cover
 * transitions, replacing a scene from its own touch handler, mapping window points to design
 * points, and purge hooks.
 */
#include "tests/engine/CoreFixture.h"

#include "engine/input/EventDispatcher.h"
#include "engine/scene/Scene.h"

#include <map>

using namespace engine;

namespace {

// Records enter/exit hooks and its own destruction.
struct Journal {
    std::vector<std::string> lines;
    // Reading with operator[] inserts false for an unknown name, so a name that was never built
    // looks the same as a destroyed scene.
    std::map<std::string, bool> alive;
};

class TracedScene : public Scene {
public:
    TracedScene(Journal& j, std::string name) : m_j(j), m_name(std::move(name)) { m_j.alive[m_name] = true; }
    // Writes through the journal reference, so the journal must still exist when the last owner
    // lets the scene go.
    ~TracedScene() override { m_j.alive[m_name] = false; }
    void onEnter() override
    {
        Scene::onEnter();
        m_j.lines.push_back("enter " + m_name);
    }
    void onExit() override
    {
        Scene::onExit();
        m_j.lines.push_back("exit " + m_name);
    }

private:
    Journal& m_j;
    std::string m_name;
};

} // namespace

class DirectorTest : public CoreTest {
protected:
    RefPtr<Scene> make(const std::string& name) { return createNode<TracedScene>(j, name); }
    Journal j;
};

TEST_F(DirectorTest, PushPopAndReplaceKeepAndDestroyTheRightScenes)
{
    auto& d = Director::getInstance();
    d.runWithScene(make("boot"));
    d.pushScene(make("main"));
    d.pushScene(make("run"));
    EXPECT_EQ(d.getSceneCount(), 3u);
    d.replaceScene(make("run2"));
    // The replaced scene is checked only after a frame has run; the test does not require it to
    // die inside replaceScene.
    stepFrames(1);
    EXPECT_FALSE(j.alive["run"]);
    EXPECT_TRUE(j.alive["run2"]);
    d.popScene();
    stepFrames(1);
    EXPECT_FALSE(j.alive["run2"]);
    EXPECT_TRUE(j.alive["main"]);
    EXPECT_TRUE(j.alive["boot"]);
    EXPECT_EQ(d.getSceneCount(), 2u);
    // The covered scene exits before the new one enters. Popping run2 enters main a second time,
    // while boot, still below it, hears nothing.
    std::vector<std::string> want{"enter boot", "exit boot",  "enter main", "exit main", "enter run",
                                  "exit run",   "enter run2", "exit run2",  "enter main"};
    EXPECT_EQ(j.lines, want);
}

TEST_F(DirectorTest, SceneUnderAnotherGetsNoUpdates)
{
    auto& d = Director::getInstance();
    auto boot = make("boot");
    d.runWithScene(boot);
    int ran = 0;
    boot->schedule([&](float) { ++ran; }, "tick");
    stepFrames(3);
    d.pushScene(make("main"));
    stepFrames(3);
    // Three frames with boot on top count; the three under main do not. After the pop two more
    // give 5, so the covered frames are not made up later.
    EXPECT_EQ(ran, 3);
    d.popScene();
    stepFrames(2);
    EXPECT_EQ(ran, 5);
}

TEST_F(DirectorTest, FadeTransitionFinishesAndBlocksInputMeanwhile)
{
    auto& d = Director::getInstance();
    auto boot = make("boot");
    d.runWithScene(boot);
    auto main = make("main");
    int touches = 0;
    auto l = EventListenerTouchAllAtOnce::create();
    l->onTouchesBegan = [&](const TouchList&) { ++touches; };
    // The listener is tied to main, which already counts as the running scene during the fade. A
    // touch count of 0 therefore comes from the transition blocking input, not from main being
    // absent.
    d.getEventDispatcher().addEventListenerWithSceneGraphPriority(l.get(), main.get());

    d.pushScene(main, TransitionType::Fade, 0.1f);
    EXPECT_TRUE(d.isInTransition());
    EXPECT_EQ(d.getRunningScene(), main.get());
    d.getEventDispatcher().touchBegan(0, {10, 10});
    d.getEventDispatcher().touchEnded(0, {10, 10});
    EXPECT_EQ(touches, 0);
    // Six frames of 1/60 s make up the 0.1 s fade.
    stepFrames(6);
    EXPECT_FALSE(d.isInTransition());
    EXPECT_FALSE(boot->isRunning());
    EXPECT_TRUE(main->isRunning());
    d.getEventDispatcher().touchBegan(0, {10, 10});
    EXPECT_EQ(touches, 1);
}

TEST_F(DirectorTest, CrossFadeReplaceDestroysTheOldSceneAtTheEnd)
{
    auto& d = Director::getInstance();
    d.runWithScene(make("a"));
    d.replaceScene(make("b"), TransitionType::CrossFade, 0.2f);
    // The 0.2 s cross-fade lasts 12 frames: after 5 the old scene must still be alive, and after
    // 13 it must be gone.
    stepFrames(5);
    EXPECT_TRUE(j.alive["a"]);
    stepFrames(8);
    EXPECT_FALSE(j.alive["a"]);
    EXPECT_EQ(d.getSceneCount(), 1u);
}

TEST_F(DirectorTest, ReplacingFromAnInputHandlerIsSafe)
{
    auto& d = Director::getInstance();
    auto first = make("first");
    d.runWithScene(first);
    auto l = EventListenerTouchAllAtOnce::create();
    Scene* raw = first.get();
    l->onTouchesBegan = [&, raw](const TouchList&) {
        d.replaceScene(make("second"));
        // The scene whose listener runs is still in one piece here.
        EXPECT_EQ(raw->getChildrenCount(), 0u);
    };
    d.getEventDispatcher().addEventListenerWithSceneGraphPriority(l.get(), first.get());
    // Drops the test's own reference, so that the scene can die once the engine lets go. The
    // handler keeps only a raw pointer, which would not extend its life.
    first.reset();
    d.getEventDispatcher().touchBegan(1, {5, 5});
    stepFrames(1);
    EXPECT_FALSE(j.alive["first"]);
}

TEST_F(DirectorTest, ShowAllKeepsTheDesignAspectAndConvertsTouches)
{
    auto& d = Director::getInstance();
    d.setDesignResolutionSize(1280, 720);
    d.setFrameSize({1280, 1000}); // taller window: bars above and below
    // The scale is the smaller of 1280/1280 and 1000/720, so 1. The height left over is 1000 - 720
    // = 280, split into two bars of 140.
    EXPECT_FLOAT_EQ(d.getViewScale(), 1);
    EXPECT_FLOAT_EQ(d.getViewOffset().y, 140);
    // Window y grows downwards and GL y upwards, so window y 140, just below the upper bar, is the
    // top of the design area, 720.
    Vec2 gl = d.convertToGL({640, 140});
    EXPECT_FLOAT_EQ(gl.x, 640);
    EXPECT_FLOAT_EQ(gl.y, 720);
    // Same aspect at half size: scale 0.5 and no bars, so x 320 becomes 640 and the window's
    // bottom edge becomes y 0.
    d.setFrameSize({640, 360});
    gl = d.convertToGL({320, 360});
    EXPECT_FLOAT_EQ(gl.x, 640);
    EXPECT_FLOAT_EQ(gl.y, 0);
    Vec2 back = d.convertToUI(gl);
    EXPECT_FLOAT_EQ(back.x, 320);
    EXPECT_FLOAT_EQ(back.y, 360);
}

TEST_F(DirectorTest, PurgeRunsEveryRegisteredHook)
{
    int purged = 0;
    Director::getInstance().addPurgeHook([&] { ++purged; });
    Director::getInstance().purgeCachedData();
    EXPECT_EQ(purged, 1);
}
