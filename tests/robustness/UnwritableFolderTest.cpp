// A data folder the game may read but not write: the real program, run as a
// user without write permission (as root the test drops to "nobody"), must
// start with the saved values, let the player shop, say once that progress
// will not be saved, and leave the file exactly as it was.
#include "Launch.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

TEST(UnwritableFolder, GameRunsWithTheSavedValuesAndSaysOnceThatNothingIsSaved)
{
    TempFolder dir;
    const std::string data = dir / "data";
    settingsfile::seed(data, {{"Cash", settingsfile::intValue(100000000)},
                              {"TutorialWatched", settingsfile::boolValue(true)}});
    const std::string db = settingsfile::databasePath(data);
    const std::string saved = settingsfile::readBytes(db);

    LaunchSpec spec;
    const std::string dump = dir / "state.json";
    spec.args = launchArgs(data, scriptPath("shop.txt"), 0, dump);
    if (::geteuid() == 0) {
        // Root writes anywhere: the game runs as a user who may only read.
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        spec.user = nobody->pw_uid;
        ::chmod(dir.path().c_str(), 0777); // for the state dump, which is the test's
        ::chmod(data.c_str(), 0755);
        ::chmod(db.c_str(), 0644);
    } else {
        ::chmod(db.c_str(), 0400);
        ::chmod(data.c_str(), 0500);
    }
    LauncherProcess game(spec);
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(game.wait(60s));
    const std::string log = game.log();
    EXPECT_EQ(game.describe(), "exit 0") << log;

    EXPECT_EQ(countLines(log, "progress will NOT be saved"), 1) << log;
    EXPECT_EQ(countLines(log, "MessageBox: Dravello: Your progress cannot be saved"), 1) << log;
    EXPECT_EQ(countLines(log, "MessageBox:"), 1) << "one notice only\n" << log;

    // The saved coins were read, and bought with, in memory.
    const std::string json = settingsfile::readBytes(dump);
    ASSERT_FALSE(json.empty()) << log;
    const long long cash = std::atoll(dumpValue(json, "cash").c_str());
    EXPECT_GT(cash, 90000000);
    EXPECT_LT(cash, 100000000) << "the script bought things";
    EXPECT_EQ(dumpValue(json, "playerCar"), "3");

    // Nothing was written, nothing moved.
    EXPECT_TRUE(settingsfile::readBytes(db) == saved);
    EXPECT_EQ(settingsfile::movedAside(data), std::vector<std::string>{});
}

} // namespace
