/*
 * Drives the headless backend through the same calls a game would make and checks the results as
 * pixels, touches, update counts and a picture file. The fixture starts each test with a reset
 * director, a 320x200 backend and a running scene; a test then adds nodes, listeners or callbacks
 * and steps frames or taps to make them act. The last two tests do without the fixture, because
 * they must set the environment variables before a renderer is chosen. The director and the log
 * sink are shared by the whole process, so what a test changes there has to be put back.
 */
#include "engine/platform/HeadlessBackend.h"

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/DrawNode.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace engine;

class HeadlessBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setLogQuiet(true);
        Director::getInstance().reset();
        // A fatal assertion in SetUp makes gtest skip the test body, so no test runs on a backend
        // that failed to start.
        ASSERT_TRUE(backend.init({"test", 320, 200}));
        scene = Scene::create();
        Director::getInstance().runWithScene(scene);
    }
    void TearDown() override
    {
        // The director is reset while the backend is still up, undoing SetUp in reverse order.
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
    // readPixel counts rows from the top while the scene counts from the bottom: row 190 of 200
    // lies about 10 units up, inside the 50-unit rectangle, and row 10 lies about 190 up, outside
    // it.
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
    // No frame is stepped here, so the tap itself has to deliver both the began and the ended
    // touch.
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
    // Three ticks before the stop, none while stopped and one after the restart make 4.
    EXPECT_EQ(ticks, 4);
}

TEST_F(HeadlessBackendTest, ScreenshotIsAPngOfTheFrame)
{
    auto rect = DrawNode::create();
    rect->drawSolidRect({0, 0}, {320, 200}, {0, 0, 1, 1});
    scene->addChild(rect);
    backend.stepFrames(1, true);
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's picture.
    auto path =
        std::filesystem::temp_directory_path() / ("dravello-headless-shot-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(backend.saveScreenshot(path.string()));
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    ASSERT_NE(loaded, nullptr);
    // The format IMG_Load returns depends on the file, so the picture is converted to a known
    // 32-bit layout before a pixel is compared.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 320);
    EXPECT_EQ(s->h, 200);
    // The pitch is in bytes, so dividing by 4 gives pixels per row; row 100, column 160 is the
    // middle, expected to be opaque blue.
    EXPECT_EQ(static_cast<const uint32_t*>(s->pixels)[100 * (s->pitch / 4) + 160], 0xFF0000FFu);
    SDL_FreeSurface(s);
    std::filesystem::remove(path);
}

// The test command runs this file once per renderer: DRAVELLO_RENDERER is
// unset under SDL's offscreen driver (where Mesa gives an accelerated one),
// then "software".
TEST_F(HeadlessBackendTest, UsesTheRendererTheEnvironmentAsksFor)
{
    const char* asked = std::getenv("DRAVELLO_RENDERER");
    bool software = asked && std::string(asked) == "software";
    EXPECT_EQ(backend.isAccelerated(), !software) << backend.getRendererName();
    EXPECT_EQ(std::string(backend.getRendererName()) == "software", software);
}

// Sets an environment variable for one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; string literals do.
    const char* m_name;
    // Empty when the variable was not set, so the destructor can tell "unset" from "set to an
    // empty string".
    std::optional<std::string> m_old;
};

TEST(HeadlessRendererChoice, FallsBackToSoftwareWhereNoAcceleratedRendererCanBeMade)
{
    std::vector<std::string> lines;
    setLogSink([&](LogLevel, const std::string& l) { lines.push_back(l); });
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy"); // no GL there
    ScopedEnv choice("DRAVELLO_RENDERER", "auto");
    OffscreenFrame frame;
    ASSERT_TRUE(frame.create(64, 32, rendererRequestFromEnvironment()));
    EXPECT_FALSE(frame.isAccelerated());
    EXPECT_STREQ(frame.getRendererName(), "software");
    setLogSink(nullptr);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("renderer software"), std::string::npos) << lines.back();
}

TEST(HeadlessRendererChoice, AskingForAcceleratedWhereThereIsNoneFailsWithALogLine)
{
    std::vector<std::string> lines;
    setLogSink([&](LogLevel, const std::string& l) { lines.push_back(l); });
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    ScopedEnv choice("DRAVELLO_RENDERER", "accelerated");
    HeadlessBackend backend;
    EXPECT_FALSE(backend.init({"test", 64, 32}));
    // The sink writes to a vector local to this test, so it is taken out before that vector goes.
    setLogSink(nullptr);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("no accelerated renderer"), std::string::npos) << lines.back();
}
