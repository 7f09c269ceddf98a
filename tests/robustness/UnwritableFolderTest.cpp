// A data folder the game may read but not write: the real program, run as a
// user without write permission (as root the test drops to "nobody"), must
// start with the saved values, let the player shop, say once that progress
// will not be saved, and leave the file exactly as it was.
#include "Launch.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The first of `paths` that `user` cannot reach (run it: X_OK, read it:
// R_OK), or "" when it reaches all; asked of a child that became the user.
std::string unreachableFor(const passwd& user, const std::vector<std::pair<std::string, int>>& paths)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.pw_gid) != 0 || ::setuid(user.pw_uid) != 0)
            ::_exit(100);
        for (size_t i = 0; i < paths.size() && i < 100; ++i)
            if (::access(paths[i].first.c_str(), paths[i].second) != 0)
                ::_exit(static_cast<int>(i) + 1);
        ::_exit(0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return "(could not ask)";
    const int code = WEXITSTATUS(status);
    if (code == 0)
        return "";
    if (code == 100)
        return "(could not become the user)";
    return paths[static_cast<size_t>(code - 1)].first;
}

TEST(UnwritableFolder, GameRunsWithTheSavedValuesAndSaysOnceThatNothingIsSaved)
{
    TempFolder dir;
    const std::string data = dir / "data";
    settingsfile::seed(
        data, {{"Cash", settingsfile::intValue(100000000)}, {"TutorialWatched", settingsfile::boolValue(true)}});
    const std::string db = settingsfile::databasePath(data);
    const std::string saved = settingsfile::readBytes(db);

    LaunchSpec spec;
    const std::string dump = dir / "state.json";
    spec.args = launchArgs(data, scriptPath("shop.txt"), 0, dump);
    if (::geteuid() == 0) {
        // Root writes anywhere: the game runs as a user who may only read.
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        // A build under a private folder (a home of mode 700) cannot be run by that user.
        const std::string unreachable = unreachableFor(*nobody, {{LauncherProcess::program(), X_OK},
                                                                 {assetsPath() + "/img/HD/sprite.plist", R_OK},
                                                                 {scriptPath("shop.txt"), R_OK}});
        if (!unreachable.empty())
            GTEST_SKIP() << "user nobody cannot reach " << unreachable
                         << ": build in a folder that others may enter to run this test";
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
