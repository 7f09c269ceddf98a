// The desktop program: finds the assets, opens the player's settings, installs
// the desktop host and runs the game in a window or headless.
#include "KeyMap.h"
#include "Options.h"
#include "Session.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/platform/WindowBackend.h"
#include "engine/scene/Director.h"
#include "engine/store/DataFolder.h"
#include "engine/store/SettingsStore.h"
#include "game/app/GameApp.h"
#include "host/desktop/DesktopHost.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace engine;

namespace {

const char* const kVersion = "0.1.0";

fs::path executableDir(const char* argv0)
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        exe = fs::absolute(argv0, ec);
    return exe.parent_path();
}

// The assets lie beside the program in the build tree and under share/ after
// install; a folder counts when it holds the main sprite sheet.
std::string findAssets(const std::string& given, const char* argv0, std::vector<std::string>& tried)
{
    std::vector<fs::path> candidates;
    if (!given.empty())
        candidates.emplace_back(given);
    else {
        fs::path dir = executableDir(argv0);
        candidates = {dir / "assets", dir / ".." / "assets", dir / ".." / "share" / "dravello" / "assets"};
    }
    for (const auto& c : candidates) {
        std::error_code ec;
        tried.push_back(c.lexically_normal().string());
        if (fs::is_regular_file(c / "img" / "HD" / "sprite.plist", ec))
            return fs::canonical(c, ec).string();
    }
    return {};
}

// One game per data folder: a second one stops here, before it writes
// anything, and says which folder is taken. A folder that cannot be made or
// locked is left to the store, which then keeps progress in memory.
bool takeDataFolder(const std::string& given, bool headless)
{
    const std::string folder = given.empty() ? SettingsStore::defaultDataFolder() : given;
    std::string error;
    if (folder.empty() || !DataFolder::make(folder, error))
        return true;
    if (DataFolder::lock(folder, error) != DataFolder::Lock::InUse)
        return true;
    const std::string line = "the data folder " + folder + " is in use by another Dravello game; close that one first";
    std::fprintf(stderr, "dravello: %s\n", line.c_str());
    if (!headless)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Dravello", ("Dravello cannot start: " + line + ".").c_str(),
                                 nullptr);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    auto options = parseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "dravello: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(usageText().c_str(), stdout);
        std::fputs(("\n" + controlsText()).c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("dravello %s\n", kVersion);
        return 0;
    }

    std::vector<std::string> tried;
    std::string assets = findAssets(options->assetsDir, argv[0], tried);
    if (assets.empty()) {
        std::string where;
        for (const auto& t : tried)
            where += "\n  " + t;
        std::fprintf(stderr,
                     "dravello: the game's assets folder is missing or incomplete (no img/HD/sprite.plist in:%s)\n"
                     "Build the 'assets' target, reinstall, or pass --assets DIR.\n",
                     where.c_str());
        return 1;
    }
    FileUtils::getInstance().setAssetsRoot(assets);
    if (!GameApp::canDrawTexts()) {
        std::fprintf(stderr,
                     "dravello: the game's fonts in %s/fonts are missing or damaged: it cannot draw its texts.\n"
                     "Build the 'assets' target, reinstall, or pass --assets DIR.\n",
                     assets.c_str());
        return 1;
    }

    // Every file the session reads or writes is checked before the data folder is touched.
    Session session(*options);
    if (!session.prepare())
        return 2;

    if (options->headless) {
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 0); // GL through EGL, no display needed
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    if (options->mute)
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);

    if (!takeDataFolder(options->dataDir, options->headless))
        return 1;
    // The logo decodes while the sound device, the settings and the window are
    // opened (scaled to the window; a full screen's size is not known yet).
    GameApp::prepareLaunch(options->fullscreen ? 0 : session.width(), options->fullscreen ? 0 : session.height());
    AudioEngine::getInstance().init(options->mute || options->headless ? AudioOutput::None : AudioOutput::Device);
    SettingsStore::getInstance().open(options->dataDir);
    host::DesktopHostOptions hostOptions;
    hostOptions.dataFolder = options->dataDir;
    hostOptions.openBrowser = !options->noBrowser && !options->headless;
    host::DesktopHost desktopHost(hostOptions);
    desktopHost.install();

    GameApp* app = dravelloAppInit();
    BackendConfig config;
    config.width = session.width();
    config.height = session.height();
    config.fullscreen = options->fullscreen;
    config.iconFile = "icon.png";

    int rc = 0;
    if (options->headless) {
        HeadlessBackend backend;
        session.attach(backend);
        if (!backend.init(config) || !backend.launch(app->application())) {
            std::fprintf(stderr, "dravello: the game could not start; the lines above say why.\n");
            return 1;
        }
        // Without a frame count a script or a replay decides when to stop.
        bool open = !options->script.empty() || !options->replay.empty();
        long frames = options->frames >= 0 ? options->frames : open ? -1 : 600;
        Director& director = Director::getInstance();
        for (long i = 0; (frames < 0 || i < frames) && !director.isEndRequested(); ++i)
            backend.stepFrames(1, !options->screenshot.empty() && i + 1 == frames);
        // The game found out while its boot screen showed that it cannot go on.
        if (director.getExitStatus() != 0) {
            std::fprintf(stderr, "dravello: the game could not start; the lines above say why.\n");
            director.reset();
            backend.shutdown();
            return 1;
        }
        if (!options->screenshot.empty() && !backend.saveScreenshot(options->screenshot))
            rc = 1;
        if (!session.finish())
            rc = 1;
        director.reset();
        backend.shutdown();
    } else {
        WindowBackend backend;
        session.attach(backend, [&backend] { backend.toggleFullscreen(); });
        rc = runApplication(app->application(), backend, config);
        if (!session.finish())
            rc = 1;
        Director::getInstance().reset();
    }
    desktopHost.uninstall();
    AudioEngine::getInstance().end();
    SettingsStore::getInstance().close();
    return rc;
}
