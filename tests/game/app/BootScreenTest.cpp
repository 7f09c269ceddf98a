#include "tests/support/GameFixture.h"

#include "engine/audio/AudioEngine.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "game/app/BootScreen.h"
#include "game/state/Conf.h"

using namespace engine;

using BootScreenTest = GameFixture;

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

TEST_F(BootScreenTest, LoadsStoredValuesSheetsAndSounds)
{
    launch();
    EXPECT_TRUE(logged("BS: Conf ncash,0"));
    EXPECT_TRUE(logged("BS: runMain"));
    auto& frames = SpriteFrameCache::getInstance();
    Conf* conf = Conf::getInstance();
    EXPECT_NE(frames.getSpriteFrameByName(conf->playButton), nullptr);
    EXPECT_NE(frames.getSpriteFrameByName(conf->cars.at(0).picture), nullptr);
    // Every frame of each sheet (a sheet loads whole or not at all).
    for (const char* sheet : {"sprite.plist", "world1.plist", "world2.plist"})
        EXPECT_TRUE(frames.isSpriteFramesWithFileLoaded(sheet)) << sheet;
    // Every sound of the game and the music are ready before the first screen.
    AudioEngine& audio = AudioEngine::getInstance();
    for (const char* effect :
         {"audio/pass1.mp3", "audio/pass2.mp3", "audio/pass3.mp3", "audio/pass4.mp3", "audio/crash1.mp3",
          "audio/crash2.mp3", "audio/crash3.mp3", "audio/cash.mp3", "audio/carengine.mp3", "audio/fire.mp3"})
        EXPECT_TRUE(audio.isEffectLoaded(effect)) << effect;
    EXPECT_TRUE(audio.isBackgroundMusicLoaded("audio/music.mp3"));
    EXPECT_TRUE(AudioEngine::getInstance().getRecords().empty()) << "preloading plays nothing";
    // Sheets are 16-bit; the logo, loaded before the switch, is not.
    EXPECT_EQ(Texture::getDefaultPixelFormat(), PixelFormat::RGBA4444);
    Texture* logo = TextureCache::getInstance().getTextureForKey("img/logo.png");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->getPixelFormat(), PixelFormat::RGBA8888);
}
