#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class Conf;

// Everything of Conf that the settings store keeps, so that two loads can be
// compared as a whole.
struct StoredState {
    bool effectsOn = false, musicOn = false, tutorialWatched = false;
    int32_t cash = 0, highScore = 0, goodieNr = 0, goodieDate = 0, goodieMonth = 0;
    int32_t world = 0, playerCar = 0, carSet = 0;
    std::string playerPicture, streetPicture;
    std::vector<uint32_t> prices, counts; // every catalog row, in catalog order
    std::set<uint32_t> achieved;
    bool operator==(const StoredState&) const = default;
};

StoredState snapshot(const Conf& conf);
// One line per differing member, for the report before a trap.
std::string describeDifference(const StoredState& a, const StoredState& b);

// A fresh folder for the fuzzer's settings database in memory-backed storage
// where there is some; removed at exit.
std::string fuzzStoreFolder(const char* target);

// Quiet log, store opened in the fuzzer's folder, Conf as at a fresh launch:
// Conf's state after getDefaults() over whatever the store holds.
StoredState loadFromStore();

// The trap libFuzzer reports, after saying which rule broke.
[[noreturn]] void fail(const std::string& what);
