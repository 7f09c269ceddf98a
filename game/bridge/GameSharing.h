#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// The online game service (sign-in, one leaderboard, achievements) through
// static methods of the host activity. Calls never wait for the host, except
// the availability query, which answers at once.
class GameSharing {
public:
    // The game's host class: package parts with slashes, a dot before the class.
    static constexpr const char* m_activity = "de/Quorvik/Dravello.AppActivity";
    // The engine template's activity, which declares callCppCallback.
    static constexpr const char* m_engineActivity = "org/dravello/engine.AppActivity";

    // Last score the host handed over through collectScore; -1 until then.
    // The native entry may run on another thread, hence atomic.
    static std::atomic<int32_t> localPlayerScore;
    // True from a score request until the host's callback.
    static std::atomic<bool> requestIsBeingProcessed;
    // Called once the host has answered a score request.
    static std::function<void()> requestCallback;
    // Set by SetErrorHandler; nothing in the game invokes it.
    static std::function<void()> errorHandler;

    static GameSharing* getInstance();

    static void initGameSharing();
    static bool IsGPGAvailable();
    static bool getGPG();
    static void UserLogIn();
    static void SubmitScore(int32_t score, int32_t board);
    static void ShowLeaderboards(int32_t board);
    static void UnlockAchivementList(const std::string& text);
    static void UnlockAchivement(int32_t id);
    static void ShowAchievementsUI();
    static void RequestCurrentScoreFromLeaderboard(int32_t board, const std::function<void()>& callback);
    static void ExitGame();
    static void SetErrorHandler(const std::function<void()>& handler);
    static void ActivateStdErrorHandler();

    // What the native entry does when the host calls back after a score
    // request: fetch the score, clear the flag, run the callback.
    static void onScoreCallback();

private:
    GameSharing() = default;
};
