#include "game/state/Conf.h"

#include "engine/base/Log.h"
#include "engine/store/SettingsStore.h"
#include "game/state/Clock.h"
#include "game/state/Random.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>

using engine::LogLevel;

namespace {

// The generator of randomValueBetween is process-wide, not part of Conf.
XorShift96 g_xorshift;

engine::SettingsStore& store() { return engine::SettingsStore::getInstance(); }

// A damaged or edited store can hold any integer. A count below 0 would turn
// into billions of hearts or cans once unsigned, so it keeps its default; one
// above the row's maxCount is held at maxCount.
void loadCount(const char* key, ShopItem& row)
{
    const int stored = store().getIntegerForKey(key, static_cast<int>(row.count));
    if (stored < 0) {
        engine::log(LogLevel::Warn, "Conf: %s %d is below 0, keeping %u", key, stored, row.count);
        return;
    }
    if (static_cast<uint32_t>(stored) > row.maxCount) {
        engine::log(LogLevel::Warn, "Conf: %s %d is above its most %u, using %u", key, stored, row.maxCount,
                    row.maxCount);
        row.count = row.maxCount;
        return;
    }
    row.count = static_cast<uint32_t>(stored);
}

// A negative price would read as billions of coins; it keeps its default.
void loadPrice(const char* key, ShopItem& row)
{
    const int stored = store().getIntegerForKey(key, static_cast<int>(row.price));
    if (stored < 0) {
        engine::log(LogLevel::Warn, "Conf: %s %d is negative, keeping %u", key, stored, row.price);
        return;
    }
    row.price = static_cast<uint32_t>(stored);
}

// A selection outside what exists reads as the first row: setPlayer would
// fail on it, and a world or traffic set without pictures leaves the run bare.
int32_t loadIndex(const char* key, int32_t current, int32_t rows)
{
    const int stored = store().getIntegerForKey(key, current);
    if (stored < 0 || stored >= rows) {
        engine::log(LogLevel::Warn, "Conf: %s %d is outside 0 to %d, using 0", key, stored, rows - 1);
        return 0;
    }
    return stored;
}

// Coins load as stored, even below 0 (every purchase checks that they reach
// the price, so nothing can be bought until runs bring them up); more than
// kMaxCash are held there, so that what a run or a reward adds never
// overflows.
int32_t loadCash(int32_t current)
{
    const int stored = store().getIntegerForKey("Cash", current);
    if (stored > Conf::kMaxCash) {
        engine::log(LogLevel::Warn, "Conf: Cash %d is above %d, using %d", stored, Conf::kMaxCash, Conf::kMaxCash);
        return Conf::kMaxCash;
    }
    return stored;
}

// The whole date of the last daily reward, or kNoGoodieDay when only the
// day and month of an older file are known. A stored day, or a day and month,
// that no calendar has reads as no reward taken yet (day and month 0).
int32_t loadGoodieDay(int32_t& date, int32_t& month)
{
    // Missing when neither default comes back as something else.
    const int stored = store().getIntegerForKey("GoodieDay", INT_MIN);
    const bool missing = stored == INT_MIN && store().getIntegerForKey("GoodieDay", INT_MAX) == INT_MAX;
    if (!missing && stored >= 0 && Conf::dayNumber(9999, 12, 31) >= stored)
        return stored;
    const bool never = date == 0 && month == 0;
    // Any year with a 29 February.
    const bool legacy = never || Conf::dayNumber(2000, month, date).has_value();
    if (!missing)
        engine::log(LogLevel::Warn, "Conf: GoodieDay %d is no day, so no daily reward was taken yet", stored);
    else if (!legacy)
        engine::log(LogLevel::Warn, "Conf: GoodieDate %d, GoodieMonth %d is no date, so no daily reward was taken yet",
                    date, month);
    if (!missing || !legacy)
        date = month = 0;
    return Conf::kNoGoodieDay;
}

// A negative high score would beat every distance compared unsigned, so no
// new one could ever be stored: it reads as 0.
int32_t loadHighScore(int32_t current)
{
    const int stored = store().getIntegerForKey("HighScore", current);
    if (stored < 0) {
        engine::log(LogLevel::Warn, "Conf: HighScore %d is negative, using 0", stored);
        return 0;
    }
    return stored;
}

} // namespace

Conf* Conf::getInstance()
{
    static Conf instance;
    return &instance;
}

Conf::Conf()
{
    fillCatalogs();
    engine::log("Conf constr");
}

void Conf::reset()
{
    Conf fresh;
    *this = std::move(fresh);
    g_xorshift.reset();
}

bool Conf::getDefaults()
{
    engine::SettingsStore& s = store();

    effectsOn = s.getBoolForKey("SoundEffects", effectsOn);
    musicOn = s.getBoolForKey("SoundMusic", musicOn);
    tutorialWatched = s.getBoolForKey("TutorialWatched", tutorialWatched);

    // A value of another type (text where a number belongs) reads as the
    // default, with a log line from the store.
    cash = loadCash(cash);
    highScore = loadHighScore(highScore);
    // A streak outside 0 to 28 starts again when the reward board opens; a
    // day or month that no calendar has only means no reward yesterday.
    goodieNr = s.getIntegerForKey("GoodieNr", goodieNr);
    goodieDate = s.getIntegerForKey("GoodieDate", goodieDate);
    goodieMonth = s.getIntegerForKey("GoodieMonth", goodieMonth);
    goodieDay = loadGoodieDay(goodieDate, goodieMonth);

    loadPrice("ShopItem1Price", shopItems.at(0));
    loadPrice("ShopItem2Price", shopItems.at(1));
    loadPrice("ShopItem3Price", shopItems.at(2));
    loadCount("ShopItem1count", shopItems.at(0));
    loadCount("ShopItem2count", shopItems.at(1));
    loadCount("ShopItem3count", shopItems.at(2));
    loadCount("ShopItem4count", shopItems.at(3));

    loadCount("Car1", cars.at(1));
    loadCount("Car2", cars.at(2));
    loadCount("Car3", cars.at(3));
    loadCount("World1", worlds.at(1));
    loadCount("World2", worlds.at(2));
    loadCount("FreeCoin0", freeCoins.at(0));
    loadCount("FreeCoin1", freeCoins.at(1));
    // The rating offer keeps its claimed state under a key of its own.
    loadCount("FreeCoin2", freeCoins.at(2));

    world = loadIndex("WorldIt", world, static_cast<int32_t>(worlds.size()));
    playerCar = loadIndex("PlayerCar", playerCar, static_cast<int32_t>(cars.size()));
    carSet = loadIndex("CarSet", carSet, kTrafficSets);

    setWorld();
    setPlayer();

    const std::string text = s.getStringForKey("Achievements", "");
    engine::log("Conf: getDef ach");
    // Each number ends at a ";"; a piece without leading digits reads as 0,
    // and a trailing ";" adds no empty entry.
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find(';', pos);
        const std::string piece = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        const uint32_t number = static_cast<uint32_t>(std::strtol(piece.c_str(), nullptr, 10));
        achieved.insert(number);
        engine::log("Conf: getDef ach %i", static_cast<int>(number));
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return true;
}

void Conf::setCash() { store().setIntegerForKey("Cash", cash); }

void Conf::setCoins(int32_t delta) { moveMoney(delta, kNoGoods); }

void Conf::moveMoney(int64_t coins, unsigned goods, const std::function<void()>& change)
{
    engine::SettingsStore& s = store();
    s.beginBatch();
    const int64_t sum = static_cast<int64_t>(cash) + coins;
    if (sum > kMaxCash)
        engine::log(LogLevel::Warn, "Conf: %lld coins are above %d, keeping %d", static_cast<long long>(sum), kMaxCash,
                    kMaxCash);
    cash = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, kMaxCash));
    if (change)
        change();
    setCash();
    if (goods & kRows)
        setShopItems();
    if (goods & kSelection) {
        s.setIntegerForKey("PlayerCar", playerCar);
        s.setIntegerForKey("WorldIt", world);
    }
    if (goods & kStreak)
        storeStreak();
    s.commitBatch();
}

bool Conf::affords(int64_t coins, uint32_t price, Afford rule)
{
    return rule == Afford::Exceed ? coins > static_cast<int64_t>(price) : coins >= static_cast<int64_t>(price);
}

bool Conf::buyRow(ShopItem& row, Afford rule, uint32_t priceStep, unsigned also, const std::function<void()>& change)
{
    if (!affords(cash, row.price, rule) || row.count >= row.maxCount)
        return false;
    moveMoney(-static_cast<int64_t>(row.price), kRows | also, [&] {
        row.count += 1;
        row.price += priceStep;
        if (change)
            change();
    });
    return true;
}

bool Conf::claimOffer(ShopItem& offer)
{
    if (offer.count >= offer.maxCount)
        return false;
    moveMoney(offer.price, kRows, [&offer] { offer.count += 1; });
    return true;
}

void Conf::setShopItems()
{
    engine::SettingsStore& s = store();
    auto put = [&s](const char* key, uint32_t value) { s.setIntegerForKey(key, static_cast<int>(value)); };
    // One transaction: a crash never leaves half of a purchase stored.
    s.beginBatch();
    put("ShopItem1count", shopItems.at(0).count);
    put("ShopItem1Price", shopItems.at(0).price);
    put("ShopItem2count", shopItems.at(1).count);
    put("ShopItem2Price", shopItems.at(1).price);
    put("ShopItem3count", shopItems.at(2).count);
    put("ShopItem3Price", shopItems.at(2).price);
    put("ShopItem4count", shopItems.at(3).count);
    put("Car1", cars.at(1).count);
    put("Car2", cars.at(2).count);
    put("Car3", cars.at(3).count);
    put("World1", worlds.at(1).count);
    put("World2", worlds.at(2).count);
    put("FreeCoin0", freeCoins.at(0).count);
    put("FreeCoin1", freeCoins.at(1).count);
    put("FreeCoin2", freeCoins.at(2).count);
    s.commitBatch();
}

void Conf::setRevive() { store().setIntegerForKey("ShopItem4count", static_cast<int>(shopItems.at(3).count)); }

void Conf::setGoodies()
{
    goodieDate = now_day();
    goodieMonth = now_month();
    goodieDay = now_dayNumber();
    storeStreak();
    engine::log("Conf NR %i, Date %i %i", goodieNr, goodieDate, goodieMonth);
}

void Conf::storeStreak()
{
    engine::SettingsStore& s = store();
    s.beginBatch();
    s.setIntegerForKey("GoodieNr", goodieNr);
    s.setIntegerForKey("GoodieDate", goodieDate);
    s.setIntegerForKey("GoodieMonth", goodieMonth);
    if (goodieDay != kNoGoodieDay)
        s.setIntegerForKey("GoodieDay", goodieDay);
    s.commitBatch();
}

void Conf::setTutorialWatched() { store().setBoolForKey("TutorialWatched", tutorialWatched); }
void Conf::setEffectDefault() { store().setBoolForKey("SoundEffects", effectsOn); }
void Conf::setMusicDefault() { store().setBoolForKey("SoundMusic", musicOn); }

double Conf::now_ms() { return GameClock::monotonicMs(); }
int32_t Conf::now_hour() { return GameClock::localTime().tm_hour; }
int32_t Conf::now_day() { return GameClock::localTime().tm_mday; }
int32_t Conf::now_month() { return GameClock::localTime().tm_mon + 1; }
int32_t Conf::now_year() { return GameClock::localTime().tm_year; }

int32_t Conf::lastGoodieDay() const
{
    if (goodieDay != kNoGoodieDay || (goodieDate == 0 && goodieMonth == 0))
        return goodieDay;
    // Only the day and month: the latest such date up to today (for 29
    // February, of the last leap year).
    const int32_t today = now_dayNumber();
    const int year = now_year() + 1900;
    for (int y = year; y >= year - 8; --y) {
        const std::optional<int32_t> day = dayNumber(y, goodieMonth, goodieDate);
        if (day && *day <= today)
            return *day;
    }
    return kNoGoodieDay;
}

int32_t Conf::now_dayNumber()
{
    const std::tm t = GameClock::localTime();
    return dayNumber(t.tm_year + 1900LL, t.tm_mon + 1LL, t.tm_mday).value_or(0);
}

std::optional<int32_t> Conf::dayNumber(int64_t year, int64_t month, int64_t day)
{
    // Years a day number of 32 bits holds, with room to spare.
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(year)},
                                           std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok())
        return std::nullopt;
    return static_cast<int32_t>(std::chrono::sys_days{date}.time_since_epoch().count());
}

void Conf::randomIdx(std::vector<int32_t>& list) { shuffleFrontToBack(list, rng); }
void Conf::randomIdx(std::vector<std::string>& list) { shuffleFrontToBack(list, rng); }

uint32_t Conf::randomValueBetween(uint32_t lo, uint32_t hi)
{
    // An empty range would divide by zero (hi = lo - 1) or draw from the
    // wrapped-around range; it gives lo and leaves the sequence as it is.
    if (hi < lo) {
        engine::log(LogLevel::Warn, "Conf: randomValueBetween(%u, %u) is an empty range, giving %u", lo, hi, lo);
        return lo;
    }
    return g_xorshift.between(lo, hi);
}
