// The real program with one asset missing or damaged: a sheet, a picture, a
// sound, a font, the music. It must tour every scene to the end of its script
// and say in its log which file it could not use; without its main sheet or
// both fonts it must refuse to start and say why. Without its assets folder
// it must refuse to start with a message that says where it looked. (Headless,
// the program decodes no sound: damaged sounds are BadSoundsTest's, in-process.)
#include "Launch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

enum class Harm { Missing, Garbage, Truncated };

// What the program must do without the file: tour every scene, or refuse to
// start with a message (no picture of the main sheet, no font to draw texts).
enum class Outcome { Tours, Refuses };

struct BadAsset {
    const char* name;
    std::vector<const char*> files; // inside the assets folder
    Harm harm;
    Outcome outcome;
    const char* logged; // Tours: a word of the warning that names it (the first file's name if null);
                        // Refuses: the message
};

void PrintTo(const BadAsset& a, std::ostream* os) { *os << a.name; }

// The screens the tour script opens, as the analytics log names them.
const std::vector<std::string> kTourViews = {"MainScreen", "ShopScene0",    "ShopScene1",       "ShopScene2",
                                             "ShopScene3", "ItemSelector0", "DailyGoodieScene", "GameScene"};

void harm(const fs::path& target, Harm how)
{
    ASSERT_TRUE(fs::is_symlink(target)) << target;
    const std::string original = settingsfile::readBytes(fs::read_symlink(target).string());
    fs::remove(target);
    switch (how) {
    case Harm::Missing: break;
    case Harm::Garbage: settingsfile::writeBytes(target.string(), std::string(4096, '\x5a')); break;
    case Harm::Truncated: settingsfile::writeBytes(target.string(), original.substr(0, original.size() / 3)); break;
    }
}

class BadAssets : public testing::TestWithParam<BadAsset> {};

TEST_P(BadAssets, GameToursEveryScreenAndNamesTheFileOrRefusesToStart)
{
    const BadAsset& bad = GetParam();
    TempFolder dir;
    const fs::path assets = dir / "assets";
    linkFarm(assetsPath(), assets);
    for (const char* file : bad.files)
        harm(assets / file, bad.harm);

    settingsfile::seed(dir / "data",
                       {{"Cash", settingsfile::intValue(100000)}, {"TutorialWatched", settingsfile::boolValue(true)}});
    LaunchSpec spec;
    const std::string dump = dir / "state.json";
    spec.args = launchArgs(dir / "data", scriptPath("tour.txt"), 0, dump);
    spec.args.insert(spec.args.end(), {"--assets", assets.string()});
    LauncherProcess game(spec);
    ASSERT_TRUE(game.wait(60s));
    const std::string log = game.log();
    const std::string tail = log.substr(log.size() > 6000 ? log.size() - 6000 : 0);

    if (bad.outcome == Outcome::Refuses) {
        EXPECT_EQ(game.describe(), "exit 1") << tail;
        EXPECT_EQ(countLines(log, bad.logged), 1) << tail;
        EXPECT_TRUE(viewsLogged(dir / "data").empty()) << "no screen before the refusal";
        EXPECT_FALSE(fs::exists(dump));
        return;
    }
    EXPECT_EQ(game.describe(), "exit 0") << tail;

    // Every screen of the tour was reached, and the script ran to its end
    // back on the main screen.
    const std::vector<std::string> views = viewsLogged(dir / "data");
    for (const std::string& view : kTourViews)
        EXPECT_NE(std::find(views.begin(), views.end(), view), views.end()) << view << " never shown\n" << tail;
    const std::string json = settingsfile::readBytes(dump);
    EXPECT_EQ(dumpValue(json, "scene"), "MainScreen");
    EXPECT_GT(std::atoi(dumpValue(json, "frames").c_str()), 3000);

    // One line at warning or error level names what could not be used.
    const std::string word = bad.logged ? bad.logged : fs::path(bad.files.front()).filename().string();
    int named = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        named += (line.rfind("W/", 0) == 0 || line.rfind("E/", 0) == 0) && line.find(word) != std::string::npos;
    EXPECT_GE(named, 1) << "no warning names " << word << "\n" << log.substr(0, 8000);
}

const char* const kTitleFont = "fonts/RepetitionScrolling.ttf";
const char* const kTextFont = "fonts/Xolonium-Regular.otf";
const char* const kNoSheet = "the main sprite sheet (sprite.plist) cannot be loaded: the game cannot start";
const char* const kNoFonts = "fonts are missing or damaged: it cannot draw its texts";

INSTANTIATE_TEST_SUITE_P(
    Assets, BadAssets,
    testing::Values(
        BadAsset{"MissingMainSheetPicture", {"img/HD/sprite.png"}, Harm::Missing, Outcome::Refuses, kNoSheet},
        BadAsset{"GarbageMainSheetPicture", {"img/HD/sprite.png"}, Harm::Garbage, Outcome::Refuses, kNoSheet},
        BadAsset{"TruncatedMainSheet", {"img/HD/sprite.plist"}, Harm::Truncated, Outcome::Refuses, kNoSheet},
        BadAsset{"MissingWorldSheet", {"img/HD/world1.plist"}, Harm::Missing, Outcome::Tours, nullptr},
        BadAsset{"MissingLogo", {"img/logo.png"}, Harm::Missing, Outcome::Tours, nullptr},
        BadAsset{"TruncatedLogo", {"img/logo.png"}, Harm::Truncated, Outcome::Tours, nullptr},
        BadAsset{"MissingSound", {"audio/crash1.mp3"}, Harm::Missing, Outcome::Tours, nullptr},
        BadAsset{"MissingTitleFont", {kTitleFont}, Harm::Missing, Outcome::Tours, nullptr},
        BadAsset{"GarbageTextFont", {kTextFont}, Harm::Garbage, Outcome::Tours, nullptr},
        BadAsset{"MissingMusic", {"audio/music.mp3"}, Harm::Missing, Outcome::Tours, nullptr},
        BadAsset{"BothFontsMissing", {kTitleFont, kTextFont}, Harm::Missing, Outcome::Refuses, kNoFonts},
        BadAsset{"BothFontsGarbage", {kTitleFont, kTextFont}, Harm::Garbage, Outcome::Refuses, kNoFonts},
        BadAsset{"BothFontsTruncated", {kTitleFont, kTextFont}, Harm::Truncated, Outcome::Refuses, kNoFonts}),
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
