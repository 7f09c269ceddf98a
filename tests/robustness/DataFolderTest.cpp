// The data folder belongs to one game at a time and keeps the mode it has:
// the real program, started twice on one folder, and given a shared folder.
#include "Launch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const settingsfile::Rows kRich{{"Cash", settingsfile::intValue(100000000)},
                               {"ShopItem4count", settingsfile::intValue(900)},
                               {"TutorialWatched", settingsfile::boolValue(true)}};

// Every file of the folder with its bytes.
std::map<std::string, std::string> snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
        files[e.path().filename().string()] = settingsfile::readBytes(e.path().string());
    return files;
}

// True once some process holds the folder's lock.
bool lockHeld(const std::string& folder)
{
    const int fd = ::open((folder + "/dravello.lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

int modeOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// A second game on a folder in use stops before writing anything, says so in
// one line and exits with an error; the first one goes on as if alone.
TEST(DataFolder, ASecondGameOnTheSameFolderRefusesAndTheFirstKeepsItsOwnProgress)
{
    TempFolder dir;
    const std::string shared = dir / "shared", alone = dir / "alone";
    settingsfile::seed(shared, kRich);
    settingsfile::seed(alone, kRich);
    std::string error;

    // What the first game's script leaves when it runs alone.
    {
        LauncherProcess solo({launchArgs(alone, scriptPath("shop.txt"))});
        ASSERT_TRUE(solo.wait(60s));
        ASSERT_EQ(solo.describe(), "exit 0") << solo.log();
    }
    const settingsfile::Rows expected = settingsfile::read(alone, error);
    ASSERT_EQ(error, "");

    // The first game holds the folder; it is stopped while the second tries.
    LauncherProcess first({launchArgs(shared, scriptPath("shop.txt"))});
    ASSERT_TRUE(first.started());
    for (int i = 0; i < 20000 && !lockHeld(shared) && !first.hasEnded(); ++i)
        std::this_thread::sleep_for(100us);
    ASSERT_EQ(::kill(first.pid(), SIGSTOP), 0);
    ASSERT_TRUE(first.waitStopped(10s)) << first.describe();
    ASSERT_TRUE(lockHeld(shared)) << "the first game holds the folder";
    const auto before = snapshot(shared);

    LauncherProcess second({launchArgs(shared, scriptPath("shop.txt"))});
    ASSERT_TRUE(second.wait(60s));
    const std::string log = second.log();
    EXPECT_TRUE(second.exited());
    EXPECT_NE(second.exitCode(), 0) << log;
    EXPECT_EQ(countLines(log, "in use"), 1) << log;
    EXPECT_EQ(countLines(log, "the data folder " + shared + " is in use by another Dravello game"), 1) << log;
    EXPECT_TRUE(snapshot(shared) == before) << "the second game wrote into the folder";

    first.resume();
    ASSERT_TRUE(first.wait(60s));
    EXPECT_EQ(first.describe(), "exit 0") << first.log();
    EXPECT_EQ(settingsfile::read(shared, error), expected);
    EXPECT_EQ(error, "");
}

// The kernel lets go of the lock of a killed game: the next one starts.
TEST(DataFolder, AKilledGameLeavesNoLockBehind)
{
    TempFolder dir;
    const std::string data = dir / "data";
    settingsfile::seed(data, kRich);
    {
        LauncherProcess killed({launchArgs(data, scriptPath("shop.txt"))});
        for (int i = 0; i < 20000 && !lockHeld(data) && !killed.hasEnded(); ++i)
            std::this_thread::sleep_for(100us);
        ASSERT_TRUE(lockHeld(data));
        killed.kill();
    }
    EXPECT_FALSE(lockHeld(data));
    LauncherProcess next({launchArgs(data, scriptPath("shop.txt"))});
    ASSERT_TRUE(next.wait(60s));
    EXPECT_EQ(next.describe(), "exit 0") << next.log();
}

// A folder shared on purpose (sticky and open to all) keeps its mode; what the
// game creates in it is the player's alone.
TEST(DataFolder, AnExistingFolderKeepsItsModeAndNewFilesAreOwnerOnly)
{
    TempFolder dir;
    const std::string data = dir / "shared";
    ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(data.c_str(), 01777), 0);
    LauncherProcess game({launchArgs(data, scriptPath("shop.txt"))});
    ASSERT_TRUE(game.wait(60s));
    EXPECT_EQ(game.describe(), "exit 0") << game.log();
    EXPECT_EQ(modeOf(data), 01777);
    EXPECT_EQ(modeOf(settingsfile::databasePath(data)), 0600);
    EXPECT_EQ(modeOf(data + "/dravello.lock"), 0600);
    const std::string created = dir / "made/dravello";
    LauncherProcess fresh({launchArgs(created, scriptPath("shop.txt"))});
    ASSERT_TRUE(fresh.wait(60s));
    EXPECT_EQ(modeOf(dir / "made"), 0700);
    EXPECT_EQ(modeOf(created), 0700);
}

} // namespace
