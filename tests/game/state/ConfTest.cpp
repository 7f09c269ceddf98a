/*
 * Checks the saved state kept in Conf: what a load from the settings database yields, what the
 * setters, purchases and offers write back, and what the random and screen helpers compute. Tests
 * change the single Conf object directly, call one of its methods, then look at the object and at
 * the database. The stored-value helpers reopen the database before reading, and relaunch() also
 * resets Conf and loads again, so a value left only in memory does not survive it. Expected random
 * values depend on reset() putting the generators back to their start, which makes the order of
 * draws matter within a test.
 */
#include "game/state/Random.h"
#include "tests/support/StateFixture.h"

#include <set>
#include <stdexcept>

namespace {

using ConfStoreTest = StateTest;

// With an empty database the load must keep the values that reset() put into Conf. The sentinel
// -99999 at the end tells a key that was not written apart from a stored 0.
TEST_F(ConfStoreTest, FreshInstallationLoadsTheDefaults)
{
    // SetUp resets Conf without loading it, so the load is called here by hand. Without it the
    // checks would see only the reset values, and WorldIt and PlayerCar would not be on disk.
    EXPECT_TRUE(conf().getDefaults());

    Conf& c = conf();
    EXPECT_EQ(c.cash, 0);
    EXPECT_EQ(c.highScore, 0);
    EXPECT_TRUE(c.effectsOn);
    EXPECT_TRUE(c.musicOn);
    EXPECT_FALSE(c.tutorialWatched);
    EXPECT_EQ(c.shopItems.at(0).count, 3u);
    EXPECT_EQ(c.shopItems.at(3).count, 2u);
    EXPECT_EQ(c.shopItems.at(0).price, 3000u);
    EXPECT_TRUE(c.checkPlayerCar(0));
    EXPECT_TRUE(c.checkWorld(0));
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(c.checkPlayerCar(i)) << i;
    for (int i = 1; i < 3; ++i)
        EXPECT_FALSE(c.checkWorld(i)) << i;
    EXPECT_TRUE(c.achieved.empty());
    EXPECT_EQ(c.playerPicture, "carPlayer.png");
    EXPECT_EQ(c.streetPicture, "world0/bg_street1.png");

    // Loading writes back only the selection; everything else stays unwritten.
    EXPECT_EQ(storedInt("WorldIt"), 0);
    EXPECT_EQ(storedInt("PlayerCar"), 0);
    EXPECT_EQ(storedInt("Cash"), -99999);
    EXPECT_EQ(storedInt("HighScore"), -99999);
    EXPECT_EQ(storedText("Achievements"), "<missing>");
}

// A row's id must equal its index. Selections are used as indices into these lists (playerCar 3
// takes the picture of cars[3]), so a new row put in the middle would change what stored numbers
// mean.
TEST_F(ConfStoreTest, CatalogsHaveTheirRowsInOrder)
{
    const Conf& c = conf();
    const std::vector<ShopItem>* lists[] = {&c.cars, &c.shopItems, &c.worlds, &c.freeCoins};
    const size_t sizes[] = {4, 4, 3, 3};
    for (int l = 0; l < 4; ++l) {
        // ASSERT rather than EXPECT: a shorter list ends the test here, before the loop below
        // reads past its end.
        ASSERT_EQ(lists[l]->size(), sizes[l]);
        for (size_t i = 0; i < sizes[l]; ++i)
            EXPECT_EQ((*lists[l])[i].id, static_cast<int32_t>(i)) << "list " << l;
    }
    EXPECT_EQ(c.cars[0].count, 1u);
    EXPECT_EQ(c.cars[0].price, 0u);
    EXPECT_EQ(c.worlds[0].count, 1u);
    EXPECT_EQ(c.worlds[0].price, 0u);
    EXPECT_EQ(c.cars[3].picture, "carPlayerSport.png");
    EXPECT_EQ(c.cars[3].price, 10000u);
    EXPECT_EQ(c.shopItems[3].maxCount, 999u);
    EXPECT_EQ(c.worlds[2].shopPicture, "world2/shop_world.png");
    EXPECT_EQ(c.worlds[2].price, 30000u);
    // A world has a shop picture but no picture of its own. The names of its layers are built from
    // the world number in setWorld().
    for (const ShopItem& w : c.worlds)
        EXPECT_TRUE(w.picture.empty());
    EXPECT_EQ(c.freeCoins[2].name, "Rate Dravello to get 500 Coins");
}

// Covers four kinds of state: a plain number, a count in a catalog row, the achievement set and
// the speed. Nothing is loaded afterwards, so the values seen come from reset() itself.
TEST_F(ConfStoreTest, ResetUndoesChangesInMemory)
{
    conf().cash = 1234;
    conf().cars[2].count = 1;
    conf().achieved.insert(4);
    conf().bgspeed = 300;
    conf().reset();
    EXPECT_EQ(conf().cash, 0);
    EXPECT_EQ(conf().cars[2].count, 0u);
    EXPECT_TRUE(conf().achieved.empty());
    EXPECT_EQ(conf().bgspeed, 8u);
    // reset() has to replace the rows, not append to them; a second fill on top of the first would
    // give 8 cars.
    EXPECT_EQ(conf().cars.size(), 4u);
}

// A stored achievement text and the numbers it must load as. A set is enough, since neither order
// nor repeats matter.
struct AchievementTextCase {
    const char* stored;
    std::set<uint32_t> loaded;
};

class AchievementTextLoad : public StateTest, public ::testing::WithParamInterface<AchievementTextCase> {};

// The text is a list split at semicolons. One at the end adds no number, and a last number without
// one still counts, so "12;7" gives 7 and 12. An empty piece between two semicolons reads as 0, as
// does a piece that is not a number: "5;;7;" gives 0, 5 and 7. An empty text gives no numbers.
TEST_P(AchievementTextLoad, LoadsTheNumbersOfTheStoredText)
{
    store().setStringForKey("Achievements", GetParam().stored);
    relaunch();
    EXPECT_EQ(conf().achieved, GetParam().loaded);
    // The bare line is expected for an empty list too; the lines with a number come on top of it.
    EXPECT_TRUE(logged("Conf: getDef ach"));
    for (uint32_t n : GetParam().loaded)
        EXPECT_TRUE(logged("Conf: getDef ach " + std::to_string(n))) << n;
}

INSTANTIATE_TEST_SUITE_P(Texts, AchievementTextLoad,
                         ::testing::Values(AchievementTextCase{"0;3;12;", {0, 3, 12}}, AchievementTextCase{"", {}},
                                           AchievementTextCase{"5;;7;", {0, 5, 7}},
                                           AchievementTextCase{"12;7", {7, 12}}, AchievementTextCase{"x;", {0}}));

// The argument is a difference and not a new total: 1000 + (-250) = 750. The 1000 was set only in
// memory, so 750 on disk shows that the sum is what gets written.
TEST_F(ConfStoreTest, SetCoinsAddsANegativeDelta)
{
    conf().cash = 1000;
    conf().setCoins(-250);
    EXPECT_EQ(conf().cash, 750);
    EXPECT_EQ(storedInt("Cash"), 750);
}

// Every move of money is one commit of the store that holds the coins and
// what they bought, or none when nothing was bought.
struct MoneyCase {
    const char* name;
    int32_t cash;
    // A plain function pointer, so the table can hold a named function or a lambda without
    // captures, but not one that captures.
    bool (*move)(Conf& c);
    bool moved;
    int32_t cashAfter;
    const char* key; // the goods' key on disk afterwards
    // Compared only when the move succeeds. A refused move must leave the key unwritten, whatever
    // number stands here.
    int keyAfter;
};

// GoogleTest finds PrintTo by the type of its argument, so it has to stay in the namespace of the
// struct. A failure then shows the case's name.
void PrintTo(const MoneyCase& m, std::ostream* os) { *os << m.name; }

class MoneyMove : public StateTest, public ::testing::WithParamInterface<MoneyCase> {};

// The starting cash is put only into memory. After a refused move the database therefore holds no
// Cash, and the relaunch gives 0 although memory still had the old amount just before.
TEST_P(MoneyMove, StoresCoinsAndGoodsInOneCommit)
{
    const MoneyCase& m = GetParam();
    conf().cash = m.cash;
    int commits = 0;
    store().setCommitHook([&commits] { ++commits; });
    const bool moved = m.move(conf());
    // The hook is taken off before anything else touches the store. The count then covers the move
    // alone, and the store does not keep a reference to the local counter.
    store().setCommitHook({});
    EXPECT_EQ(moved, m.moved);
    EXPECT_EQ(commits, m.moved ? 1 : 0);
    EXPECT_EQ(conf().cash, m.cashAfter);
    relaunch();
    EXPECT_EQ(conf().cash, m.moved ? m.cashAfter : 0) << "on disk";
    EXPECT_EQ(storedInt(m.key), m.moved ? m.keyAfter : -99999);
}

// Exceed demands more coins than the price, and 1500 is what the price rises by after the
// purchase. With 3001 coins one life is bought, 1 coin is left and the next life costs 3000 + 1500
// = 4500.
bool buyLifeInRun(Conf& c) { return c.buyRow(c.shopItems[0], Conf::Afford::Exceed, 1500); }
bool buyCarInShop(Conf& c)
{
    // Reach accepts coins equal to the price, and 0 leaves the price as it is. The callback
    // changes the selection inside the purchase, so coins, car and selection reach the disk in the
    // same commit.
    return c.buyRow(c.cars[2], Conf::Afford::Reach, 0, Conf::kSelection, [&c] { c.playerCar = 2; });
}
bool claimFacebook(Conf& c) { return c.claimOffer(c.freeCoins[0]); }

// The amounts sit on both sides of each limit: 3001 and 3000 for the in-run rule, 8000 and 7999
// for the shop rule. The case with -5 coins matters because prices are unsigned: a direct
// comparison could turn -5 into a huge number and let the purchase through.
INSTANTIATE_TEST_SUITE_P(
    Moves, MoneyMove,
    ::testing::Values(
        // "+1 Life" costs 3000 at first; the in-run shop wants more than that.
        MoneyCase{"InRunShopBuysAboveThePrice", 3001, buyLifeInRun, true, 1, "ShopItem1Price", 4500},
        MoneyCase{"InRunShopRefusesTheExactPrice", 3000, buyLifeInRun, false, 3000, "ShopItem1count", 0},
        MoneyCase{"ShopBuysAtTheExactPriceAndSelects", 8000, buyCarInShop, true, 0, "PlayerCar", 2},
        MoneyCase{"ShopRefusesOneCoinShort", 7999, buyCarInShop, false, 7999, "Car2", 0},
        MoneyCase{"ShopRefusesWithCoinsBelowZero", -5, buyCarInShop, false, -5, "Car2", 0},
        MoneyCase{"OfferPays", 10, claimFacebook, true, 510, "FreeCoin0", 1},
        MoneyCase{"RewardStopsAtTheMostCoins", Conf::kMaxCash - 10,
                  [](Conf& c) {
                      // Only 10 of the 2000 coins fit below kMaxCash, so the sum stops there. The
                      // streak number set in the callback must still be stored in that commit.
                      c.moveMoney(2000, Conf::kStreak, [&c] { c.goodieNr = 3; });
                      // moveMoney() is not asked for a result here; the constant tells the test
                      // that a move took place.
                      return true;
                  },
                  true, Conf::kMaxCash, "GoodieNr", 3}),
    [](const ::testing::TestParamInfo<MoneyCase>& info) { return std::string(info.param.name); });

// The claim is remembered in the offer's row and on disk. A second claim is refused in the same
// launch and again after the restart, so the total stays at 500.
TEST_F(ConfStoreTest, AnOfferPaysOnlyOnce)
{
    ASSERT_TRUE(conf().claimOffer(conf().freeCoins[1]));
    EXPECT_FALSE(conf().claimOffer(conf().freeCoins[1]));
    EXPECT_EQ(conf().cash, 500);
    relaunch();
    EXPECT_EQ(conf().cash, 500);
    EXPECT_FALSE(conf().claimOffer(conf().freeCoins[1])) << "claimed before the restart";
}

// One minute before midnight at the end of a year, day, month and day count would all change if
// the date were rounded up or moved by a time zone. The month is stored as 1 to 12, and goodieNr
// is stored as it was set beforehand.
TEST_F(ConfStoreTest, SetGoodiesOnNewYearsEveStoresDayAndMonth)
{
    GameClock::setFixed({2024, 12, 31, 23, 59, 0});
    conf().goodieNr = 5;
    conf().setGoodies();
    EXPECT_EQ(conf().goodieDate, 31);
    EXPECT_EQ(conf().goodieMonth, 12);
    EXPECT_TRUE(logged("Conf NR 5, Date 31 12"));
    EXPECT_EQ(storedInt("GoodieNr"), 5);
    EXPECT_EQ(storedInt("GoodieDate"), 31);
    EXPECT_EQ(storedInt("GoodieMonth"), 12);
    // 1 January 2024 is day 19723, and 31 December lies 365 days later in that leap year: 19723 +
    // 365 = 20088.
    EXPECT_EQ(storedInt("GoodieDay"), 20088) << "days from 1 January 1970";
}

// The values are changed in memory, written by their setters and read back after a relaunch that
// resets Conf first. A setter that misses its key shows up as the initial value. The reference c
// stays usable because reset() refills the same object.
TEST_F(ConfStoreTest, EverySetterReachesItsKey)
{
    Conf& c = conf();
    c.effectsOn = false;
    c.setEffectDefault();
    c.musicOn = false;
    c.setMusicDefault();
    c.tutorialWatched = true;
    c.setTutorialWatched();
    c.shopItems[0].count = 5;
    c.shopItems[0].price = 4500;
    c.shopItems[1].count = 2;
    c.shopItems[1].price = 6000;
    c.shopItems[2].count = 1;
    c.shopItems[2].price = 7500;
    c.shopItems[3].count = 9;
    c.cars[1].count = 1;
    c.cars[3].count = 1;
    c.worlds[2].count = 1;
    c.freeCoins[0].count = 1;
    c.freeCoins[1].count = 1;
    c.freeCoins[2].count = 1;
    c.setShopItems();
    // 0 is also what a fresh Conf holds, so the loaded value could not show whether setCarSet()
    // ran. The check of the CarSet key at the end does.
    c.carSet = 0;
    c.setCarSet();

    relaunch();
    EXPECT_FALSE(c.effectsOn);
    EXPECT_FALSE(c.musicOn);
    EXPECT_TRUE(c.tutorialWatched);
    EXPECT_EQ(c.shopItems[0].count, 5u);
    EXPECT_EQ(c.shopItems[0].price, 4500u);
    EXPECT_EQ(c.shopItems[1].count, 2u);
    EXPECT_EQ(c.shopItems[1].price, 6000u);
    EXPECT_EQ(c.shopItems[2].count, 1u);
    EXPECT_EQ(c.shopItems[2].price, 7500u);
    EXPECT_EQ(c.shopItems[3].count, 9u);
    EXPECT_EQ(c.shopItems[3].price, 1000u); // the can's price is never stored
    EXPECT_EQ(c.cars[1].count, 1u);
    EXPECT_EQ(c.cars[2].count, 0u);
    EXPECT_EQ(c.cars[3].count, 1u);
    EXPECT_EQ(c.worlds[1].count, 0u);
    EXPECT_EQ(c.worlds[2].count, 1u);
    EXPECT_EQ(c.freeCoins[0].count, 1u);
    EXPECT_EQ(c.freeCoins[1].count, 1u);
    EXPECT_EQ(c.freeCoins[2].count, 1u);
    EXPECT_EQ(storedInt("FreeCoin2"), 1);
    EXPECT_EQ(storedInt("CarSet"), 0);
}

// The can is row 3, but its key is ShopItem4count, since these keys count from 1. The life count
// is changed in memory as well, to show that setRevive() leaves other rows unwritten.
TEST_F(ConfStoreTest, SetReviveStoresOnlyTheCans)
{
    conf().shopItems[3].count = 1;
    conf().shopItems[0].count = 6;
    conf().setRevive();
    EXPECT_EQ(storedInt("ShopItem4count"), 1);
    EXPECT_EQ(storedInt("ShopItem1count"), -99999);
}

// Values a damaged or hand-edited database may hold, and what they load as.
struct DamagedCase {
    const char* key;
    int stored;
    const char* logPart;               // what the warning names
    // Exactly one of the two member pointers is set in a case. The test reads the scalar when it
    // is not null and otherwise dereferences the list, so a case with neither would crash.
    int Conf::*scalar;                 // either a scalar member...
    std::vector<ShopItem> Conf::*list; // ...or a row's count or price
    size_t row;
    // Picks the price of the row instead of its count; it has no effect for a scalar.
    bool price;
    int expected;
};

void PrintTo(const DamagedCase& d, std::ostream* os) { *os << d.key << "=" << d.stored; }
void PrintTo(const AchievementTextCase& c, std::ostream* os) { *os << '"' << c.stored << '"'; }

class DamagedStore : public StateTest, public ::testing::WithParamInterface<DamagedCase> {};

// Does the steps of relaunch() one by one, so that the log can be cleared just before the load and
// its result checked. The warning names key and stored number, such as "Conf: ShopItem1count 8 is
// above its most".
TEST_P(DamagedStore, LoadsASafeValueAndSaysSo)
{
    const DamagedCase& d = GetParam();
    store().setIntegerForKey(d.key, d.stored);
    reopenStore();
    conf().reset();
    m_log.clear();
    EXPECT_TRUE(conf().getDefaults());

    int actual;
    if (d.scalar)
        actual = conf().*d.scalar;
    else {
        const ShopItem& item = (conf().*d.list).at(d.row);
        actual = static_cast<int>(d.price ? item.price : item.count);
    }
    EXPECT_EQ(actual, d.expected);
    EXPECT_TRUE(loggedContaining(std::string("Conf: ") + d.key + " " + std::to_string(d.stored) + " " + d.logPart))
        << d.key;
}

// The replacement depends on the damage. A selection outside its list becomes 0. A count below 0
// goes back to the row's initial count, so -1 lives become 3. A count above the most is cut to it:
// 8 becomes 7 and 100000 becomes 999. A negative price becomes the initial price. Shop item keys
// count from 1, car, world and offer keys from 0.
INSTANTIATE_TEST_SUITE_P(
    Values, DamagedStore,
    ::testing::Values(DamagedCase{"PlayerCar", 4, "is outside", &Conf::playerCar, nullptr, 0, false, 0},
                      DamagedCase{"PlayerCar", -1, "is outside", &Conf::playerCar, nullptr, 0, false, 0},
                      DamagedCase{"WorldIt", 3, "is outside", &Conf::world, nullptr, 0, false, 0},
                      DamagedCase{"CarSet", 1, "is outside", &Conf::carSet, nullptr, 0, false, 0},
                      DamagedCase{"ShopItem1count", -1, "is below 0", nullptr, &Conf::shopItems, 0, false, 3},
                      DamagedCase{"ShopItem4count", -5, "is below 0", nullptr, &Conf::shopItems, 3, false, 2},
                      DamagedCase{"ShopItem1count", 8, "is above its most", nullptr, &Conf::shopItems, 0, false, 7},
                      DamagedCase{"ShopItem4count", 100000, "is above its most", nullptr, &Conf::shopItems, 3, false,
                                  999},
                      DamagedCase{"Car2", 2, "is above its most", nullptr, &Conf::cars, 2, false, 1},
                      DamagedCase{"World1", -3, "is below 0", nullptr, &Conf::worlds, 1, false, 0},
                      DamagedCase{"FreeCoin2", 7, "is above its most", nullptr, &Conf::freeCoins, 2, false, 1},
                      DamagedCase{"ShopItem2Price", -1500, "is negative", nullptr, &Conf::shopItems, 1, true, 3000}));

// The repair has to come before the pictures are chosen: setPlayer() throws for a car that is not
// in the list. The load stores the selection again, so the next launch finds 0 and not 9 or 40.
TEST_F(ConfStoreTest, DamagedSelectionStillGivesPicturesAndIsStoredRepaired)
{
    store().setIntegerForKey("PlayerCar", 9);
    store().setIntegerForKey("WorldIt", 40);
    relaunch();
    EXPECT_EQ(conf().playerPicture, "carPlayer.png");
    EXPECT_EQ(conf().cityPicture, "world0/bg_city.png");
    EXPECT_EQ(storedInt("PlayerCar"), 0);
    EXPECT_EQ(storedInt("WorldIt"), 0);
}

// The values lie on the edges of their ranges: the last car, the last world, the most cans and no
// lives. A stored count of 0 must stay 0 and not be taken for a missing key, which would give 3.
TEST_F(ConfStoreTest, ValidStoredValuesLoadWithoutWarnings)
{
    store().setIntegerForKey("PlayerCar", 3);
    store().setIntegerForKey("WorldIt", 2);
    store().setIntegerForKey("ShopItem4count", 999);
    store().setIntegerForKey("ShopItem1count", 0);
    store().setIntegerForKey("Cash", -40); // cash itself loads as stored
    relaunch();
    EXPECT_EQ(conf().playerCar, 3);
    EXPECT_EQ(conf().world, 2);
    EXPECT_EQ(conf().shopItems[3].count, 999u);
    EXPECT_EQ(conf().shopItems[0].count, 0u);
    EXPECT_EQ(conf().cash, -40);
    EXPECT_FALSE(loggedContaining("is outside"));
    EXPECT_FALSE(loggedContaining("is below 0"));
    EXPECT_FALSE(loggedContaining("is above"));
}

// Only the last offer is marked. Checking its neighbour as well catches a key that is written for
// one row and read into another.
TEST_F(ConfStoreTest, RatingOfferSurvivesARestart)
{
    conf().freeCoins[2].count = 1;
    conf().setShopItems();
    relaunch();
    EXPECT_EQ(conf().freeCoins[2].count, 1u);
    EXPECT_EQ(conf().freeCoins[1].count, 0u);
}

TEST_F(ConfStoreTest, TimeHelpersReadThePinnedCalendar)
{
    // The year is counted from 1900, so 2024 reads as 124, while the month is counted from 1 and
    // March reads as 3.
    GameClock::setFixed({2024, 3, 9, 17, 45, 30});
    EXPECT_EQ(Conf::now_year(), 124);
    EXPECT_EQ(Conf::now_month(), 3);
    EXPECT_EQ(Conf::now_day(), 9);
    EXPECT_EQ(Conf::now_hour(), 17);
    const double t0 = Conf::now_ms();
    GameClock::advanceMs(250);
    EXPECT_DOUBLE_EQ(Conf::now_ms() - t0, 250);
    // 6 h 14 min 30 s later it is the next day.
    GameClock::advanceMs((6 * 3600 + 14 * 60 + 30) * 1000.0);
    // 17:45:30 plus 6:14:30 is exactly 24:00:00, and the 250 ms added before put the clock a
    // quarter second into 10 March.
    EXPECT_EQ(Conf::now_day(), 10);
    EXPECT_EQ(Conf::now_hour(), 0);
}

TEST_F(ConfStoreTest, SystemCalendarYearIsCountedFrom1900)
{
    GameClock::useSystem();
    const time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(Conf::now_year(), local.tm_year);
    EXPECT_EQ(Conf::now_year() + 1900, local.tm_year + 1900);
    const double a = Conf::now_ms();
    const double b = Conf::now_ms();
    // Two reads right after one another may be equal, so the check does not ask for a strict
    // increase.
    EXPECT_GE(b, a);
}

// --- random ------------------------------------------------------------------

using ConfRandomTest = StateTest;

TEST_F(ConfRandomTest, EqualBoundsAlwaysGiveThatValue)
{
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(Conf::randomValueBetween(3, 3), 3u);
}

// An upper bound below the lower one is logged and answered with the lower bound. The generator
// must not move, or the draws that follow in a launch would shift; the 75 at the end shows it has
// not.
TEST_F(ConfRandomTest, EmptyRangeGivesItsLowerBoundWithoutDrawing)
{
    EXPECT_EQ(Conf::randomValueBetween(5, 4), 5u);
    EXPECT_EQ(Conf::randomValueBetween(9, 2), 9u);
    EXPECT_TRUE(loggedContaining("randomValueBetween(5, 4) is an empty range"));
    EXPECT_EQ(Conf::randomValueBetween(0, 99), 75u); // still the first draw
}

// Both bounds can be drawn, so 59 to 63 has five values. The generator starts from a fixed state,
// so the 400 draws are the same at each run and the check of all five cannot fail by chance.
TEST_F(ConfRandomTest, DrawsStayWithinTheirRange)
{
    std::set<uint32_t> seen;
    for (int i = 0; i < 400; ++i) {
        const uint32_t v = Conf::randomValueBetween(59, 63);
        ASSERT_GE(v, 59u);
        ASSERT_LE(v, 63u);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 5u);
}

// A draw from 0 to 99 is the raw number modulo 100: 1588437975 gives 75, 2268752316 gives 16 and
// 3071397075 gives 75. The local generator does not advance the one used by Conf.
TEST_F(ConfRandomTest, XorshiftStartsWithMarsagliasSequence)
{
    XorShift96 x;
    EXPECT_EQ(x.next(), 1588437975u);
    EXPECT_EQ(x.next(), 2268752316u);
    EXPECT_EQ(x.next(), 3071397075u);
    // The game's own generator is the same one, from the same start.
    const uint32_t expected[] = {75, 16, 75, 4, 40, 91, 56, 34};
    for (uint32_t e : expected)
        EXPECT_EQ(Conf::randomValueBetween(0, 99), e);
}

TEST_F(ConfRandomTest, ShufflesStartFromTheMinimalStandardSequence)
{
    // Works on a copy so that the shuffles below still start from the first number. From seed 1
    // that is 48271, then 48271 * 48271 modulo 2147483647 = 182605794.
    std::minstd_rand copy = conf().rng;
    EXPECT_EQ(copy(), 48271u);
    EXPECT_EQ(copy(), 182605794u);

    std::vector<int32_t> numbers{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The expected orders depend on the number of draws each shuffle takes. The names go on where
    // the numbers stopped, so swapping the two calls would change both results.
    conf().randomIdx(numbers);
    EXPECT_EQ(numbers, (std::vector<int32_t>{0, 1, 6, 9, 3, 5, 8, 2, 7, 4}));
    std::vector<std::string> names{"a", "b", "c", "d"};
    conf().randomIdx(names);
    EXPECT_EQ(names, (std::vector<std::string>{"c", "b", "d", "a"}));
}

// record() uses both generators: 20 numbers from the xorshift one, then two shuffles with rng.
// Repeating it must differ, and reset() must bring both generators back to their start.
TEST_F(ConfRandomTest, EveryLaunchDrawsTheSameSequence)
{
    auto record = [this] {
        std::vector<uint32_t> out;
        for (int i = 0; i < 20; ++i)
            out.push_back(Conf::randomValueBetween(0, 1000));
        std::vector<int32_t> list{1, 2, 3, 4, 5, 6};
        conf().randomIdx(list);
        conf().randomIdx(list);
        out.insert(out.end(), list.begin(), list.end());
        return out;
    };
    const std::vector<uint32_t> first = record();
    const std::vector<uint32_t> again = record();
    EXPECT_NE(first, again); // the generators move on within a launch
    conf().reset();
    EXPECT_EQ(record(), first);
}

// With nothing to swap the generator has to stay untouched. Engines compare equal when their
// states do, so rng is still as seeded with 1.
TEST_F(ConfRandomTest, ShortListsAreLeftAsTheyAreAndDrawNothing)
{
    std::vector<int32_t> empty;
    std::vector<int32_t> one{42};
    conf().randomIdx(empty);
    conf().randomIdx(one);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(one, std::vector<int32_t>{42});
    EXPECT_EQ(conf().rng, std::minstd_rand{1});
}

// --- selection and layout ---------------------------------------------------------

using ConfLayoutTest = StateTest;

// A screen width with its scale, and the sizes InitHD() must derive from them.
struct ScreenCase {
    float width;
    float scale; // class width / W, as the application start sets it
    int lane;
    int hud;
    unsigned bgspeed;
};

void PrintTo(const ScreenCase& s, std::ostream* os) { *os << "W=" << s.width; }

class InitHDAtWidth : public StateTest, public ::testing::WithParamInterface<ScreenCase> {};

// InitHD() reads width and scale from the Director, so both are set before the call. The scale is
// cast to double because the log line prints it with %f.
TEST_P(InitHDAtWidth, DerivesLaneHudAndSpeed)
{
    const ScreenCase& s = GetParam();
    engine::Director::getInstance().setDesignResolutionSize(s.width, 720);
    engine::Director::getInstance().setContentScaleFactor(s.scale);
    conf().InitHD();
    EXPECT_FLOAT_EQ(conf().scale, s.scale);
    EXPECT_FLOAT_EQ(conf().screenWidth, s.width);
    EXPECT_EQ(conf().lane, s.lane);
    EXPECT_EQ(conf().hud, s.hud);
    EXPECT_EQ(conf().bgspeed, s.bgspeed);
    EXPECT_TRUE(logged("Conf bgspeed" + std::to_string(s.bgspeed)));
    char line[80];
    std::snprintf(line, sizeof line, "Conf lane,hud,scale:%d,%d,%f", s.lane, s.hud, static_cast<double>(s.scale));
    EXPECT_TRUE(logged(line)) << line;
}

// Lane and hud are 8 and 32, 16 and 64 or 32 and 128 by width class, divided by the scale and cut
// to whole numbers. At 1280: 32 / 1.25 = 25.6 gives 25, and 128 / 1.25 = 102.4 gives 102. The
// speed is level 8 times width / 40, so 8 * 32 = 256.
INSTANTIATE_TEST_SUITE_P(Widths, InitHDAtWidth,
                         ::testing::Values(ScreenCase{480, 400.f / 480, 9, 38, 96},
                                           ScreenCase{481, 800.f / 481, 9, 38, 96}, ScreenCase{800, 1.f, 16, 64, 160},
                                           ScreenCase{960, 800.f / 960, 19, 76, 192},
                                           ScreenCase{961, 1600.f / 961, 19, 76, 192},
                                           ScreenCase{1280, 1.25f, 25, 102, 256}));

// A scale of 1 shows the class sizes undivided. The limits are inclusive: 480 is still small, and
// 961 is the first width of the large class.
TEST_F(ConfLayoutTest, ClassIsChosenByWidthNotByScale)
{
    // With one scale for both, 480 takes the small sizes and 481 the medium.
    engine::Director::getInstance().setContentScaleFactor(1);
    engine::Director::getInstance().setDesignResolutionSize(480, 320);
    conf().InitHD();
    EXPECT_EQ(conf().lane, 8);
    EXPECT_EQ(conf().hud, 32);
    conf().reset();
    engine::Director::getInstance().setDesignResolutionSize(481, 320);
    conf().InitHD();
    EXPECT_EQ(conf().lane, 16);
    conf().reset();
    engine::Director::getInstance().setDesignResolutionSize(961, 320);
    conf().InitHD();
    EXPECT_EQ(conf().lane, 32);
    EXPECT_EQ(conf().hud, 128);
}

// The sizes are divided by the scale, so 0 cannot be used. It is logged and replaced by 1, which
// gives the undivided medium sizes at width 800.
TEST_F(ConfLayoutTest, UnusableScaleFallsBackToOne)
{
    engine::Director::getInstance().setDesignResolutionSize(800, 480);
    engine::Director::getInstance().setContentScaleFactor(0);
    conf().InitHD();
    EXPECT_EQ(conf().lane, 16);
    EXPECT_EQ(conf().hud, 64);
    EXPECT_TRUE(loggedContaining("content scale"));
}

// setSpeed() replaces the level in bgspeed by the speed: 9 * 1280 / 40 = 288. A second call takes
// 288 for a level and gives 288 * 32 = 9216, so the level must be set again before each call.
TEST_F(ConfLayoutTest, SpeedLevelNineOn1280Gives288)
{
    engine::Director::getInstance().setDesignResolutionSize(1280, 720);
    conf().bgspeed = 9;
    conf().setSpeed();
    EXPECT_EQ(conf().bgspeed, 288u);
    EXPECT_FLOAT_EQ(conf().screenWidth, 1280);
    // Without resetting the level the speed multiplies again.
    conf().setSpeed();
    EXPECT_EQ(conf().bgspeed, 9216u);
}

// The layer names follow the world number, except the noise, which stays that of world 0 here.
TEST_F(ConfLayoutTest, SetWorldBuildsTheLayerNamesAndStoresIt)
{
    conf().world = 2;
    conf().setWorld();
    EXPECT_EQ(conf().cityPicture, "world2/bg_city.png");
    EXPECT_EQ(conf().skyPicture1, "world2/bg_sky1.png");
    EXPECT_EQ(conf().skyPicture2, "world2/bg_sky2.png");
    EXPECT_EQ(conf().streetPicture, "world2/bg_street1.png");
    EXPECT_EQ(conf().noisePicture, "world0/bg_noise.png");
    EXPECT_EQ(storedInt("WorldIt"), 2);
}

// Unlike the load, setPlayer() does not repair the selection: car 4 is past the last row and
// throws std::out_of_range.
TEST_F(ConfLayoutTest, SetPlayerTakesTheCarsPicture)
{
    conf().playerCar = 3;
    conf().setPlayer();
    EXPECT_EQ(conf().playerPicture, "carPlayerSport.png");
    EXPECT_EQ(storedInt("PlayerCar"), 3);
    conf().playerCar = 4;
    EXPECT_THROW(conf().setPlayer(), std::out_of_range);
}

// Owning a car means a count above 0 in its row. setShopItems() writes that count, so ownership
// holds after a relaunch.
TEST_F(ConfLayoutTest, SportsCarIsOwnedOnlyOnceBought)
{
    EXPECT_TRUE(conf().checkPlayerCar(0));
    EXPECT_FALSE(conf().checkPlayerCar(3));
    conf().cars[3].count = 1;
    conf().setShopItems();
    EXPECT_TRUE(conf().checkPlayerCar(3));
    relaunch();
    EXPECT_TRUE(conf().checkPlayerCar(3));
}

} // namespace
