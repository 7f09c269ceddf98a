/*
 * Lets fuzz targets compare the game's stored state across loads. A load resets the one shared
 * Conf, reads it again and returns a copy, so an earlier result stays unchanged when Conf is
 * loaded once more. Callers open the store first, then compare copies and report a mismatch as
 * text before the process is stopped.
 */
#include "StoredState.h"

#include "engine/base/Log.h"
#include "game/state/Conf.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

StoredState snapshot(const Conf& c)
{
    StoredState s;
    s.effectsOn = c.effectsOn;
    s.musicOn = c.musicOn;
    s.tutorialWatched = c.tutorialWatched;
    s.cash = c.cash;
    s.highScore = c.highScore;
    s.goodieNr = c.goodieNr;
    s.goodieDate = c.goodieDate;
    s.goodieMonth = c.goodieMonth;
    s.world = c.world;
    s.playerCar = c.playerCar;
    s.carSet = c.carSet;
    s.playerPicture = c.playerPicture;
    s.streetPicture = c.streetPicture;
    // The order of the lists fixes each row's index, and the difference text numbers rows straight
    // through all four: the first shop item follows the last car.
    for (const auto* list : {&c.cars, &c.shopItems, &c.worlds, &c.freeCoins})
        for (const ShopItem& row : *list) {
            s.prices.push_back(row.price);
            s.counts.push_back(row.count);
        }
    s.achieved = c.achieved;
    return s;
}

std::string describeDifference(const StoredState& a, const StoredState& b)
{
    std::ostringstream out;
    auto cmp = [&](const char* name, auto x, auto y) {
        if (x != y)
            out << name << ": " << x << " then " << y << "\n";
    };
    cmp("effectsOn", a.effectsOn, b.effectsOn);
    cmp("musicOn", a.musicOn, b.musicOn);
    cmp("tutorialWatched", a.tutorialWatched, b.tutorialWatched);
    cmp("cash", a.cash, b.cash);
    cmp("highScore", a.highScore, b.highScore);
    cmp("goodieNr", a.goodieNr, b.goodieNr);
    cmp("goodieDate", a.goodieDate, b.goodieDate);
    cmp("goodieMonth", a.goodieMonth, b.goodieMonth);
    cmp("world", a.world, b.world);
    cmp("playerCar", a.playerCar, b.playerCar);
    cmp("carSet", a.carSet, b.carSet);
    cmp("playerPicture", a.playerPicture, b.playerPicture);
    cmp("streetPicture", a.streetPicture, b.streetPicture);
    // Snapshots add a price and a count together, so the bounds on prices hold for counts too.
    for (size_t i = 0; i < a.prices.size() && i < b.prices.size(); ++i) {
        cmp(("price of row " + std::to_string(i)).c_str(), a.prices[i], b.prices[i]);
        cmp(("count of row " + std::to_string(i)).c_str(), a.counts[i], b.counts[i]);
    }
    // Only sizes are printed, so {1, 2} against {1, 3} reads "2 numbers then 2".
    if (a.achieved != b.achieved)
        out << "achieved: " << a.achieved.size() << " numbers then " << b.achieved.size() << "\n";
    return out.str();
}

std::string fuzzStoreFolder(const char* target)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path dir = base / ("dravello-" + std::string(target) + "-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left, so the target starts with an
    // empty folder.
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    static std::string toRemove;
    toRemove = dir.string();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(toRemove, ignored);
    });
    return dir.string();
}

StoredState loadFromStore()
{
    Conf* conf = Conf::getInstance();
    // Conf outlives each load, and values left in it could pass for stored ones.
    conf->reset();
    conf->getDefaults();
    return snapshot(*conf);
}

void fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what.c_str());
    // A trap skips the normal exit that flushes streams, so the message is pushed out first.
    std::fflush(stderr);
    __builtin_trap();
}
