// The library's own start, the way Android runs it: the Java VM hands itself
// over in JNI_OnLoad when the activity loads the library, then SDL's activity
// runs SDL_main on its own thread. A desktop program may call SDL_main too.
#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/jni/JniHelper.h"
#include "engine/platform/WindowBackend.h"
#include "engine/scene/Director.h"
#include "engine/store/SettingsStore.h"
#include "game/app/GameApp.h"
#include "game/bridge/GameSharing.h"
#include "host/desktop/DesktopHost.h"

#ifdef DRAVELLO_HAVE_JVM
#include "engine/jni/JvmBackend.h"
#endif

#include <SDL.h>

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace engine;

#ifdef DRAVELLO_HAVE_JVM
// Runs on the Java thread that loads the library, whose class loader sees the
// application's classes (Android's native threads see only the system's).
extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*)
{
    auto backend = JvmBackend::withLoaderOf(vm, GameSharing::m_activity);
    if (!backend->isUsable()) {
        log(LogLevel::Error, "JNI: no class loader; the host's methods cannot be called");
        return JNI_VERSION_1_6;
    }
    JniHelper::setBackend(backend);
    log(LogLevel::Info, "JNI: the host is the Java VM");
    return JNI_VERSION_1_6;
}
#endif

namespace {

struct StartOptions {
    std::string assetsDir;
    std::string dataDir;
};

// Android passes no arguments; a desktop caller may name both folders.
bool parseStartOptions(int argc, char* argv[], StartOptions& out)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        std::string* value = arg == "--assets" ? &out.assetsDir : arg == "--data-dir" ? &out.dataDir : nullptr;
        if (!value || i + 1 >= argc || !argv[i + 1] || !*argv[i + 1]) {
            log(LogLevel::Error, "main: SDL_main takes --assets DIR and --data-dir DIR; \"%s\" is not understood",
                arg.c_str());
            return false;
        }
        *value = argv[++i];
    }
    return true;
}

#ifndef __ANDROID__
// The assets beside the library (the build tree) or under share/ (installed).
std::string assetsBesideLibrary()
{
    namespace fs = std::filesystem;
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&parseStartOptions), &info) || !info.dli_fname)
        return {};
    const fs::path dir = fs::path(info.dli_fname).parent_path();
    for (const fs::path& c : {dir / "assets", dir / ".." / "share" / "dravello" / "assets"}) {
        std::error_code ec;
        if (fs::is_directory(c, ec))
            return c.lexically_normal().string();
    }
    return {};
}
#endif

} // namespace

extern "C" __attribute__((visibility("default"))) int SDL_main(int argc, char* argv[])
{
    SDL_SetMainReady();
    StartOptions options;
    if (!parseStartOptions(argc, argv, options))
        return 2;
    BackendConfig config;
#ifdef __ANDROID__
    // The assets inside the APK; the app's private folder for the settings.
    FileUtils::getInstance().setAssetsRoot(options.assetsDir);
    const char* internal = SDL_AndroidGetInternalStoragePath();
    std::string dataDir = !options.dataDir.empty() ? options.dataDir : internal ? internal : "";
    config.fullscreen = true;
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
    // The back button comes to the game as AC Back instead of ending the activity.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
#else
    std::string assets = !options.assetsDir.empty() ? options.assetsDir : assetsBesideLibrary();
    if (assets.empty()) {
        log(LogLevel::Error, "main: no assets folder beside the library; pass --assets DIR");
        return 1;
    }
    FileUtils::getInstance().setAssetsRoot(assets);
    std::string dataDir = !options.dataDir.empty() ? options.dataDir : SettingsStore::defaultDataFolder();
#endif
    // The logo decodes while the sound device, the settings and the window are opened.
    GameApp::prepareLaunch();
    AudioEngine::getInstance().init(AudioOutput::Device);
    SettingsStore::getInstance().open(dataDir);
    // Without a Java host (a desktop program) the desktop host answers.
    std::unique_ptr<host::DesktopHost> desktopHost;
    if (!JniHelper::getBackend()) {
        host::DesktopHostOptions hostOptions;
        hostOptions.dataFolder = dataDir;
        desktopHost = std::make_unique<host::DesktopHost>(hostOptions);
        desktopHost->install();
    }

    // Android may run SDL_main again in the same process; the launch adds its
    // picture class's folder afresh.
    FileUtils::getInstance().setSearchResolutionsOrder({});
    // One application object for the life of the process, as the start hook makes it.
    static GameApp* app = dravelloAppInit();
    int rc = 0;
    {
        WindowBackend backend;
        rc = runApplication(app->application(), backend, config);
        Director::getInstance().reset();
    }
    AudioEngine::getInstance().end();
    SettingsStore::getInstance().close();
    if (desktopHost)
        desktopHost->uninstall();
    log(LogLevel::Info, "main: stopped (%d)", rc);
    return rc;
}
