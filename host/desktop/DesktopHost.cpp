/*
 * Answers the game's calls to Java activity methods on a desktop. install registers a C++ function
 * for each class, method name and signature in a backend and hands that backend to JniHelper; from
 * then on a call reaches a lambda, which unpacks the arguments and passes them to the analytics
 * log, the game service or the URL opener. The best score comes back in steps: a request stores
 * it, a thread calls the game's native entry, and collectScore returns the stored number. The
 * lambdas hold a plain pointer to the host, so the backend must not be called once the host is
 * gone.
 */
#include "host/desktop/DesktopHost.h"

#include "engine/base/Log.h"
#include "engine/jni/JniHelper.h"
#include "engine/jni/NativeHostBackend.h"
#include "engine/scene/Director.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/MessageBox.h"
#include "game/bridge/NativeEntry.h"

#include <chrono>

using engine::JniArgs;
using engine::JniResult;

namespace host {
namespace {

constexpr const char* kActivity = "de/Quorvik/Dravello.AppActivity";
constexpr const char* kEngineActivity = "org/dravello/engine.AppActivity";
// The pause before the service answers a score request, as a network would.
constexpr auto kScoreAnswerDelay = std::chrono::milliseconds(100);

std::string dataFolderOr(const std::string& folder)
{
    return folder.empty() ? engine::SettingsStore::defaultDataFolder() : folder;
}

// These accessors throw when the index is out of range or the argument has another type, so each
// index and type used below must match the registered signature. text returns a reference into
// args, good only during the call.
const std::string& text(const JniArgs& args, size_t i) { return std::get<std::string>(args.at(i)); }
int32_t int32(const JniArgs& args, size_t i) { return std::get<int32_t>(args.at(i)); }
int64_t int64(const JniArgs& args, size_t i) { return std::get<int64_t>(args.at(i)); }

} // namespace

// The initialisers read m_options because the parameter has been moved from; m_options must
// therefore be declared ahead of the members built from it.
DesktopHost::DesktopHost(DesktopHostOptions options)
    : m_options(std::move(options)),
      m_analytics(dataFolderOr(m_options.dataFolder)),
      m_urlOpener(m_options.openBrowser, m_options.browserCommand)
{
}

DesktopHost::~DesktopHost()
{
    // Detach first, so that no new call arrives through JniHelper, then wait for the answer
    // thread: destroying a thread that is still joinable ends the program.
    uninstall();
    if (m_scoreAnswer.joinable())
        m_scoreAnswer.join();
}

void DesktopHost::install()
{
    // The backend is made and filled once; installing again after uninstall reuses it.
    if (!m_backend) {
        m_backend = std::make_shared<engine::NativeHostBackend>();
        registerMethods();
    }
    engine::JniHelper::setBackend(m_backend);
    engine::log(engine::LogLevel::Info, "Host: desktop host ready (analytics in %s)", m_analytics.path().c_str());
}

void DesktopHost::uninstall()
{
    // A backend that someone else has set in the meantime stays in place.
    if (m_backend && engine::JniHelper::getBackend() == m_backend)
        engine::JniHelper::setBackend(nullptr);
}

void DesktopHost::answerScoreRequest()
{
    // Assigning to a joinable thread would end the program, so an earlier answer is finished
    // first; a second request soon after the first can wait out the delay here. A thread cannot
    // join itself, so this must not be called from the answer thread.
    if (m_scoreAnswer.joinable())
        m_scoreAnswer.join();
    // Fetched here, on the game's thread; collectScore hands it over later.
    m_fetchedScore = m_gameService.bestScore();
    // The game's native entry, called from a thread of the host as on the phone.
    m_scoreAnswer = std::thread([] {
        std::this_thread::sleep_for(kScoreAnswerDelay);
        Java_org_dravello_engine_AppActivity_callCppCallback(nullptr, nullptr);
    });
}

void DesktopHost::registerMethods()
{
    engine::NativeHostBackend& b = *m_backend;
    auto reg = [&b](const char* cls, const char* name, const char* sig, engine::NativeHostBackend::Function f) {
        b.registerStaticMethod(cls, name, sig, std::move(f));
    };
    // The empty result of the void methods, captured by copy because this local is gone when the
    // lambdas run.
    const JniResult none{};

    reg(kActivity, "sendEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;J)V",
        [this, none](const JniArgs& a) {
            m_analytics.event(text(a, 0), text(a, 1), text(a, 2), int64(a, 3));
            return none;
        });
    reg(kActivity, "sendView", "(Ljava/lang/String;)V", [this, none](const JniArgs& a) {
        m_analytics.view(text(a, 0));
        return none;
    });

    // Reports whether the player is signed in, despite the method's name.
    reg(kActivity, "isGPGSupported", "()Z", [this](const JniArgs&) { return JniResult{m_gameService.isSignedIn()}; });
    reg(kActivity, "connectToPlay", "()V", [this, none](const JniArgs&) {
        m_gameService.signIn();
        return none;
    });
    // Opens no window, it just selects; the text is shown by openLeaderboardUI. The achievement
    // methods below are split in the same way.
    reg(kActivity, "openLeaderboard", "(I)V", [this, none](const JniArgs& a) {
        m_gameService.selectLeaderboard(int32(a, 0));
        return none;
    });
    reg(kActivity, "submitScoreToLeaderboard", "(I)V", [this, none](const JniArgs& a) {
        m_gameService.submitScore(int32(a, 0));
        return none;
    });
    reg(kActivity, "openLeaderboardUI", "()V", [this, none](const JniArgs&) {
        engine::messageBox(m_gameService.leaderboardText(), "Leaderboard");
        return none;
    });
    reg(kActivity, "checkAchievements", "(Ljava/lang/String;)V", [this, none](const JniArgs& a) {
        m_gameService.unlockList(text(a, 0));
        return none;
    });
    reg(kActivity, "openAchievement", "(I)V", [this, none](const JniArgs& a) {
        m_gameService.selectAchievement(int32(a, 0));
        return none;
    });
    reg(kActivity, "updateAchievement", "(I)V", [this, none](const JniArgs& a) {
        m_gameService.updateAchievement(int32(a, 0));
        return none;
    });
    reg(kActivity, "showAchievements", "()V", [this, none](const JniArgs&) {
        engine::messageBox(m_gameService.achievementsText(), "Achievements");
        return none;
    });
    reg(kActivity, "requestScoreFromLeaderboard", "()V", [this, none](const JniArgs&) {
        answerScoreRequest();
        return none;
    });
    // Returns the score as it was at the last request, so one submitted since then is not
    // included. Reading does not clear it.
    reg(kActivity, "collectScore", "()I", [this](const JniArgs&) { return JniResult{m_fetchedScore.load()}; });

    reg(kActivity, "openURL", "(Ljava/lang/String;)V", [this, none](const JniArgs& a) {
        m_urlOpener.open(text(a, 0));
        return none;
    });

    // The one method registered under the engine's own activity class.
    reg(kEngineActivity, "exitGame", "()V", [none](const JniArgs&) {
        engine::log(engine::LogLevel::Info, "Host: exit requested");
        engine::Director::getInstance().end();
        return none;
    });
}

} // namespace host
