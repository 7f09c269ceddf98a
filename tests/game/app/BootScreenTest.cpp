#include "tests/support/GameFixture.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/render/AssetLoader.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "game/app/BootScreen.h"
#include "game/run/GameScene.h"
#include "game/state/Conf.h"

#include <SDL.h>

#include <filesystem>

using namespace engine;

using BootScreenTest = GameFixture;

namespace {
Sprite* logoSpriteOf(BootScreen& boot)
{
    for (Node* child : boot.getChildren())
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            return sprite;
    return nullptr;
}

Texture* logoOf(BootScreen& boot)
{
    Sprite* sprite = logoSpriteOf(boot);
    return sprite ? sprite->getTexture() : nullptr;
}
} // namespace

TEST_F(BootScreenTest, HandsOverAfter180FramesWithoutATouch)
{
    launch();
    ASSERT_NE(runningLayer<BootScreen>(), nullptr);
    step(179);
    EXPECT_NE(runningLayer<BootScreen>(), nullptr);
    EXPECT_EQ(Director::getInstance().getSceneCount(), 1u);
    step(1);
    EXPECT_EQ(Director::getInstance().getSceneCount(), 2u);
    EXPECT_EQ(runningLayer<BootScreen>(), nullptr);
}

TEST_F(BootScreenTest, TouchHandsOverAtOnceAndTheWaitThenDoesNothing)
{
    launch();
    step(10);
    tap(100, 100);
    EXPECT_TRUE(logged("BS: touch"));
    EXPECT_EQ(Director::getInstance().getSceneCount(), 2u);
    step(400);
    // The boot screen lies beneath; its wait was paused with it.
    EXPECT_EQ(Director::getInstance().getSceneCount(), 2u);
}

TEST_F(BootScreenTest, BackKeyOnlyLogs)
{
    launch();
    key(kKeyBack);
    EXPECT_TRUE(logged("BS key released"));
    EXPECT_EQ(Director::getInstance().getSceneCount(), 1u);
    EXPECT_NE(runningLayer<BootScreen>(), nullptr);
}

TEST_F(BootScreenTest, DrawsTheLogoFirstAndLoadsTheRestBehindIt)
{
    AudioEngine::getInstance().clearRecords();
    launch();
    EXPECT_TRUE(logged("BS: Conf ncash,0"));
    EXPECT_TRUE(logged("BS: runMain"));
    BootScreen* boot = runningLayer<BootScreen>();
    ASSERT_NE(boot, nullptr);
    // Three sheets, ten effects and the music are on their way; none is in yet.
    EXPECT_EQ(boot->getLoader().getCount(), 14u);
    EXPECT_EQ(boot->getLoader().getFinishedCount(), 0u);
    EXPECT_EQ(SpriteFrameCache::getInstance().getSpriteFrameCount(), 0u);
    // The first frame shows the logo, loaded before the switch to 16 bits.
    Texture* logo = logoOf(*boot);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->getPixelFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(Texture::getDefaultPixelFormat(), PixelFormat::RGBA4444);
    boot->getLoader().finish();
    EXPECT_TRUE(AudioEngine::getInstance().getRecords().empty()) << "preloading plays nothing";
}

// The logo is decoded at the size it is drawn, the frame's height, and keeps
// only the part of it that the frame shows: drawn 1:1 on every screen shape.
TEST_F(BootScreenTest, TheLogoIsDecodedToFillTheFrameExactly)
{
    struct Shape {
        int w, h;
    } shapes[] = {{1280, 720}, {1024, 768}, {2400, 1080}, {800, 480}};
    for (const Shape& s : shapes) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        relaunch(s.w, s.h);
        BootScreen* boot = runningLayer<BootScreen>();
        ASSERT_NE(boot, nullptr);
        Texture* logo = logoOf(*boot);
        ASSERT_NE(logo, nullptr);
        EXPECT_EQ(logo->getPixelsHigh(), s.h);
        EXPECT_EQ(logo->getPixelsWide(), s.w) << "the logo is wider than every one of these screens";
        Sprite* sprite = logoSpriteOf(*boot);
        EXPECT_FLOAT_EQ(sprite->getContentSize().height * sprite->getScale(), static_cast<float>(s.h));
        boot->getLoader().finish();
    }
}

// However early the player taps, the main screen comes with everything loaded.
TEST_F(BootScreenTest, TheMainScreenComesWithEverySheetAndSoundLoaded)
{
    launch();
    tap(100, 100);
    ASSERT_EQ(Director::getInstance().getSceneCount(), 2u);
    EXPECT_FALSE(AssetLoader::isAnyLoading());
    auto& frames = SpriteFrameCache::getInstance();
    Conf* conf = Conf::getInstance();
    EXPECT_NE(frames.getSpriteFrameByName(conf->playButton), nullptr);
    EXPECT_NE(frames.getSpriteFrameByName(conf->cars.at(0).picture), nullptr);
    // Every frame of each sheet (a sheet loads whole or not at all), in 16 bits.
    for (const char* sheet : {"sprite.plist", "world1.plist", "world2.plist"})
        EXPECT_TRUE(frames.isSpriteFramesWithFileLoaded(sheet)) << sheet;
    EXPECT_EQ(frames.getSpriteFrameByName(conf->playButton)->getTexture()->getPixelFormat(), PixelFormat::RGBA4444);
    AudioEngine& audio = AudioEngine::getInstance();
    for (const char* effect :
         {"audio/pass1.mp3", "audio/pass2.mp3", "audio/pass3.mp3", "audio/pass4.mp3", "audio/crash1.mp3",
          "audio/crash2.mp3", "audio/crash3.mp3", "audio/cash.mp3", "audio/carengine.mp3", "audio/fire.mp3"})
        EXPECT_TRUE(audio.isEffectLoaded(effect)) << effect;
    EXPECT_TRUE(audio.isBackgroundMusicLoaded("audio/music.mp3"));
}

// What only the boot screen or another world shows is not held where nothing
// shows it: the logo goes with the handover; the other worlds' sheets are
// decoded ahead on the main screen (the shop and the selector show them) and
// let go of by a run in the first world.
TEST_F(BootScreenTest, OnlyWhatAScreenMayShowIsHeld)
{
    launch();
    RefPtr<Texture> logo;
    for (Node* child : runningLayer<BootScreen>()->getChildren())
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            logo = sprite->getTexture();
    ASSERT_TRUE(logo);
    auto& frames = SpriteFrameCache::getInstance();
    tap(100, 100);
    ASSERT_EQ(Director::getInstance().getSceneCount(), 2u);
    EXPECT_EQ(logo->getReferenceCount(), 1u) << "held by nothing but this test";
    for (const char* sheet : {"world1.plist", "world2.plist"}) {
        Texture* t = frames.getSheetTexture(sheet);
        ASSERT_NE(t, nullptr) << sheet;
        EXPECT_TRUE(t->hasPixels()) << sheet << " is decoded ahead";
    }
    Conf::getInstance()->world = 0;
    Director::getInstance().pushScene(GameScene::createScene());
    for (const char* sheet : {"world1.plist", "world2.plist"})
        EXPECT_FALSE(frames.getSheetTexture(sheet)->hasPixels()) << sheet;
    EXPECT_TRUE(frames.getSpriteFrameByName(Conf::getInstance()->worlds.at(1).shopPicture)) << "its frames stay";
}

// Without its main sheet the game cannot show a button: it says so once and
// ends with a failure instead of handing over, however the handover comes.
class BootScreenWithoutMainSheetTest : public GameFixture, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        FileUtils::getInstance().setOpener([](const std::string& path) -> SDL_RWops* {
            std::error_code ec;
            if (path.ends_with("/sprite.png") || !std::filesystem::is_regular_file(path, ec))
                return nullptr;
            return SDL_RWFromFile(path.c_str(), "rb");
        });
    }
    void TearDown() override
    {
        GameFixture::TearDown(); // the boot screen's workers first
        FileUtils::getInstance().setOpener(nullptr);
    }
};

TEST_P(BootScreenWithoutMainSheetTest, SaysSoAndEndsWithAFailure)
{
    const bool tapAtOnce = GetParam();
    launch();
    if (tapAtOnce)
        tap(100, 100);
    step(200);
    EXPECT_TRUE(Director::getInstance().isEndRequested());
    EXPECT_EQ(Director::getInstance().getExitStatus(), 1);
    EXPECT_EQ(countLogged("BS: the main sprite sheet (sprite.plist) cannot be loaded: the game cannot start"), 1);
    EXPECT_EQ(Director::getInstance().getSceneCount(), 1u) << "no main screen";
}

INSTANTIATE_TEST_SUITE_P(Handover, BootScreenWithoutMainSheetTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "TapAtOnce" : "Wait"; });
