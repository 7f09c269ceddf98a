/*
 * Turns the figures of a finished run into unlocked achievement numbers and a high score.
 * checkAchievements drives it: it submits the distance as the score, lets the three prepare
 * methods add numbers to the shared set achieved, and only then stores and sends that set. Numbers
 * are only added here, so the set grows from run to run.
 */
#include "game/state/Conf.h"

#include "engine/base/Log.h"
#include "engine/store/SettingsStore.h"
#include "game/bridge/GameSharing.h"

#include <string>

namespace {

// Thresholds from the highest to the lowest; `first` is the number unlocked
// by the lowest one, the numbers rise with the thresholds.
void unlockReached(std::set<uint32_t>& achieved, int32_t value, const int32_t (&thresholds)[7], uint32_t first)
{
    // Every threshold is tested on its own: 120 coins pass 10, 50 and 100 and give 0, 1 and 2. The
    // set drops repeats.
    for (int i = 6; i >= 0; --i)
        if (value >= thresholds[i])
            achieved.insert(first + static_cast<uint32_t>(i));
}

} // namespace

void Conf::prepareAchievementListMoney(int32_t coins)
{
    static const int32_t thresholds[7] = {10, 50, 100, 500, 1000, 2000, 5000};
    unlockReached(achieved, coins, thresholds, 0);
}

void Conf::prepareAchievementListPizza(int32_t pizzas)
{
    static const int32_t thresholds[7] = {1, 5, 10, 25, 50, 100, 200};
    // Numbers 7 to 13, between 0 to 6 for coins and 14 to 20 for the series; an eighth threshold
    // would run into the next block.
    unlockReached(achieved, pizzas, thresholds, 7);
}

void Conf::prepareAchievementListPizzaPerfect(int32_t series)
{
    static const int32_t thresholds[7] = {2, 3, 5, 10, 25, 50, 100};
    unlockReached(achieved, series, thresholds, 14);
}

// Reaching the destination shares its number with 100 pizza sales.
void Conf::setVictoryAchievement() { achieved.insert(12); }

std::string Conf::achievementText() const
{
    std::string text;
    for (uint32_t number : achieved)
        text += std::to_string(number) + ";";
    return text;
}

// Rewrites the whole list, even when it is empty; 0, 1 and 7 become "0;1;7;".
void Conf::setAchievements()
{
    engine::log("Conf setAchievments");
    std::string text;
    for (uint32_t number : achieved) {
        engine::log("Conf: set ach %i", static_cast<int>(number));
        text += std::to_string(number) + ";";
    }
    engine::SettingsStore::getInstance().setStringForKey("Achievements", text);
}

void Conf::updateAchievmentsOnline()
{
    if (achieved.empty())
        return;
    GameSharing::UnlockAchivementList(achievementText());
}

void Conf::checkLeaderboard(int32_t score)
{
    engine::log("Conf checkLeaderboard");
    GameSharing::SubmitScore(score, 0);
}

bool Conf::checkAchievements(int32_t distance, int32_t coins, int32_t pizzas, int32_t series)
{
    checkLeaderboard(distance);
    prepareAchievementListMoney(coins);
    prepareAchievementListPizza(pizzas);
    prepareAchievementListPizzaPerfect(series);
    setAchievements();
    updateAchievmentsOnline();
    // An equal distance is no new high score.
    if (static_cast<uint32_t>(distance) > static_cast<uint32_t>(highScore)) {
        highScore = distance;
        engine::SettingsStore::getInstance().setIntegerForKey("HighScore", highScore);
        return true;
    }
    return false;
}
