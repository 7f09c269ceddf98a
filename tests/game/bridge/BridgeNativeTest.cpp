// The bridge when the host lacks methods or there is no host at all.
#include "engine/base/Log.h"
#include "engine/jni/JniHelper.h"
#include "engine/jni/NativeHostBackend.h"
#include "game/bridge/EasyTracker.h"
#include "game/bridge/GameSharing.h"
#include "game/bridge/NativeEntry.h"
#include "game/state/Conf.h"
#include "tests/support/RecordingHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects each log line, so that calls which have no host to reach can still be checked by what
// they log.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::setLogQuiet(true);
        // The sink captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        engine::setLogSink([this](engine::LogLevel, const std::string& line) { m_log.push_back(line); });
        // These fields are static and outlive a test. Some tests store callbacks that refer to
        // their own local variables, and a leftover one would point to variables that are gone.
        GameSharing::localPlayerScore = -1;
        GameSharing::requestIsBeingProcessed = false;
        GameSharing::requestCallback = nullptr;
        GameSharing::errorHandler = nullptr;
    }
    void TearDown() override
    {
        engine::JniHelper::setBackend(nullptr);
        engine::setLogSink(nullptr);
    }
    // The whole line has to match; a line that merely contains the text does not count.
    bool logged(const std::string& line) const
    {
        for (const std::string& l : m_log)
            if (l == line)
                return true;
        return false;
    }
    std::vector<std::string> m_log;
};

TEST_F(BridgeTest, WithoutAHostEverythingIsSilentAndTheServiceUnavailable)
{
    // No backend at all, in contrast to the tests below, where a host exists but may lack methods.
    // Each call must return normally, and the availability queries must answer false.
    engine::JniHelper::setBackend(nullptr);
    EasyTracker::sendEvent("MainScreen", "button_press", "play", 0);
    EasyTracker::sendView("MainScreen");
    GameSharing::UserLogIn();
    GameSharing::SubmitScore(10, 0);
    GameSharing::ShowLeaderboards(0);
    GameSharing::UnlockAchivementList("1;");
    GameSharing::UnlockAchivement(1);
    GameSharing::ShowAchievementsUI();
    GameSharing::ExitGame();
    Conf::getInstance()->openURL("https://example.org/");
    EXPECT_FALSE(GameSharing::IsGPGAvailable());
    EXPECT_FALSE(GameSharing::getGPG());
    EXPECT_TRUE(logged("ET: sendEvent c:MainScreen, a:button_press, l:play"));
    EXPECT_TRUE(logged("ET: sendView"));
    EXPECT_TRUE(logged("GShare jni"));
}

TEST_F(BridgeTest, NativeEntryWithoutCollectScoreStoresZeroAndStillCallsBack)
{
    RecordingHost host;
    // The host stays installed but answers to no method, so collectScore cannot be found. The
    // score then becomes 0 instead of staying at -1, and the flag and the callback are handled as
    // for a normal answer.
    host.backend().unregisterAll();
    int called = 0;
    GameSharing::RequestCurrentScoreFromLeaderboard(0, [&called] { ++called; });
    EXPECT_TRUE(GameSharing::requestIsBeingProcessed);
    // Called directly with a null environment and class: the entry does its work through
    // JniHelper's backend and needs neither.
    Java_org_dravello_engine_AppActivity_callCppCallback(nullptr, nullptr);
    EXPECT_EQ(GameSharing::localPlayerScore, 0);
    EXPECT_FALSE(GameSharing::requestIsBeingProcessed);
    EXPECT_EQ(called, 1);
}

TEST_F(BridgeTest, NativeEntryWithNoCallbackStoredCallsNothing)
{
    RecordingHost host;
    host.score = 812;
    // SetUp has emptied the callback, and calling an empty std::function would throw, so the entry
    // has to test it first.
    Java_org_dravello_engine_AppActivity_callCppCallback(nullptr, nullptr);
    EXPECT_EQ(GameSharing::localPlayerScore, 812);
    EXPECT_FALSE(GameSharing::requestIsBeingProcessed);
    EXPECT_EQ(host.names(), std::vector<std::string>{"collectScore"});
}

TEST_F(BridgeTest, SecondStepIsMadeWhenTheFirstMethodIsMissing)
{
    RecordingHost host;
    host.backend().unregisterAll();
    std::vector<std::string> calls;
    // Builds a handler that notes its name and returns a fixed answer. It holds calls by
    // reference, so the list has to outlive the host's use of the handler.
    auto record = [&calls](const char* name, engine::JniResult answer) {
        return [&calls, name, answer](const engine::JniArgs&) {
            calls.push_back(name);
            return answer;
        };
    };
    auto& b = host.backend();
    // Only the gate and the second steps are registered; openLeaderboard and openAchievement are
    // left out on purpose. The gate has to answer true, or no second step would be tried.
    b.registerStaticMethod(RecordingHost::kActivity, "isGPGSupported", "()Z", record("isGPGSupported", true));
    b.registerStaticMethod(RecordingHost::kActivity, "submitScoreToLeaderboard", "(I)V",
                           record("submitScoreToLeaderboard", {}));
    b.registerStaticMethod(RecordingHost::kActivity, "openLeaderboardUI", "()V", record("openLeaderboardUI", {}));
    b.registerStaticMethod(RecordingHost::kActivity, "updateAchievement", "(I)V", record("updateAchievement", {}));
    GameSharing::SubmitScore(5, 0);
    GameSharing::ShowLeaderboards(0);
    GameSharing::UnlockAchivement(4);
    // Each of the three calls leaves a pair, the query and then its second step, although the step
    // between them found no method.
    EXPECT_EQ(calls, (std::vector<std::string>{"isGPGSupported", "submitScoreToLeaderboard", "isGPGSupported",
                                               "openLeaderboardUI", "isGPGSupported", "updateAchievement"}));
}

TEST_F(BridgeTest, ErrorHandlersAreStoredNotInvoked)
{
    int called = 0;
    GameSharing::SetErrorHandler([&called] { ++called; });
    ASSERT_TRUE(GameSharing::errorHandler);
    EXPECT_EQ(called, 0);
    GameSharing::errorHandler();
    EXPECT_EQ(called, 1);

    // Replaces the counting handler without running either, so the count stays at 1.
    GameSharing::ActivateStdErrorHandler();
    ASSERT_TRUE(GameSharing::errorHandler);
    EXPECT_EQ(called, 1);
    GameSharing::errorHandler(); // headless: the box becomes a log line
    // Searches within the lines, since the logged line may hold more than the message itself.
    bool mentioned = false;
    for (const std::string& l : m_log)
        mentioned = mentioned || l.find("A problem with Google Play Games was encountered.") != std::string::npos;
    EXPECT_TRUE(mentioned);
}

} // namespace
