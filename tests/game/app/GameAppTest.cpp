#include "tests/support/GameFixture.h"

#include "engine/base/FileUtils.h"
#include "game/app/BootScreen.h"
#include "game/app/ResolutionClass.h"
#include "game/state/Conf.h"

#include <cstdio>

using namespace engine;

struct WidthCase {
    int width, height;
    const char* folder;
    float scale;
    const char* line;
};

class GameAppClassTest : public GameFixture, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(GameAppClassTest, ChoosesTheClassAndScaleByWidth)
{
    const WidthCase& c = GetParam();
    launch(c.width, c.height);
    EXPECT_EQ(FileUtils::getInstance().getSearchResolutionsOrder(), std::vector<std::string>{c.folder});
    EXPECT_FLOAT_EQ(Director::getInstance().getContentScaleFactor(), c.scale);
    char want[96];
    std::snprintf(want, sizeof want, c.line, static_cast<double>(c.width), static_cast<double>(c.height));
    EXPECT_TRUE(logged(want)) << want;
    EXPECT_FLOAT_EQ(Director::getInstance().getVisibleSize().width, static_cast<float>(c.width));
    EXPECT_NEAR(Director::getInstance().getAnimationInterval(), 1.0 / 60, 1e-6);
    EXPECT_EQ(Director::getInstance().getOpenGLView()->getViewName(), "Dravello");
    EXPECT_FLOAT_EQ(Conf::getInstance()->scale, c.scale);
}

INSTANTIATE_TEST_SUITE_P(Widths, GameAppClassTest,
                         ::testing::Values(WidthCase{480, 320, "img/SD", 400.f / 480, "APPD: <400 , x %f,%f"},
                                           WidthCase{481, 320, "img/HD", 800.f / 481, "APPD: <800 , x %f,%f"},
                                           WidthCase{800, 480, "img/HD", 1.f, "APPD: <800 , x %f,%f"},
                                           WidthCase{960, 540, "img/HD", 800.f / 960, "APPD: <800 , x %f,%f"},
                                           WidthCase{961, 540, "img/HDR", 1600.f / 961, "APPD: >800 , x %f,%f"},
                                           WidthCase{1280, 720, "img/HDR", 1.25f, "APPD: >800 , x %f,%f"}),
                         [](const auto& info) { return std::to_string(info.param.width); });

using GameAppTest = GameFixture;

TEST_F(GameAppTest, BackgroundOutsideARunOnlyStopsTheLoop)
{
    launch();
    EXPECT_TRUE(Director::getInstance().isAnimating());
    backend().enterBackground(app());
    EXPECT_FALSE(Director::getInstance().isAnimating());
    EXPECT_FALSE(logged("ad: GameScene"));
    uint64_t frames = Director::getInstance().getTotalFrames();
    step(10);
    EXPECT_EQ(Director::getInstance().getTotalFrames(), frames);
    backend().enterForeground(app());
    EXPECT_TRUE(Director::getInstance().isAnimating());
    step(1);
    EXPECT_EQ(Director::getInstance().getTotalFrames(), frames + 1);
}
