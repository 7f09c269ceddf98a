// The game played with its assets served from memory behind RWops, as an APK
// serves them on the phone: every scene comes up whole, with no asset missing.
#include "tests/support/GameFixture.h"
#include "tests/support/MemoryArchive.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/scene/Director.h"
#include "game/menus/MainScreen.h"
#include "game/menus/MoreGames.h"
#include "game/menus/TutorialScene.h"
#include "game/run/GameScene.h"
#include "game/shop/DailyGoodieScene.h"
#include "game/shop/ItemSelector.h"
#include "game/shop/ShopScene.h"
#include "game/state/Conf.h"

#include <functional>

using namespace engine;

namespace {

// The scene is made when the tour reaches the stop, not when the list is built, so it sees the
// state its own lambda has just set.
struct Stop {
    const char* name;
    std::function<RefPtr<Scene>()> make;
    std::function<bool(const GameFixture&)> arrived;
};

// Looks among the running scene's direct children for one that casts to T, so a layer nested
// deeper does not count; with no running scene the answer is no.
template <class T>
std::function<bool(const GameFixture&)> shows()
{
    return [](const GameFixture& f) {
        Scene* s = Director::getInstance().getRunningScene();
        if (!s)
            return false;
        for (Node* child : s->getChildren())
            if (dynamic_cast<T*>(child))
                return true;
        return false;
        (void)f;
    };
}

} // namespace

class AssetArchiveTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // Sounds loaded by an earlier test of this process would not be read again.
        AudioEngine::getInstance().end();
        m_archive = std::make_unique<MemoryArchive>(assetsDir());
        m_archive->install();
        // Lines below Warn are dropped; the others get the current m_where in front, so a failure
        // names the stop that logged them.
        setLogSink([this](LogLevel level, const std::string& line) {
            if (level >= LogLevel::Warn)
                m_warnings.push_back(m_where + ": " + line);
        });
    }
    void TearDown() override
    {
        // Uninstalled while m_archive still owns the archive, as members are destroyed after
        // TearDown. Ending the audio then keeps sounds read from memory out of the next test.
        MemoryArchive::uninstall();
        AudioEngine::getInstance().end();
        GameFixture::TearDown();
    }

    std::unique_ptr<MemoryArchive> m_archive;
    std::vector<std::string> m_warnings;
    std::string m_where = "boot";
};

TEST_F(AssetArchiveTest, EverySceneComesUpWithItsAssetsReadFromMemory)
{
    // Were this path on disk, files could be read from there and the test would pass without the
    // archive.
    ASSERT_FALSE(std::filesystem::exists(MemoryArchive::kRoot));
    launchToMainScreen();
    ASSERT_NE(runningLayer<MainScreen>(), nullptr);
    EXPECT_TRUE(AudioEngine::getInstance().isBackgroundMusicPlaying()) << "the music streams from memory";

    Conf* conf = Conf::getInstance();
    std::vector<Stop> tour = {
        {"tutorial", [] { return TutorialScene::createScene(); }, shows<TutorialScene>()},
        {"more games 0", [] { return MoreGames::createScene(0); }, shows<MoreGames>()},
        {"more games 1", [] { return MoreGames::createScene(1); }, shows<MoreGames>()},
        {"daily reward", [] { return DailyGoodieScene::createScene(); }, shows<DailyGoodieScene>()},
    };
    // page is captured by value because the lambda runs after this loop has ended.
    for (int page = 0; page < 4; ++page)
        tour.push_back({"shop", [page] { return ShopScene::createScene(page); }, shows<ShopScene>()});
    for (int page = 0; page < 2; ++page)
        tour.push_back({"selector", [page] { return ItemSelector::createScene(page); }, shows<ItemSelector>()});
    // The world is set inside the lambda, before setWorld() and the scene are called for. Set in
    // the loop itself, it would be 2 for all three runs.
    for (int world = 0; world < 3; ++world)
        tour.push_back({"run",
                        [conf, world] {
                            conf->world = world;
                            conf->setWorld();
                            return GameScene::createScene();
                        },
                        shows<GameScene>()});

    for (const Stop& stop : tour) {
        SCOPED_TRACE(stop.name);
        m_where = stop.name;
        Director::getInstance().pushScene(stop.make());
        step(45);
        stepDrawn(15);
        EXPECT_TRUE(stop.arrived(*this));
        if (runningLayer<GameScene>())
            key(kKeyBack); // the pause overlay's pictures too
        stepDrawn(10);
        // Popping the stop lets the next one be pushed over the main screen and not over its
        // predecessor.
        Director::getInstance().popScene();
        step(2);
    }

    // (A tutorial started straight from the main screen spawns before its
    // speed is set; that line says nothing about assets.)
    std::string warnings;
    // The whole line is matched, stop name included: the same words logged at another stop still
    // fail the test.
    for (const auto& w : m_warnings)
        if (w != "tutorial: OC: traffic before a speed was set")
            warnings += w + "\n";
    EXPECT_EQ(warnings, "");

    // Pictures, sheets and fonts came from the archive ...
    const std::set<std::string> opened = m_archive->opened();
    const std::string folder = "img/HDR/"; // the class of a 1280-pixel window
    int expected = 0;
    for (const auto& [name, bytes] : m_archive->files()) {
        std::filesystem::path p(name);
        const std::string ext = p.extension().string();
        // rfind(folder, 0) == 0 tests for a prefix. A picture belongs to a sheet when a .plist of
        // the same stem lies beside it: img/HDR/world1.png counts if img/HDR/world1.plist is in
        // the archive.
        bool sheet = name.rfind(folder, 0) == 0 &&
                     (ext == ".plist" || m_archive->files().count(folder + p.stem().string() + ".plist"));
        bool wanted = sheet || (name.rfind("fonts/", 0) == 0 && ext != ".txt") || name == "img/logo.png" ||
                      name.find("_Header") != std::string::npos;
        if (!wanted)
            continue;
        // Counted so that the loop cannot pass by finding nothing to check; the sum below asks for
        // at least 11 files.
        ++expected;
        EXPECT_TRUE(opened.count(name)) << name << " was never read";
    }
    EXPECT_GE(expected, 6 + 2 + 1 + 2) << "three sheets and their pictures, two fonts, the logo, two headers";
    // ... and every sound decodes from it.
    int sounds = 0;
    // The music is left out because it streams, which the check after the launch covers. An effect
    // id of 0 means the sound did not play.
    for (const auto& [name, bytes] : m_archive->files())
        if (name.rfind("audio/", 0) == 0 && name != "audio/music.mp3") {
            ++sounds;
            EXPECT_NE(AudioEngine::getInstance().playEffect(name), 0u) << name;
        }
    EXPECT_GE(sounds, 11);
}
