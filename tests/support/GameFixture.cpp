/*
 * Runs the game inside a test on a headless backend, with the settings store and the desktop host
 * sharing one temporary folder. SetUp() prepares that folder, clears the shared caches and
 * installs the host, but starts nothing; launch() or launchToMainScreen() does that afterwards.
 * The application object, caches, store and director outlive a single test, so they are put back
 * by hand between launches and tests.
 */
#include "GameFixture.h"

#include "engine/base/FileUtils.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/store/SettingsStore.h"
#include "game/app/GameApp.h"
#include "game/state/Clock.h"
#include "game/state/Conf.h"
#include "host/desktop/DesktopHost.h"

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace engine;

namespace {
// The application object is one per process, as on the phone.
GameApp* theApp()
{
    // Being a function-local static, the object is made on the first call and shared by later
    // tests in the process.
    static GameApp* app = dravelloAppInit();
    return app;
}
} // namespace

engine::Application& GameFixture::app() { return theApp()->application(); }

std::string GameFixture::assetsDir() { return DRAVELLO_TEST_ASSETS_DIR; }

void GameFixture::SetUp()
{
    GameTestBase::SetUp();
    FileUtils::getInstance().setAssetsRoot(assetsDir());
    FileUtils::getInstance().setSearchResolutionsOrder({});
    SpriteFrameCache::getInstance().removeAllSpriteFrames();
    TextureCache::getInstance().removeAllTextures();
    Texture::setDefaultPixelFormat(PixelFormat::RGBA8888);

    openStore();
    Conf::getInstance()->reset();

    host::DesktopHostOptions options;
    // The host gets the store's folder, which is where analytics() looks for its log.
    options.dataFolder = m_folder;
    options.openBrowser = false;
    m_host = std::make_unique<host::DesktopHost>(options);
    m_host->install();
}

void GameFixture::launch(int width, int height)
{
    ASSERT_TRUE(m_backend.init({"Dravello", width, height}));
    ASSERT_TRUE(m_backend.launch(app()));
}

void GameFixture::relaunch(int width, int height)
{
    // The running scene and backend go first, then the store closes, and only then are caches and
    // Conf cleared for the new start. The host stays installed throughout.
    Director::getInstance().reset();
    m_backend.shutdown();
    SettingsStore::getInstance().close();
    SpriteFrameCache::getInstance().removeAllSpriteFrames();
    TextureCache::getInstance().removeAllTextures();
    Texture::setDefaultPixelFormat(PixelFormat::RGBA8888);
    FileUtils::getInstance().setSearchResolutionsOrder({});
    Conf::getInstance()->reset();
    // A damaged or unwritable folder is what some tests relaunch on.
    SettingsStore::getInstance().open(m_folder);
    launch(width, height);
}

void GameFixture::TearDown()
{
    Director::getInstance().reset();
    m_backend.shutdown();
    if (m_host)
        m_host->uninstall();
    // The host goes before the base class deletes the folder it was given.
    m_host.reset();
    GameTestBase::TearDown();
}

void GameFixture::tapNode(const Node* node)
{
    ASSERT_NE(node, nullptr);
    Size s = node->getContentSize();
    // The centre is taken in the node's own coordinates, (40, 30) for an 80 x 60 node, then
    // converted to the world position that tap() needs.
    tap(node->convertToWorldSpace({s.width / 2, s.height / 2}).x,
        node->convertToWorldSpace({s.width / 2, s.height / 2}).y);
}

void GameFixture::launchToMainScreen(int width, int height)
{
    launch(width, height);
    step(180);
    settle();
}

void GameFixture::settle()
{
    for (int i = 0; i < 60 && Director::getInstance().isInTransition(); ++i)
        step(1);
}

std::string GameFixture::analytics() const
{
    std::ifstream in(dataDir() / "analytics.jsonl");
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int GameFixture::countAnalytics(const std::string& needle) const
{
    std::string text = analytics();
    int n = 0;
    // The search resumes after the whole match, so overlaps are not counted: "aa" occurs twice in
    // "aaaa".
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++n;
    return n;
}

void GameFixture::screenshot(const std::string& name)
{
    m_backend.saveScreenshot((std::filesystem::path(DRAVELLO_TEST_SHOTS_DIR) / name).string());
}
