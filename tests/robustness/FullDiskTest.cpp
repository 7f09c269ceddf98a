// The disk fills up while the player shops: the program runs under a limit on
// the size of the files it writes (a real full disk fails the same writes, with
// ENOSPC instead of EFBIG). The store probe stops it after a few failed saves;
// the test then checks what is on disk, makes room and lets it go on.
#include "Launch.h"
#include "ProbeLog.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

using namespace std::chrono_literals;
using settingsfile::Rows;

long long number(const Rows& rows, const std::string& key)
{
    auto it = rows.find(key);
    return it == rows.end() ? -1 : std::atoll(it->second.c_str() + 2);
}

// Room for SQLite's 32 KiB -wal index and a frame or two: the disk fills as
// the second world is bought, whose selection no later save writes again.
constexpr long long kFileSizeLimit = 33 * 1024;
constexpr int kFailuresBeforeRoom = 6;

TEST(FullDisk, OldValuesStayOneLineIsLoggedAndSavingResumesWhenThereIsRoom)
{
    TempFolder dir;
    const std::string data = dir / "data";
    settingsfile::seed(data, {{"Cash", settingsfile::intValue(100000000)},
                              {"ShopItem4count", settingsfile::intValue(900)},
                              {"TutorialWatched", settingsfile::boolValue(true)}});
    std::string error;
    const Rows before = settingsfile::read(data, error);
    ASSERT_EQ(error, "");

    const std::string probeLog = dir / "probe.log";
    const std::string dump = dir / "state.json";
    LaunchSpec spec;
    spec.args = launchArgs(data, scriptPath("shop.txt"), 0, dump);
    spec.logFile = dir / "game.log";
    spec.probe = true;
    spec.env = {"DRAVELLO_PROBE_LOG=" + probeLog,
                "DRAVELLO_PROBE_STOP_ON_FAILURE=" + std::to_string(kFailuresBeforeRoom)};
    spec.fileSizeLimit = kFileSizeLimit;
    LauncherProcess game(spec);
    ASSERT_TRUE(game.started());

    // 1. The disk is full: saves fail, the game goes on.
    ASSERT_TRUE(game.waitStopped(60s)) << "no save failed: " << game.describe() << "\n" << game.log();
    ProbeOutcome full = readProbeLog(probeLog, before);
    ASSERT_EQ(full.error, "");
    EXPECT_EQ(full.failures, kFailuresBeforeRoom);
    EXPECT_GT(full.writes, 0) << "some saves worked before the disk was full";
    // The file holds exactly the saves that worked.
    EXPECT_EQ(settingsfile::integrityCheck(data), "ok");
    const Rows onFullDisk = settingsfile::read(data, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(compareWithProbe(full, onFullDisk), "");
    const std::string logWhileFull = game.log();
    EXPECT_EQ(countLines(logWhileFull, "Store: could not save"), 1) << logWhileFull;

    // 2. Room again, as when the player deletes something.
    rlimit room{};
    ASSERT_EQ(::prlimit(game.pid(), RLIMIT_FSIZE, nullptr, &room), 0);
    room.rlim_cur = room.rlim_max;
    ASSERT_EQ(::prlimit(game.pid(), RLIMIT_FSIZE, &room, nullptr), 0);
    game.resume();
    ASSERT_TRUE(game.wait(60s));
    EXPECT_EQ(game.describe(), "exit 0") << game.log();

    // 3. Everything the player did is saved, including what failed while
    // the disk was full.
    const std::string log = game.log();
    EXPECT_EQ(countLines(log, "Store: could not save"), 1) << log;
    EXPECT_EQ(countLines(log, "Store: saving works again"), 1) << log;
    EXPECT_EQ(settingsfile::integrityCheck(data), "ok");
    const Rows after = settingsfile::read(data, error);
    EXPECT_EQ(compareWithProbe(readProbeLog(probeLog, before), after), "");
    const std::string json = settingsfile::readBytes(dump);
    EXPECT_EQ(dumpValue(json, "cash"), std::to_string(number(after, "Cash")));
    EXPECT_EQ(dumpValue(json, "playerCar"), std::to_string(number(after, "PlayerCar")));
    EXPECT_EQ(dumpValue(json, "world"), std::to_string(number(after, "WorldIt")));
    for (const char* key : {"Car1", "Car2", "Car3", "World1", "World2", "FreeCoin0", "FreeCoin1", "FreeCoin2"})
        EXPECT_EQ(number(after, key), 1) << key;
    EXPECT_EQ(number(after, "ShopItem4count"), 908);
}

} // namespace

namespace {

// Full before the game even starts: SQLite cannot make its -wal index, so
// the game runs on the saved values in memory and says so once.
TEST(FullDisk, AtStartTheGameRunsOnTheSavedValuesAndSaysOnceThatNothingIsSaved)
{
    TempFolder dir;
    const std::string data = dir / "data";
    settingsfile::seed(
        data, {{"Cash", settingsfile::intValue(100000000)}, {"TutorialWatched", settingsfile::boolValue(true)}});
    const std::string saved = settingsfile::readBytes(settingsfile::databasePath(data));
    const std::string dump = dir / "state.json";
    LaunchSpec spec;
    spec.args = launchArgs(data, scriptPath("shop.txt"), 0, dump);
    spec.fileSizeLimit = 4096;
    LauncherProcess game(spec);
    ASSERT_TRUE(game.wait(60s));
    const std::string log = game.log();
    EXPECT_EQ(game.describe(), "exit 0") << log;
    EXPECT_EQ(countLines(log, "progress will NOT be saved"), 1) << log;
    EXPECT_EQ(countLines(log, "MessageBox: Dravello: Your progress cannot be saved"), 1) << log;
    const std::string json = settingsfile::readBytes(dump);
    EXPECT_EQ(dumpValue(json, "playerCar"), "3") << "the saved coins bought the cars";
    EXPECT_TRUE(settingsfile::readBytes(settingsfile::databasePath(data)) == saved);
    EXPECT_EQ(settingsfile::integrityCheck(data), "ok");
}

} // namespace
