// The real program with one asset missing or damaged: a sheet, a picture, a
// sound, a font, the music. It must tour every scene to the end of its script
// and say in its log which file it could not use. Without its assets folder
// it must refuse to start with a message that says where it looked. (Headless,
// the program decodes no sound: damaged sounds are BadSoundsTest's, in-process.)
#include "Launch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

enum class Harm { Missing, Garbage, Truncated };

struct BadAsset {
    const char* name;
    const char* file; // inside the assets folder
    Harm harm;
    const char* logged; // a word of the line that names it (the file's name if null)
};

void PrintTo(const BadAsset& a, std::ostream* os) { *os << a.name; }

class BadAssets : public testing::TestWithParam<BadAsset> {};

TEST_P(BadAssets, GameToursEveryScreenAndNamesTheFile)
{
    const BadAsset& bad = GetParam();
    TempFolder dir;
    const fs::path assets = dir / "assets";
    linkFarm(assetsPath(), assets);
    const fs::path target = assets / bad.file;
    ASSERT_TRUE(fs::is_symlink(target)) << target;
    const std::string original = settingsfile::readBytes(fs::read_symlink(target).string());
    fs::remove(target);
    switch (bad.harm) {
    case Harm::Missing: break;
    case Harm::Garbage: settingsfile::writeBytes(target.string(), std::string(4096, '\x5a')); break;
    case Harm::Truncated: settingsfile::writeBytes(target.string(), original.substr(0, original.size() / 3)); break;
    }

    settingsfile::seed(dir / "data", {{"Cash", settingsfile::intValue(100000)},
                                      {"TutorialWatched", settingsfile::boolValue(true)}});
    LaunchSpec spec;
    const std::string dump = dir / "state.json";
    spec.args = launchArgs(dir / "data", scriptPath("tour.txt"), 0, dump);
    spec.args.insert(spec.args.end(), {"--assets", assets.string()});
    LauncherProcess game(spec);
    ASSERT_TRUE(game.wait(60s));
    const std::string log = game.log();
    EXPECT_EQ(game.describe(), "exit 0") << log.substr(log.size() > 6000 ? log.size() - 6000 : 0);

    // The script ran to its end, back on the main screen.
    const std::string json = settingsfile::readBytes(dump);
    EXPECT_EQ(dumpValue(json, "scene"), "MainScreen");
    EXPECT_GT(std::atoi(dumpValue(json, "frames").c_str()), 3000);

    // One line at warning or error level names what could not be used.
    const std::string word = bad.logged ? bad.logged : fs::path(bad.file).filename().string();
    int named = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        named += (line.rfind("W/", 0) == 0 || line.rfind("E/", 0) == 0) && line.find(word) != std::string::npos;
    EXPECT_GE(named, 1) << "no warning names " << word << "\n" << log.substr(0, 8000);
}

INSTANTIATE_TEST_SUITE_P(
    Assets, BadAssets,
    testing::Values(BadAsset{"MissingMainSheetPicture", "img/HD/sprite.png", Harm::Missing, nullptr},
                    BadAsset{"GarbageMainSheetPicture", "img/HD/sprite.png", Harm::Garbage, nullptr},
                    BadAsset{"TruncatedMainSheet", "img/HD/sprite.plist", Harm::Truncated, nullptr},
                    BadAsset{"MissingWorldSheet", "img/HD/world1.plist", Harm::Missing, nullptr},
                    BadAsset{"MissingLogo", "img/logo.png", Harm::Missing, nullptr},
                    BadAsset{"TruncatedLogo", "img/logo.png", Harm::Truncated, nullptr},
                    BadAsset{"MissingSound", "audio/crash1.mp3", Harm::Missing, nullptr},
                    BadAsset{"MissingTitleFont", "fonts/RepetitionScrolling.ttf", Harm::Missing, nullptr},
                    BadAsset{"GarbageTextFont", "fonts/Xolonium-Regular.otf", Harm::Garbage, nullptr},
                    BadAsset{"MissingMusic", "audio/music.mp3", Harm::Missing, nullptr}),
    [](const testing::TestParamInfo<BadAsset>& info) { return std::string(info.param.name); });

TEST(MissingAssetsFolder, ProgramSaysWhereItLookedAndStopsCleanly)
{
    TempFolder dir;
    for (const std::string& assets : {dir / "no-such-folder", dir.path()}) {
        LaunchSpec spec;
        spec.args = launchArgs(dir / "data", scriptPath("tour.txt"));
        spec.args.insert(spec.args.end(), {"--assets", assets});
        LauncherProcess game(spec);
        ASSERT_TRUE(game.wait(60s));
        const std::string log = game.log();
        EXPECT_EQ(game.describe(), "exit 1") << log;
        EXPECT_EQ(countLines(log, "the game's assets folder is missing or incomplete"), 1) << log;
        EXPECT_EQ(countLines(log, assets), 1) << "names where it looked\n" << log;
    }
}

} // namespace
