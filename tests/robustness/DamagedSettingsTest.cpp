// The whole game started on a damaged settings file: truncated, with single
// bytes flipped, empty, not a database at all, or with a stale -wal beside it.
// It must start, reach the main screen, either read what can be read or move
// the file aside (with its companions, never deleting anything) and start
// with defaults, tell the player once, and save the next value it writes.
#include "SettingsFile.h"
#include "tests/support/GameFixture.h"

#include "engine/store/SettingsStore.h"
#include "game/menus/MainScreen.h"
#include "game/state/Conf.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

namespace fs = std::filesystem;
using engine::SettingsStore;

namespace {

const char* const kNotice = "MessageBox: Dravello: ";
const char* const kLostNotice = "MessageBox: Dravello: Your saved progress could not be read";
const char* const kRepairedNotice = "MessageBox: Dravello: The file with your saved progress was damaged";

// MovedAside: defaults; Recovered: moved aside, every value carried over;
// Read: opened where it is; Either: any of these.
enum class Outcome { MovedAside, Recovered, Read, Either };

struct Damage {
    std::string name;
    std::function<void(const std::string& db)> apply;
    Outcome outcome;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

void truncateTo(const std::string& db, size_t length) { fs::resize_file(db, length); }

void flip(const std::string& db, size_t offset, unsigned char mask = 0xFF)
{
    std::string bytes = settingsfile::readBytes(db);
    ASSERT_LT(offset, bytes.size());
    bytes[offset] = static_cast<char>(bytes[offset] ^ mask);
    settingsfile::writeBytes(db, bytes);
}

// A -wal that SQLite would replay: made by a connection that is killed
// before it checkpoints (here: copied while it is still open).
std::string walOfAnotherDatabase(const std::string& folder)
{
    const std::string other = folder + "/other.db";
    sqlite3* db = nullptr;
    sqlite3_open(other.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                 "CREATE TABLE scores(name TEXT, points INTEGER);"
                 "INSERT INTO scores VALUES('somebody else', 12345);",
                 nullptr, nullptr, nullptr);
    std::string wal = settingsfile::readBytes(other + "-wal");
    sqlite3_close(db);
    fs::remove(other);
    fs::remove(other + "-wal");
    fs::remove(other + "-shm");
    return wal;
}

// A -wal left from an earlier moment of this very file: its frames hold
// older pages, which SQLite replays over the newer file.
void putBackAnOldWal(const std::string& path)
{
    auto run = [&path](const char* sql, bool keepWal) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        std::string wal = keepWal ? settingsfile::readBytes(path + "-wal") : "";
        sqlite3_close(db);
        return wal;
    };
    const std::string old = run("UPDATE settings SET value = 1 WHERE key = 'Cash'", true);
    run("UPDATE settings SET value = 2 WHERE key = 'Cash'", false);
    settingsfile::writeBytes(path + "-wal", old);
}

class DamagedSettings : public GameFixture, public testing::WithParamInterface<Damage> {
protected:
    std::string folder() const { return dataDir().string(); }
    std::string db() const { return settingsfile::databasePath(folder()); }
    int countLoggedPart(const std::string& part) const
    {
        int n = 0;
        for (const auto& line : logLines())
            n += line.find(part) != std::string::npos;
        return n;
    }

    // A player's file as the game leaves it: every kind of value, stored by
    // the game's own setters, and the store closed (the -wal folded in).
    void writeGoodFile()
    {
        store().close();
        for (const auto& e : fs::directory_iterator(folder()))
            fs::remove(e.path());
        ASSERT_TRUE(store().open(folder()));
        Conf* conf = Conf::getInstance();
        conf->cash = 4321;
        conf->setCash();
        conf->shopItems.at(3).count = 7;
        conf->cars.at(2).count = 1;
        conf->setShopItems();
        conf->tutorialWatched = true;
        conf->setTutorialWatched();
        conf->musicOn = false;
        conf->setMusicDefault();
        conf->achieved = {1, 3};
        conf->setAchievements();
        store().setIntegerForKey("HighScore", 1200);
        store().close();
        conf->reset();
        ASSERT_EQ(settingsfile::integrityCheck(folder()), "ok");
        // The check's read-only connection leaves an empty -wal and an index.
        if (fs::exists(db() + "-wal") && fs::file_size(db() + "-wal") == 0) {
            fs::remove(db() + "-wal");
            fs::remove(db() + "-shm");
        }
    }

    // The launcher's start: open the folder, then the game.
    void startGame()
    {
        store().open(folder());
        launch(800, 480);
        step(200);
    }
};

TEST_P(DamagedSettings, GameStartsTellsThePlayerOnceAndSavesTheNextValue)
{
    writeGoodFile();
    GetParam().apply(db());
    std::map<std::string, std::string> damagedFiles;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        if (fs::exists(db() + suffix))
            damagedFiles[suffix] = settingsfile::readBytes(db() + suffix);

    startGame();
    ASSERT_NE(runningLayer<MainScreen>(), nullptr) << "the game reached its main screen";
    Conf* conf = Conf::getInstance();
    const std::string moved = store().getMovedAsidePath();
    const bool recovered = store().getRecoveredValueCount() > 0;
    const Outcome expected = GetParam().outcome;

    if (!moved.empty()) {
        EXPECT_NE(expected, Outcome::Read) << "moved aside: " << moved;
        EXPECT_NE(expected, recovered ? Outcome::MovedAside : Outcome::Recovered) << "recovered: " << recovered;
        // Kept as it was, companions with it; the player hears of it once.
        // (SQLite may rebuild the -shm, an index of the -wal, before the damage shows.)
        for (const auto& [suffix, bytes] : damagedFiles) {
            EXPECT_TRUE(fs::exists(moved + suffix)) << moved << suffix;
            if (suffix != "-shm") {
                EXPECT_TRUE(settingsfile::readBytes(moved + suffix) == bytes) << "kept unchanged: " << moved << suffix;
            }
        }
        EXPECT_EQ(countLoggedPart(recovered ? kRepairedNotice : kLostNotice), 1);
        if (recovered) {
            // What could be read went into the fresh file (a flipped bit may
            // have changed a value; a damaged header changes none).
            std::string error;
            const auto rows = settingsfile::read(folder(), error);
            EXPECT_EQ(error, "");
            EXPECT_EQ(settingsfile::integrityCheck(folder()), "ok");
            if (rows.count("Cash") && rows.at("Cash").rfind("2:", 0) == 0) {
                EXPECT_EQ(settingsfile::intValue(conf->cash), rows.at("Cash"));
            }
            if (expected == Outcome::Recovered) {
                EXPECT_EQ(conf->cash, 4321);
                EXPECT_EQ(conf->shopItems.at(3).count, 7u);
                EXPECT_TRUE(conf->tutorialWatched);
            }
        } else {
            EXPECT_EQ(conf->cash, 0) << "defaults";
            EXPECT_FALSE(conf->tutorialWatched);
        }
        EXPECT_TRUE(store().isPersistent());
    } else {
        EXPECT_TRUE(expected == Outcome::Read || expected == Outcome::Either) << "the damage went unnoticed";
        EXPECT_EQ(countLoggedPart(kNotice), 0);
        // What the game read is what the file holds now.
        std::string error;
        const auto rows = settingsfile::read(folder(), error);
        EXPECT_EQ(error, "");
        auto held = [&](const char* key) { return rows.count(key) ? rows.at(key) : std::string("none"); };
        if (held("Cash").rfind("2:", 0) == 0) {
            EXPECT_EQ(settingsfile::intValue(conf->cash), held("Cash"));
        }
        EXPECT_EQ(conf->musicOn, held("SoundMusic") != "1:0");
    }
    EXPECT_LE(countLoggedPart("MessageBox:"), 1) << "one notice at most";
    std::printf(
        "[ %s ] %s\n", GetParam().name.c_str(),
        moved.empty() ? "read where it is"
        : recovered
            ? ("moved aside, " + std::to_string(store().getRecoveredValueCount()) + " values carried over").c_str()
            : "moved aside, defaults");

    // The next value the game stores is on disk, in a sound file.
    conf->setCoins(55);
    EXPECT_EQ(settingsfile::integrityCheck(folder()), "ok");
    std::string error;
    const auto rows = settingsfile::read(folder(), error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(rows.count("Cash") ? rows.at("Cash") : "", settingsfile::intValue(conf->cash));
}

std::vector<Damage> damages()
{
    std::vector<Damage> list{
        {"EmptyFile", [](const std::string& db) { truncateTo(db, 0); }, Outcome::Read},
        {"NotADatabase", [](const std::string& db) { settingsfile::writeBytes(db, "Cash=1000000\n"); },
         Outcome::MovedAside},
        {"TruncatedTo1", [](const std::string& db) { truncateTo(db, 1); }, Outcome::MovedAside},
        {"TruncatedTo16", [](const std::string& db) { truncateTo(db, 16); }, Outcome::MovedAside},
        {"TruncatedTo100", [](const std::string& db) { truncateTo(db, 100); }, Outcome::MovedAside},
        {"TruncatedTo1000", [](const std::string& db) { truncateTo(db, 1000); }, Outcome::MovedAside},
        {"TruncatedToOnePage", [](const std::string& db) { truncateTo(db, 4096); }, Outcome::MovedAside},
        {"TruncatedMidPage", [](const std::string& db) { truncateTo(db, 6000); }, Outcome::MovedAside},
        {"TruncatedByOneByte", [](const std::string& db) { truncateTo(db, fs::file_size(db) - 1); }, Outcome::Either},
        {"FlippedMagic", [](const std::string& db) { flip(db, 0); }, Outcome::MovedAside},
        {"FlippedPageSize", [](const std::string& db) { flip(db, 16, 0x01); }, Outcome::Either},
        {"FlippedWriteVersion", [](const std::string& db) { flip(db, 18); }, Outcome::Recovered},
        {"FlippedReadVersion", [](const std::string& db) { flip(db, 19); }, Outcome::Either},
        {"FlippedPayloadFraction", [](const std::string& db) { flip(db, 21); }, Outcome::Either},
        {"FlippedPageCount", [](const std::string& db) { flip(db, 31); }, Outcome::Either},
        {"FlippedSchemaFormat", [](const std::string& db) { flip(db, 44); }, Outcome::Either},
        {"FlippedTextEncoding", [](const std::string& db) { flip(db, 59, 0x03); }, Outcome::Either},
        {"FlippedApplicationId", [](const std::string& db) { flip(db, 71); }, Outcome::MovedAside},
        {"FlippedSchemaPageType", [](const std::string& db) { flip(db, 100); }, Outcome::MovedAside},
        {"FlippedTablePageType", [](const std::string& db) { flip(db, 4096); }, Outcome::MovedAside},
        {"FlippedLastByte", [](const std::string& db) { flip(db, fs::file_size(db) - 1); }, Outcome::Either},
        {"GarbageWal",
         [](const std::string& db) {
             std::string junk(8192, '\0');
             for (size_t i = 0; i < junk.size(); ++i)
                 junk[i] = static_cast<char>(i * 131 + 7);
             settingsfile::writeBytes(db + "-wal", junk);
         },
         Outcome::Read},
        {"WalOfAnotherDatabase",
         [](const std::string& db) {
             settingsfile::writeBytes(db + "-wal", walOfAnotherDatabase(fs::path(db).parent_path().string()));
         },
         Outcome::Recovered},
        {"OldWalOfThisFile", putBackAnOldWal, Outcome::Either},
        {"NotADatabaseWithEveryCompanion",
         [](const std::string& db) {
             settingsfile::writeBytes(db, "not a database");
             settingsfile::writeBytes(db + "-wal", "stale wal");
             settingsfile::writeBytes(db + "-shm", "stale shm");
             settingsfile::writeBytes(db + "-journal", "stale journal");
         },
         Outcome::MovedAside},
    };
    // Single flipped bits anywhere in the file, from a fixed seed (the long
    // run asks for more with DRAVELLO_FLIPS and another DRAVELLO_FLIP_SEED).
    const char* count = std::getenv("DRAVELLO_FLIPS");
    const char* seed = std::getenv("DRAVELLO_FLIP_SEED");
    std::mt19937 rng(seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 20260314u);
    const int flips = count && std::atoi(count) > 0 ? std::atoi(count) : 16;
    for (int i = 0; i < flips; ++i) {
        const size_t offset = std::uniform_int_distribution<size_t>(0, 8191)(rng);
        const unsigned char mask = static_cast<unsigned char>(1u << std::uniform_int_distribution<int>(0, 7)(rng));
        list.push_back({"Flip" + std::to_string(i) + "Bit" + std::to_string(mask) + "At" + std::to_string(offset),
                        [offset, mask](const std::string& db) { flip(db, offset % fs::file_size(db), mask); },
                        Outcome::Either});
    }
    return list;
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedSettings, testing::ValuesIn(damages()),
                         [](const testing::TestParamInfo<Damage>& info) { return info.param.name; });

} // namespace
