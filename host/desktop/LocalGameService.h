#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace host {

// A game service that lives on this machine: signing in is remembered in the
// settings database, scores and achievements are kept in tables of the same
// SQLite file (in memory when the store has no file).
class LocalGameService {
public:
    struct Score {
        int32_t score = 0;
        std::string submitted; // local date and time
    };

    static constexpr int kAchievementCount = 21;

    bool isSignedIn();
    void signIn();

    // The leaderboard and achievement the next calls are about.
    void selectLeaderboard(int32_t board);
    void selectAchievement(int32_t id);

    // Adds a score to the selected leaderboard (signed-in players only).
    void submitScore(int32_t score);
    // Progress in percent of the selected achievement; 100 unlocks it.
    void updateAchievement(int32_t percent);
    // "0;7;14;": unlocks every listed number of the table, ignores the rest.
    void unlockList(const std::string& text);

    // The selected board, best first, at most `limit` entries.
    std::vector<Score> topScores(size_t limit = 10);
    // Best score of the selected board, 0 when it has none.
    int32_t bestScore();
    std::vector<int32_t> unlockedAchievements();

    std::string leaderboardText();
    std::string achievementsText();
    static const char* achievementDescription(int32_t number);

    // Drops what is kept in memory when there is no database (tests).
    void forgetMemory();

private:
    // Runs `body` on a connection to the settings database; false (and one
    // log line) when there is no usable file.
    bool withDb(const char* what, const std::function<bool(sqlite3*)>& body);
    void unlock(int32_t number);

    std::recursive_mutex m_mutex;
    int32_t m_board = 0;
    int32_t m_achievement = -1;
    // Used when the settings store keeps no file.
    std::vector<std::pair<int32_t, Score>> m_memoryScores;
    std::vector<int32_t> m_memoryAchievements;
};

} // namespace host
