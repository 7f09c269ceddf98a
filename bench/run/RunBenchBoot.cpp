/*
 * Boots a whole game inside a benchmark process and takes it down again. The engine's singletons
 * outlive any one game, so boot() first clears what an earlier game left in them, then opens the
 * settings store, pins the clock, installs the host and launches the application on the headless
 * backend. shutdown() undoes these steps and deletes the data folder only if boot() made it.
 * startRun() then pushes a run over whatever scene is showing.
 */
#include "RunBenchBoot.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/store/SettingsStore.h"
#include "game/app/GameApp.h"
#include "game/run/GameScene.h"
#include "game/state/Clock.h"
#include "game/state/Conf.h"
#include "host/desktop/DesktopHost.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

using namespace engine;

namespace bench {

namespace {
// One application object per process, as on the phone.
GameApp* theApp()
{
    // Initialised on the first call only, so a second boot() launches the same object again.
    static GameApp* app = dravelloAppInit();
    return app;
}
} // namespace

std::string defaultAssetsDir() { return DRAVELLO_BENCH_ASSETS_DIR; }

HeadlessGame::HeadlessGame() = default;

HeadlessGame::~HeadlessGame() { shutdown(); }

bool HeadlessGame::boot(const std::string& assets, int width, int height, const std::string& dataDir)
{
    shutdown();
    Director::getInstance().reset();
    FileUtils::getInstance().setAssetsRoot(assets);
    FileUtils::getInstance().setSearchResolutionsOrder({});
    SpriteFrameCache::getInstance().removeAllSpriteFrames();
    TextureCache::getInstance().removeAllTextures();
    Texture::setDefaultPixelFormat(PixelFormat::RGBA8888);
    GameApp::prepareLaunch(width, height); // as the launcher does
    AudioEngine::getInstance().init(AudioOutput::None);

    // mkdtemp() writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/dravello-bench-XXXXXX";
    m_ownDataDir = dataDir.empty();
    if (m_ownDataDir && !mkdtemp(pattern)) {
        std::fprintf(stderr, "bench: cannot make a temporary folder\n");
        return false;
    }
    m_dataDir = m_ownDataDir ? std::string(pattern) : dataDir;
    SettingsStore::getInstance().close();
    if (!SettingsStore::getInstance().open(m_dataDir.string())) {
        std::fprintf(stderr, "bench: cannot open a settings store in %s\n", m_dataDir.c_str());
        return false;
    }
    // A fresh launch: every value at its default, both random generators at their start.
    Conf::getInstance()->reset();
    GameClock::setFixed({2026, 3, 14, 12, 0, 0});

    host::DesktopHostOptions options;
    options.dataFolder = m_dataDir.string();
    options.openBrowser = false;
    m_host = std::make_unique<host::DesktopHost>(options);
    m_host->install();
    // Set before the launch, so that shutdown() still takes the host and the backend down when the
    // launch fails.
    m_booted = true;

    if (!m_backend.init({"Dravello", width, height}) || !m_backend.launch(theApp()->application())) {
        std::fprintf(stderr, "bench: the game did not launch at %dx%d\n", width, height);
        return false;
    }
    return true;
}

void HeadlessGame::shutdown()
{
    if (!m_booted)
        return;
    // Cleared first: the destructor calls shutdown() again after an explicit one, and that second
    // call must do nothing.
    m_booted = false;
    Director::getInstance().reset();
    m_backend.shutdown();
    if (m_host)
        m_host->uninstall();
    m_host.reset();
    SettingsStore::getInstance().close();
    GameClock::useSystem();
    // With an error code remove_all() reports a failure instead of throwing, which matters because
    // the destructor comes through here.
    std::error_code ec;
    if (m_ownDataDir)
        std::filesystem::remove_all(m_dataDir, ec);
}

GameScene* HeadlessGame::startRun()
{
    RefPtr<Scene> scene = GameScene::createScene();
    if (!scene)
        return nullptr;
    auto* run = dynamic_cast<GameScene*>(scene->getChildByTag(GameScene::kLayerTag));
    Director::getInstance().pushScene(scene);
    return run;
}

} // namespace bench
