#pragma once

#include "engine/platform/HeadlessBackend.h"

#include <filesystem>
#include <memory>
#include <string>

namespace host {
class DesktopHost;
}
class GameScene;

namespace bench {

// The whole game booted headless in this process, as the launcher boots it:
// the generated assets, a fresh settings store in a temporary folder (or the
// one a returning player left in `dataDir`), the desktop host, a pinned clock
// (noon), silent audio and a headless frame of the chosen size. boot() may
// follow shutdown() for a fresh game.
class HeadlessGame {
public:
    HeadlessGame();
    ~HeadlessGame();

    // False with a message on stderr when the game cannot start.
    bool boot(const std::string& assets, int width, int height, const std::string& dataDir = {});
    void shutdown();

    // Pushes a new run straight over the boot screen; nullptr when it cannot start.
    GameScene* startRun();

    engine::HeadlessBackend& backend() { return m_backend; }

private:
    engine::HeadlessBackend m_backend;
    std::unique_ptr<host::DesktopHost> m_host;
    std::filesystem::path m_dataDir;
    bool m_ownDataDir = false; // made for this game: removed with it
    bool m_booted = false;
};

// Where the build wrote the assets.
std::string defaultAssetsDir();

} // namespace bench
