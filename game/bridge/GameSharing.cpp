/*
 * Passes sign-in, scores, achievements and the exit request to static Java methods and keeps what
 * comes back. Score, leaderboard and achievement calls first ask the host whether the service is
 * available; sign-in, exit and the score request go out without that check. A score request raises
 * a flag and stores a callback, and the host's later answer arrives in onScoreCallback, which
 * finishes the request through the same static members.
 */
#include "game/bridge/GameSharing.h"

#include "engine/base/Log.h"
#include "engine/ui/MessageBox.h"
#include "game/bridge/HostCall.h"

std::atomic<int32_t> GameSharing::localPlayerScore{-1};
std::atomic<bool> GameSharing::requestIsBeingProcessed{false};
std::function<void()> GameSharing::requestCallback;
std::function<void()> GameSharing::errorHandler;

namespace {

void callHost(const char* name, const char* signature, const engine::JniArgs& args = {})
{
    hostcall::callVoid(GameSharing::m_activity, name, signature, args);
}

} // namespace

GameSharing* GameSharing::getInstance()
{
    static GameSharing instance;
    return &instance;
}

void GameSharing::initGameSharing() {}

bool GameSharing::IsGPGAvailable()
{
    // The signature ()Z means no arguments and a boolean result; a missing method and a call
    // without a value both count as unavailable.
    auto method = hostcall::find(m_activity, "isGPGSupported", "()Z");
    return method ? method->callBoolean().value_or(false) : false;
}

bool GameSharing::getGPG() { return IsGPGAvailable(); }

void GameSharing::UserLogIn()
{
    callHost("connectToPlay", "()V");
    engine::log("GShare jni");
}

// The two-step operations make their second call even when the first method
// is missing; only the gate stops both.
void GameSharing::SubmitScore(int32_t score, int32_t board)
{
    if (!IsGPGAvailable())
        return;
    // The board travels first because the second call carries only the score.
    callHost("openLeaderboard", "(I)V", {board});
    callHost("submitScoreToLeaderboard", "(I)V", {score});
}

void GameSharing::ShowLeaderboards(int32_t board)
{
    if (!IsGPGAvailable())
        return;
    callHost("openLeaderboard", "(I)V", {board});
    callHost("openLeaderboardUI", "()V");
}

void GameSharing::UnlockAchivementList(const std::string& text)
{
    if (!IsGPGAvailable())
        return;
    callHost("checkAchievements", "(Ljava/lang/String;)V", {text});
}

void GameSharing::UnlockAchivement(int32_t id)
{
    if (!IsGPGAvailable())
        return;
    callHost("openAchievement", "(I)V", {id});
    callHost("updateAchievement", "(I)V", {int32_t{100}});
}

void GameSharing::ShowAchievementsUI()
{
    if (!IsGPGAvailable())
        return;
    callHost("showAchievements", "()V");
}

// The board is not passed on: the host asks its one leaderboard.
void GameSharing::RequestCurrentScoreFromLeaderboard(int32_t /*board*/, const std::function<void()>& callback)
{
    callHost("requestScoreFromLeaderboard", "()V");
    requestIsBeingProcessed = true;
    // An empty callback leaves the previously stored one in place.
    if (callback)
        requestCallback = callback;
}

void GameSharing::ExitGame() { hostcall::callVoid(m_engineActivity, "exitGame", "()V"); }

void GameSharing::SetErrorHandler(const std::function<void()>& handler) { errorHandler = handler; }

void GameSharing::ActivateStdErrorHandler()
{
    SetErrorHandler([] { engine::messageBox("A problem with Google Play Games was encountered.", "Error"); });
}

void GameSharing::onScoreCallback()
{
    // A missing method or a call without a value gives 0, so even a failed fetch replaces the
    // initial -1.
    int32_t score = 0;
    if (auto method = hostcall::find(m_activity, "collectScore", "()I"))
        score = method->callInt().value_or(0);
    // Score and flag are written before the callback runs, so the callback already sees the
    // finished request.
    localPlayerScore = score;
    requestIsBeingProcessed = false;
    if (requestCallback)
        requestCallback();
}
