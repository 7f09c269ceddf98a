// The stored values as the game reads them. The input describes a settings
// database as an edited or damaged file may hold it, one row a line:
//
//   <key> <kind> <type> <value>      type: i integer, t text, r real, b blob (hex), n null
//   appid <n>                        the file's application id
//   shape <n>                        one of a few table layouts, 0 being the game's own
//
// The database is written with SQLite directly, then opened by the store and
// loaded by Conf::getDefaults. Whatever it held, the game must come up with
// values it can use, load the same values twice, and every setter must store
// what memory holds so that a restart gives the same state again.
#include "StoredState.h"

#include "engine/base/Log.h"
#include "engine/store/SettingsStore.h"
#include "game/state/Conf.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Row {
    std::string key;
    long long kind = 0;
    char type = 'n';
    std::string value;
};

struct Database {
    long long appId = 0x44524156; // the store's own
    int shape = 0;
    std::vector<Row> rows;
};

// Table layouts: the game's, and others a foreign or older file might have.
const char* const kShapes[] = {
    "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID",
    "CREATE TABLE settings(key TEXT, kind INTEGER, value)",
    "CREATE TABLE settings(key TEXT PRIMARY KEY, value)",
    "CREATE TABLE settings(key TEXT, kind INTEGER, value, extra)",
    "CREATE TABLE other(key TEXT, kind INTEGER, value)",
};
constexpr int kShapeCount = sizeof kShapes / sizeof kShapes[0];
constexpr size_t kMaxRows = 64;

std::string_view nextField(std::string_view& line)
{
    size_t space = line.find(' ');
    std::string_view field = line.substr(0, space);
    line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    return field;
}

long long toNumber(std::string_view s)
{
    std::string copy(s);
    return std::strtoll(copy.c_str(), nullptr, 10);
}

std::vector<unsigned char> fromHex(std::string_view s)
{
    std::vector<unsigned char> out;
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        out.push_back(static_cast<unsigned char>((digit(s[i]) & 15) << 4 | (digit(s[i + 1]) & 15)));
    return out;
}

Database parse(std::string_view text)
{
    Database db;
    while (!text.empty() && db.rows.size() < kMaxRows) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        std::string_view first = nextField(line);
        if (first == "appid") {
            db.appId = toNumber(line);
            continue;
        }
        if (first == "shape") {
            long long n = toNumber(line);
            db.shape = static_cast<int>(((n % kShapeCount) + kShapeCount) % kShapeCount);
            continue;
        }
        if (first.empty())
            continue;
        Row row;
        row.key = std::string(first);
        row.kind = toNumber(nextField(line));
        std::string_view type = nextField(line);
        row.type = type.empty() ? 'n' : type[0];
        row.value = std::string(line);
        db.rows.push_back(std::move(row));
    }
    return db;
}

void writeDatabase(const std::string& path, const Database& db)
{
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        fail("cannot create the test database " + path);
    std::string setup = "PRAGMA journal_mode=DELETE; BEGIN; " + std::string(kShapes[db.shape]) +
                        "; PRAGMA application_id=" + std::to_string(db.appId) + "; PRAGMA user_version=1;";
    sqlite3_exec(h, setup.c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    const char* insert = db.shape == 2   ? "INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?3)"
                         : db.shape == 4 ? "INSERT INTO other(key, kind, value) VALUES(?1, ?2, ?3)"
                                         : "INSERT OR REPLACE INTO settings(key, kind, value) VALUES(?1, ?2, ?3)";
    if (sqlite3_prepare_v2(h, insert, -1, &st, nullptr) == SQLITE_OK) {
        for (const Row& row : db.rows) {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            sqlite3_bind_text(st, 1, row.key.data(), static_cast<int>(row.key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, row.kind);
            switch (row.type) {
            case 'i': sqlite3_bind_int64(st, 3, toNumber(row.value)); break;
            case 't':
                sqlite3_bind_text(st, 3, row.value.data(), static_cast<int>(row.value.size()), SQLITE_TRANSIENT);
                break;
            case 'r': sqlite3_bind_double(st, 3, std::strtod(row.value.c_str(), nullptr)); break;
            case 'b': {
                std::vector<unsigned char> blob = fromHex(row.value);
                sqlite3_bind_blob(st, 3, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
                break;
            }
            default: sqlite3_bind_null(st, 3); break;
            }
            sqlite3_step(st);
        }
        sqlite3_finalize(st);
    }
    sqlite3_exec(h, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close_v2(h);
}

// Values the run and the menus index with, or rely on, whatever the file held.
void checkUsable(const Conf& c)
{
    if (c.playerCar < 0 || c.playerCar >= static_cast<int32_t>(c.cars.size()))
        fail("playerCar " + std::to_string(c.playerCar) + " is not a car");
    if (c.world < 0 || c.world >= static_cast<int32_t>(c.worlds.size()))
        fail("world " + std::to_string(c.world) + " is not a world");
    if (c.carSet < 0 || c.carSet >= Conf::kTrafficSets)
        fail("carSet " + std::to_string(c.carSet) + " is not a traffic set");
    for (const auto* list : {&c.cars, &c.shopItems, &c.worlds, &c.freeCoins})
        for (const ShopItem& row : *list)
            if (row.count > row.maxCount)
                fail(row.name + ": count " + std::to_string(row.count) + " above its most " +
                     std::to_string(row.maxCount));
    if (c.cars.at(0).count != 1 || c.worlds.at(0).count != 1)
        fail("the first car and world are no longer owned");
    if (c.playerPicture != c.cars.at(static_cast<size_t>(c.playerCar)).picture)
        fail("playerPicture " + c.playerPicture + " is not the chosen car's");
    if (c.streetPicture != "world" + std::to_string(c.world) + "/bg_street1.png")
        fail("streetPicture " + c.streetPicture + " is not the chosen world's");
    auto& store = engine::SettingsStore::getInstance();
    if (store.getIntegerForKey("PlayerCar", -1) != c.playerCar || store.getIntegerForKey("WorldIt", -1) != c.world)
        fail("the selection in the store differs from memory after loading");
}

// Every setter the game has for these values, as the scenes call them.
void storeEverything(Conf& c)
{
    c.setCash();
    c.setShopItems();
    c.setAchievements();
    c.setEffectDefault();
    c.setMusicDefault();
    c.setTutorialWatched();
    c.setCarSet();
    c.setPlayer();
    c.setWorld();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        engine::setLogQuiet(true);
        return fuzzStoreFolder("stored-values");
    }();
    auto& store = engine::SettingsStore::getInstance();
    store.close();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    writeDatabase(folder + "/" + engine::SettingsStore::kFileName,
                  parse(std::string_view(reinterpret_cast<const char*>(data), size)));

    if (!store.open(folder))
        fail("the store did not come up persistent over a damaged file");
    const StoredState loaded = loadFromStore();
    checkUsable(*Conf::getInstance());

    const StoredState again = loadFromStore();
    if (again != loaded)
        fail("a second load differs:\n" + describeDifference(loaded, again));

    storeEverything(*Conf::getInstance());
    store.close();
    if (!store.open(folder))
        fail("the store did not open what it wrote");
    const StoredState restarted = loadFromStore();
    if (restarted != loaded)
        fail("stored and loaded again, the state differs:\n" + describeDifference(loaded, restarted));
    store.close();
    return 0;
}
