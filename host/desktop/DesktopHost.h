#pragma once

#include "host/desktop/AnalyticsLog.h"
#include "host/desktop/LocalGameService.h"
#include "host/desktop/UrlOpener.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace engine {
class NativeHostBackend;
}

namespace host {

struct DesktopHostOptions {
    // Where analytics.jsonl goes; "" means the player's data folder.
    std::string dataFolder;
    // False (the launcher's --no-browser): web pages are only logged.
    bool openBrowser = true;
    // The program that opens a web page, run without a shell with the address
    // as its only argument.
    std::string browserCommand = "xdg-open";
};

// The desktop's answer to the host activity: every static method the game
// calls, registered with the engine's native-host backend under the host's
// class paths, names and signatures.
class DesktopHost {
public:
    explicit DesktopHost(DesktopHostOptions options = {});
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // Registers the methods and makes this host the engine's JNI backend.
    void install();
    // Removes the backend again if it is still this host's.
    void uninstall();

    AnalyticsLog& analytics() { return m_analytics; }
    LocalGameService& gameService() { return m_gameService; }
    UrlOpener& urlOpener() { return m_urlOpener; }

private:
    void registerMethods();
    // Answers a score request a moment later through the game's native entry.
    void answerScoreRequest();

    DesktopHostOptions m_options;
    AnalyticsLog m_analytics;
    LocalGameService m_gameService;
    UrlOpener m_urlOpener;
    std::shared_ptr<engine::NativeHostBackend> m_backend;
    std::thread m_scoreAnswer;
    // The score the last request fetched; collectScore may run on any thread.
    std::atomic<int32_t> m_fetchedScore{0};
};

} // namespace host
