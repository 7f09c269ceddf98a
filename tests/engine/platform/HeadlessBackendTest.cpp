#include "engine/platform/HeadlessBackend.h"

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/DrawNode.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace engine;

class HeadlessBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setLogQuiet(true);
        Director::getInstance().reset();
        ASSERT_TRUE(backend.init({"test", 320, 200}));
        scene = Scene::create();
        Director::getInstance().runWithScene(scene);
    }
    void TearDown() override
    {
        Director::getInstance().reset();
        backend.shutdown();
    }
    HeadlessBackend backend;
    RefPtr<Scene> scene;
};

TEST_F(HeadlessBackendTest, DrawsIntoMemoryWithYUp)
{
    auto rect = DrawNode::create();
    rect->drawSolidRect({0, 0}, {320, 50}, {1, 0, 0, 1}); // the bottom quarter
    scene->addChild(rect);
    backend.stepFrames(1, true);
    Color4B bottom = backend.readPixel(160, 190);
    Color4B top = backend.readPixel(160, 10);
    EXPECT_EQ(bottom.r, 255);
    EXPECT_EQ(bottom.g, 0);
    EXPECT_EQ(top.r, 0);
}

TEST_F(HeadlessBackendTest, TapsArriveAtTheDesignPoint)
{
    Vec2 got{-1, -1};
    int began = 0, ended = 0;
    auto l = EventListenerTouchAllAtOnce::create();
    l->onTouchesBegan = [&](const TouchList& t) {
        ++began;
        got = t[0]->getLocation();
    };
    l->onTouchesEnded = [&](const TouchList&) { ++ended; };
    Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(l.get(), scene.get());
    backend.tap({40, 150});
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_FLOAT_EQ(got.x, 40);
    EXPECT_FLOAT_EQ(got.y, 150);
}

TEST_F(HeadlessBackendTest, StoppedLoopRunsNoUpdates)
{
    int ticks = 0;
    scene->schedule([&](float) { ++ticks; }, "tick");
    backend.stepFrames(3);
    Director::getInstance().stopAnimation();
    backend.stepFrames(3);
    Director::getInstance().startAnimation();
    backend.stepFrames(1);
    EXPECT_EQ(ticks, 4);
}

TEST_F(HeadlessBackendTest, ScreenshotIsAPngOfTheFrame)
{
    auto rect = DrawNode::create();
    rect->drawSolidRect({0, 0}, {320, 200}, {0, 0, 1, 1});
    scene->addChild(rect);
    backend.stepFrames(1, true);
    auto path = std::filesystem::temp_directory_path() / "dravello-headless-shot.png";
    ASSERT_TRUE(backend.saveScreenshot(path.string()));
    SDL_Surface* s = IMG_Load(path.string().c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 320);
    EXPECT_EQ(s->h, 200);
    SDL_FreeSurface(s);
    std::filesystem::remove(path);
}
