// Values edited into the settings file outside their range, or of the wrong
// type: the whole game starts on them, reads each as Conf says, and a tour of
// the shop, the daily reward and a whole run behaves sanely on top (nothing
// bought without the coins, a streak on the board, a run that ends and stores
// what it should).
#include "SettingsFile.h"
#include "tests/support/GameFixture.h"

#include "engine/store/SettingsStore.h"
#include "game/menus/MainScreen.h"
#include "game/state/Conf.h"

#include <sqlite3.h>

#include <functional>

using engine::SettingsStore;

namespace {

struct Edit {
    const char* name;
    const char* row; // "'Key', kind, value" as SQL
    std::function<void(const Conf&)> readAs;
};

void PrintTo(const Edit& e, std::ostream* os) { *os << e.name; }

class EditedValues : public GameFixture, public testing::WithParamInterface<Edit> {
protected:
    void edit(const std::string& row)
    {
        SettingsStore::getInstance().close();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(settingsfile::databasePath(dataDir().string()).c_str(), &db), SQLITE_OK);
        const std::string sql = "INSERT OR REPLACE INTO settings VALUES(" + row + ")";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
        SettingsStore::getInstance().open(dataDir().string());
    }
    long long stored(const std::string& key)
    {
        std::string error;
        auto rows = settingsfile::read(dataDir().string(), error);
        return rows.count(key) ? std::atoll(rows[key].c_str() + 2) : -1;
    }
};

TEST_P(EditedValues, GameStartsReadsThemSanelyAndPlays)
{
    edit("'TutorialWatched', 1, 1");
    edit(GetParam().row);
    launch(800, 480);
    step(200);
    ASSERT_NE(runningLayer<MainScreen>(), nullptr);
    Conf* conf = Conf::getInstance();
    GetParam().readAs(*conf);

    // The shop: a can of motor oil is bought only with the coins for it.
    const int32_t cash = conf->cash;
    const uint32_t oil = conf->shopItems.at(3).count;
    tap(736, 32);
    step(30);
    tap(544, 32);
    step(15);
    tap(100, 74);
    step(8);
    tap(560, 162);
    step(15);
    const bool affordable = cash >= static_cast<int32_t>(conf->shopItems.at(3).price) && oil < 999;
    EXPECT_EQ(conf->shopItems.at(3).count, affordable ? oil + 1 : oil);
    EXPECT_EQ(conf->cash, affordable ? cash - 1000 : cash);
    tap(80, 35);
    step(30);
    ASSERT_NE(runningLayer<MainScreen>(), nullptr);

    // The daily reward: today's is granted, the streak stays on the board.
    tap(608, 32);
    step(30);
    EXPECT_GE(conf->goodieNr, 1);
    EXPECT_LE(conf->goodieNr, 28);
    EXPECT_EQ(stored("GoodieNr"), conf->goodieNr);
    tap(560, 162);
    step(10);
    tap(80, 35);
    step(30);
    ASSERT_NE(runningLayer<MainScreen>(), nullptr);

    // A whole run: it ends, pays out and stores its results.
    const int32_t before = conf->cash;
    tap(400, 240);
    step(2400);
    tap(240, 162); // no revive
    step(120);
    EXPECT_GT(conf->highScore, 0) << "a run always sets some distance";
    EXPECT_EQ(stored("HighScore"), conf->highScore);
    EXPECT_GE(conf->cash, before);
    EXPECT_EQ(stored("Cash"), conf->cash);
    tap(80, 35);
    step(40);
    EXPECT_NE(runningLayer<MainScreen>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, EditedValues,
    testing::Values(
        Edit{"NegativeCoins", "'Cash', 2, -500", [](const Conf& c) { EXPECT_EQ(c.cash, -500); }},
        Edit{"CoinsNearTheIntegerLimit", "'Cash', 2, 2147483000", [](const Conf& c) { EXPECT_EQ(c.cash, 999999999); }},
        Edit{"CoinsBeyond32Bits", "'Cash', 2, 99999999999", [](const Conf& c) { EXPECT_EQ(c.cash, 0); }},
        Edit{"TextForCoins", "'Cash', 3, 'lots'", [](const Conf& c) { EXPECT_EQ(c.cash, 0); }},
        Edit{"TextInANumberRow", "'Cash', 2, 'lots'", [](const Conf& c) { EXPECT_EQ(c.cash, 0); }},
        Edit{"CarIndex99", "'PlayerCar', 2, 99",
             [](const Conf& c) {
                 EXPECT_EQ(c.playerCar, 0);
                 EXPECT_EQ(c.playerPicture, "carPlayer.png");
             }},
        Edit{"NegativeWorld", "'WorldIt', 2, -1",
             [](const Conf& c) {
                 EXPECT_EQ(c.world, 0);
                 EXPECT_EQ(c.streetPicture, "world0/bg_street1.png");
             }},
        Edit{"TrafficSet5", "'CarSet', 2, 5", [](const Conf& c) { EXPECT_EQ(c.carSet, 0); }},
        Edit{"LivesAboveMax", "'ShopItem1count', 2, 50", [](const Conf& c) { EXPECT_EQ(c.shopItems.at(0).count, 7u); }},
        Edit{"OilAboveMax", "'ShopItem4count', 2, 100000",
             [](const Conf& c) { EXPECT_EQ(c.shopItems.at(3).count, 999u); }},
        Edit{"NegativeCount", "'ShopItem2count', 2, -3", [](const Conf& c) { EXPECT_EQ(c.shopItems.at(1).count, 0u); }},
        Edit{"CarCountAboveMax", "'Car2', 2, 4", [](const Conf& c) { EXPECT_EQ(c.cars.at(2).count, 1u); }},
        Edit{"NegativePrice", "'ShopItem1Price', 2, -3000",
             [](const Conf& c) { EXPECT_EQ(c.shopItems.at(0).price, 3000u); }},
        Edit{"NegativeHighScore", "'HighScore', 2, -100", [](const Conf& c) { EXPECT_EQ(c.highScore, 0); }},
        Edit{"NumberForABoolean", "'SoundMusic', 2, 5", [](const Conf& c) { EXPECT_TRUE(c.musicOn); }},
        Edit{"StreakOutOfRange", "'GoodieNr', 2, 500", [](const Conf& c) { EXPECT_EQ(c.goodieNr, 500); }},
        Edit{"GarbledAchievements", "'Achievements', 3, 'x;;7;99'",
             [](const Conf& c) {
                 EXPECT_EQ(c.achieved, (std::set<uint32_t>{0, 7, 99}));
             }}),
    [](const testing::TestParamInfo<Edit>& info) { return std::string(info.param.name); });

} // namespace
