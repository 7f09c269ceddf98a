// A sound effect or the music that is not an MP3 at all, in the game booted
// in-process (where sounds are decoded, on SDL's silent device): a warning
// names the file, the game reaches its main screen, and playing the sound or
// the music later does nothing worse than another warning.
#include "Launch.h"
#include "tests/support/GameFixture.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "game/menus/MainScreen.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

struct BadSound {
    const char* name;
    const char* file;
};

void PrintTo(const BadSound& b, std::ostream* os) { *os << b.name; }

class BadSounds : public GameFixture, public testing::WithParamInterface<BadSound> {};

TEST_P(BadSounds, AreNamedAndNeverStopTheGame)
{
    TempFolder dir;
    const fs::path assets = dir / "assets";
    linkFarm(assetsDir(), assets);
    const fs::path target = assets / GetParam().file;
    fs::remove(target);
    settingsfile::writeBytes(target.string(), std::string(64 * 1024, '\x5a'));
    engine::FileUtils::getInstance().setAssetsRoot(assets.string());

    launch(800, 480);
    step(200);
    ASSERT_NE(runningLayer<MainScreen>(), nullptr);
    engine::AudioEngine& audio = engine::AudioEngine::getInstance();
    audio.playEffect(GetParam().file);
    audio.playBackgroundMusic(GetParam().file, true);
    step(30);

    int named = 0;
    for (const auto& line : logLines())
        named +=
            line.find("Audio: cannot decode") != std::string::npos && line.find(GetParam().file) != std::string::npos;
    EXPECT_GE(named, 1) << "a warning names " << GetParam().file;
}

INSTANTIATE_TEST_SUITE_P(Sounds, BadSounds,
                         testing::Values(BadSound{"Effect", "audio/cash.mp3"}, BadSound{"Music", "audio/music.mp3"}),
                         [](const testing::TestParamInfo<BadSound>& info) { return std::string(info.param.name); });

} // namespace
