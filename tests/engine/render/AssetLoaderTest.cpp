// The background loader: files read and decoded on worker threads, each asset
// finished on the main thread in the order asked for, failures logged there,
// nothing loaded twice, and nothing left running when it goes.
#include "RenderFixture.h"

#include "engine/audio/AudioEngine.h"
#include "engine/render/AssetLoader.h"
#include "engine/render/Sprite.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The frame and the picture are named separately. The frame covers {{0,0},{8,8}}, the whole of the
// 8x8 picture that writeSheet() makes.
std::string sheetPlist(const std::string& frame, const std::string& texture)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>frames</key><dict><key>)" +
           frame + R"(</key><dict><key>textureRect</key><string>{{0,0},{8,8}}</string></dict></dict>
<key>metadata</key><dict><key>format</key><integer>3</integer><key>textureFileName</key><string>)" +
           texture + "</string></dict></dict></plist>";
}

// A scene with one sprite of a frame at (20, 20).
RefPtr<Scene> sceneShowing(const std::string& frame)
{
    auto scene = Scene::create();
    auto sprite = Sprite::createWithSpriteFrameName(frame);
    sprite->setPosition(20, 20);
    scene->addChild(sprite);
    return scene;
}

// Waits at least 20 seconds before giving up, and gives up silently; a caller that needs the
// prefetches done has to ask isAnyPrefetching() afterwards.
void waitForPrefetches()
{
    for (int i = 0; i < 20000 && Texture::isAnyPrefetching(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Linux keeps one entry per live thread in this directory, so comparing two counts shows whether
// workers were started or are gone.
size_t threadsOfThisProcess()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

} // namespace

// Every file the engine opens goes through an opener that notes who read it
// and how often, and can hold one file back until let go.
class AssetLoaderTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // SetUp runs on the test's own thread, which is the main thread in every comparison below.
        m_main = std::this_thread::get_id();
        // Workers may log too, so the sink notes the calling thread with each line and takes the
        // lock.
        setLogSink([this](LogLevel, const std::string& line) {
            std::lock_guard lock(m_mutex);
            m_lines.emplace_back(std::this_thread::get_id(), line);
        });
        FileUtils::getInstance().setOpener([this](const std::string& path) { return open(path); });
    }
    void TearDown() override
    {
        // Comes first so that no thread is left waiting in open(). The opener is taken out next,
        // since it refers to this object.
        letGo();
        FileUtils::getInstance().setOpener(nullptr);
        RenderTest::TearDown();
    }

    // A sheet "<name>.plist" with one 8x8 frame "<name>.png" on "<name>.png".
    void writeSheet(const std::string& name)
    {
        writeSolidPNG(name + ".png", 8, 8, 0xFF336699u);
        writeFile(name + ".plist", sheetPlist(name + ".png", name + ".png"));
    }

    // Files whose name ends so wait in the opener until letGo().
    void holdBack(const std::string& suffix)
    {
        std::lock_guard lock(m_mutex);
        m_held = suffix;
    }
    // The waiting threads check m_held again when woken, so it is cleared before they are
    // notified.
    void letGo()
    {
        std::lock_guard lock(m_mutex);
        m_held.clear();
        m_changed.notify_all();
    }
    // Until a file ending so has been asked for.
    bool waitUntilOpened(const std::string& suffix)
    {
        std::unique_lock lock(m_mutex);
        // open() notes a file before holding it back, so a held file counts as opened. If nothing
        // comes within 20 seconds the result is false, and the test fails instead of hanging.
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return openedLocked(suffix); });
    }

    // The threads that read a file's bytes.
    std::set<std::thread::id> readers(const std::string& suffix)
    {
        std::lock_guard lock(m_mutex);
        std::set<std::thread::id> out;
        // One suffix may match several paths, and one path may be read by several threads; the set
        // joins them all.
        for (const auto& [path, who] : m_readBy)
            if (path.ends_with(suffix))
                out.insert(who.begin(), who.end());
        return out;
    }
    // How many times a file's bytes were read (opening it to see that it is
    // there reads none).
    int timesRead(const std::string& suffix)
    {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const auto& [path, count] : m_reads)
            if (path.ends_with(suffix))
                n += count;
        return n;
    }
    // Returns a copy, so a test can walk through the lines without the lock while others are
    // added.
    std::vector<std::pair<std::thread::id, std::string>> lines()
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

    std::thread::id m_main;

private:
    // The caller must hold m_mutex. The wait in waitUntilOpened() meets this, as a condition
    // variable runs its predicate with the lock held.
    bool openedLocked(const std::string& suffix) const
    {
        for (const auto& [path, who] : m_openedBy)
            if (path.ends_with(suffix))
                return true;
        return false;
    }

    // What is kept for one open stream: whose test it belongs to, whether it has been read yet,
    // and SDL's own read and close, which the wrappers call in the end.
    struct Tracked {
        AssetLoaderTest* test;
        std::string path;
        bool read = false;
        decltype(SDL_RWops::read) innerRead;
        decltype(SDL_RWops::close) innerClose;
    };

    // Called on whichever thread wants the file. It notes the request, waits while the file is
    // held back, and then returns SDL's stream with its read and close replaced. A missing file
    // gives null, but the request is noted all the same.
    SDL_RWops* open(const std::string& path)
    {
        {
            std::unique_lock lock(m_mutex);
            m_openedBy[path].push_back(std::this_thread::get_id());
            m_changed.notify_all();
            // The wait gives up m_mutex, so other threads can open their files meanwhile. An empty
            // m_held is tested separately because every path ends with the empty string.
            m_changed.wait(lock, [&] { return m_held.empty() || !path.ends_with(m_held); });
        }
        std::error_code ec;
        // The overload with an error code reports a missing path as false and does not throw on a
        // worker thread.
        if (!fs::is_regular_file(path, ec))
            return nullptr;
        SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
        if (!rw)
            return nullptr;
        // Reads and the close pass through, noting the first read.
        static std::mutex tracked;
        // SDL's callbacks are plain function pointers and cannot capture anything, so they find
        // their stream's entry here by its address. Being static, the map is reachable from the
        // lambdas without a capture.
        static std::map<SDL_RWops*, Tracked> all;
        {
            std::lock_guard lock(tracked);
            all[rw] = Tracked{this, path, false, nullptr, nullptr};
            // SDL's functions have to be saved before the fields are overwritten below, or the
            // wrappers would have nothing to call.
            all[rw].innerRead = rw->read;
            all[rw].innerClose = rw->close;
        }
        rw->read = [](SDL_RWops* ctx, void* ptr, size_t size, size_t n) -> size_t {
            Tracked t;
            {
                std::lock_guard lock(tracked);
                Tracked& entry = all[ctx];
                // Decoding a file takes many reads, but one opening counts once. A stream that is
                // opened and closed without a read never gets here, so a mere check for existence
                // is not counted.
                if (!entry.read && n > 0) {
                    entry.read = true;
                    // Taken while `tracked` is held. open() has let go of m_mutex before it takes
                    // `tracked`, so the two are never locked in the opposite order and cannot
                    // deadlock.
                    std::lock_guard testLock(entry.test->m_mutex);
                    ++entry.test->m_reads[entry.path];
                    entry.test->m_readBy[entry.path].insert(std::this_thread::get_id());
                }
                // The entry is copied so that the real read runs outside the lock; otherwise the
                // workers' reads would wait for one another.
                t = entry;
            }
            return t.innerRead(ctx, ptr, size, n);
        };
        rw->close = [](SDL_RWops* ctx) {
            decltype(SDL_RWops::close) inner = nullptr;
            {
                std::lock_guard lock(tracked);
                inner = all[ctx].innerClose;
                // The entry goes before the real close, which frees the stream: a new stream could
                // get the same address at once, and its entry would be the one erased.
                all.erase(ctx);
            }
            return inner(ctx);
        };
        return rw;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_held;
    std::map<std::string, std::vector<std::thread::id>> m_openedBy;
    std::map<std::string, int> m_reads;
    std::map<std::string, std::set<std::thread::id>> m_readBy;
    std::vector<std::pair<std::thread::id, std::string>> m_lines;
};

TEST_F(AssetLoaderTest, FinishesInTheOrderAskedWhateverOrderTheFilesDecodeIn)
{
    for (const char* name : {"a", "b", "c", "d"})
        writeSheet(name);
    // Just the picture is held: "a.plist" does not end in "a.png", so the first sheet is read and
    // its worker then stops at the picture.
    holdBack("a.png");
    std::vector<std::string> finished;
    {
        // Two workers: one waits on a's picture while the other decodes b
        // and c, and then starts on d.
        AssetLoader loader(2);
        for (const char* name : {"a", "b", "c", "d"})
            loader.addSpriteSheet(std::string(name) + ".plist", PixelFormat::RGBA8888, [&finished, name](bool ok) {
                finished.push_back(name + std::string(ok ? "" : "!"));
            });
        // With one worker stuck on a, the other must have worked through b and c to reach d's
        // sheet.
        ASSERT_TRUE(waitUntilOpened("d.plist"));

        // However generous the time allowed, nothing may be finished past an asset that is not
        // ready.
        loader.update(std::chrono::seconds(10));
        EXPECT_EQ(loader.getFinishedCount(), 0u) << "b and c are ready, but a comes first";
        EXPECT_EQ(SpriteFrameCache::getInstance().getSpriteFrameCount(), 0u);
        EXPECT_TRUE(finished.empty());

        letGo();
        // Waits for all four, which needs letGo() first: a's worker would otherwise stay in the
        // opener.
        loader.finish();
        EXPECT_TRUE(loader.isFinished());
        EXPECT_FALSE(AssetLoader::isAnyLoading());
    }
    EXPECT_EQ(finished, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(SpriteFrameCache::getInstance().getSpriteFrameCount(), 4u);
}

TEST_F(AssetLoaderTest, FilesAreReadOnWorkersAndAssetsFinishedOnTheMainThread)
{
    writeSheet("sheet");
    writeSolidPNG("picture.png", 4, 4, 0xFFFF0000u);
    std::vector<std::thread::id> callbacks;
    Texture* picture = nullptr;
    {
        AssetLoader loader;
        loader.addSpriteSheet("sheet.plist", PixelFormat::RGBA4444, [&](bool ok) {
            EXPECT_TRUE(ok);
            callbacks.push_back(std::this_thread::get_id());
        });
        loader.addImage("picture.png", PixelFormat::RGBA8888, [&](Texture* t) {
            picture = t;
            callbacks.push_back(std::this_thread::get_id());
        });
        loader.finish();
    }
    for (const char* file : {"sheet.plist", "sheet.png", "picture.png"}) {
        // An empty set would pass the check against the main thread, so it is ruled out first.
        const std::set<std::thread::id> who = readers(file);
        EXPECT_FALSE(who.empty()) << file;
        EXPECT_EQ(who.count(m_main), 0u) << file << " was read on the main thread";
    }
    // Two entries also show that each callback came exactly once.
    EXPECT_EQ(callbacks, (std::vector<std::thread::id>{m_main, m_main}));
    SpriteFrame* frame = SpriteFrameCache::getInstance().getSpriteFrameByName("sheet.png");
    ASSERT_NE(frame, nullptr);
    // The two assets were asked for in different formats, and each texture must have its own.
    EXPECT_EQ(frame->getTexture()->getPixelFormat(), PixelFormat::RGBA4444);
    ASSERT_NE(picture, nullptr);
    // The callback gets the texture the cache holds under the name asked for, not a separate one.
    EXPECT_EQ(picture, TextureCache::getInstance().getTextureForKey("picture.png"));
    EXPECT_EQ(picture->getPixelFormat(), PixelFormat::RGBA8888);
}

// One asset that cannot be loaded: the main thread logs what the synchronous
// path logs, and the asset's callback hears of it.
struct BadAssetCase {
    const char* name;
    bool garbageSheetPicture; // a readable sheet whose picture is not one
    // Queues the one bad asset. A callback adds 1 to `failures` when it is told that loading
    // failed.
    std::function<void(AssetLoader&, int& failures)> ask;
    // A part of the line expected in the log; it must turn up in exactly one line.
    const char* logged;
    const char* sound = nullptr; // a sound asked for, checked once finished
};

// gtest finds this by its name and prints the case's name in messages, where it would otherwise
// print the raw bytes of the struct.
void PrintTo(const BadAssetCase& c, std::ostream* os) { *os << c.name; }

class AssetLoaderFailureTest : public AssetLoaderTest, public testing::WithParamInterface<BadAssetCase> {};

TEST_P(AssetLoaderFailureTest, IsLoggedOnTheMainThreadAndTold)
{
    const BadAssetCase& c = GetParam();
    AudioEngine::getInstance().init(AudioOutput::None);
    if (c.garbageSheetPicture) {
        writeSheet("sheet");
        // Overwrites the good picture that writeSheet() made, so the plist still reads well and
        // just the picture fails.
        writeFile("sheet.png", std::string(512, 'x'));
    }
    int failures = 0;
    {
        AssetLoader loader;
        c.ask(loader, failures);
        loader.finish();
    }
    // addEffect() is given no callback here, so a sound's failure is counted by asking the audio
    // engine. That has to happen before end() below.
    if (c.sound)
        failures += !AudioEngine::getInstance().isEffectLoaded(c.sound);
    AudioEngine::getInstance().end();
    EXPECT_EQ(failures, 1);
    int named = 0;
    for (const auto& [who, line] : lines()) {
        EXPECT_EQ(who, m_main) << "logged on a worker: " << line;
        // The comparison adds 1 for a line that contains the text and 0 for another.
        named += line.find(c.logged) != std::string::npos;
    }
    EXPECT_EQ(named, 1) << c.logged;
}

// The function at the end makes the case's name part of the test's name, so names are limited to
// letters, digits and underscores and must differ from each other.
INSTANTIATE_TEST_SUITE_P(Assets, AssetLoaderFailureTest,
                         testing::Values(BadAssetCase{"MissingSheet", false,
                                                      [](AssetLoader& l, int& failures) {
                                                          l.addSpriteSheet("none.plist", PixelFormat::RGBA8888,
                                                                           [&failures](bool ok) { failures += !ok; });
                                                      },
                                                      "SpriteFrameCache: sheet not found: none.plist"},
                                         BadAssetCase{"GarbageSheetPicture", true,
                                                      [](AssetLoader& l, int& failures) {
                                                          l.addSpriteSheet("sheet.plist", PixelFormat::RGBA8888,
                                                                           [&failures](bool ok) { failures += !ok; });
                                                      },
                                                      "missing; no frames added"},
                                         BadAssetCase{"MissingPicture", false,
                                                      [](AssetLoader& l, int& failures) {
                                                          // A picture's callback gets the texture itself, so
                                                          // failure shows as a null pointer and not as false.
                                                          l.addImage("none.png", PixelFormat::RGBA8888,
                                                                     [&failures](Texture* t) { failures += !t; });
                                                      },
                                                      "TextureCache: picture not found: none.png"},
                                         BadAssetCase{"MissingSound", false,
                                                      [](AssetLoader& l, int&) { l.addEffect("audio/none.mp3"); },
                                                      "Audio: sound file not found: audio/none.mp3", "audio/none.mp3"}),
                         [](const testing::TestParamInfo<BadAssetCase>& info) { return std::string(info.param.name); });

TEST_F(AssetLoaderTest, WhatIsAskedForWhileItLoadsIsFinishedFirstAndNeverLoadedTwice)
{
    writeSheet("sheet");
    int done = 0;
    AssetLoader loader;
    loader.addSpriteSheet("sheet.plist", PixelFormat::RGBA8888, [&done](bool) { ++done; });
    EXPECT_TRUE(AssetLoader::isAnyLoading());

    // Asked for before any frame took it in.
    SpriteFrame* frame = SpriteFrameCache::getInstance().getSpriteFrameByName("sheet.png");
    // Neither update() nor finish() has been called yet: the lookup by name alone made the loader
    // complete the sheet and call back.
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(loader.isFinished());
    EXPECT_EQ(done, 1);

    // Asked for again, in every way: the same sheet and picture.
    EXPECT_TRUE(SpriteFrameCache::getInstance().addSpriteFramesWithFile("sheet.plist"));
    EXPECT_EQ(TextureCache::getInstance().addImage("sheet.png"), frame->getTexture());
    loader.update(std::chrono::seconds(1));
    loader.finish();
    // The later update() and finish() find nothing left to do, so the callback is not called a
    // second time.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(TextureCache::getInstance().getTextureCount(), 1u);
    EXPECT_EQ(timesRead("sheet.png"), 1);
    EXPECT_EQ(timesRead("sheet.plist"), 1);
}

TEST_F(AssetLoaderTest, GoingAwayWhileItLoadsStopsItsThreadsAndFinishesNothing)
{
    for (const char* name : {"a", "b", "c"})
        writeSheet(name);
    // Counted before the loader exists, so the same number afterwards means that its workers have
    // ended.
    const size_t before = threadsOfThisProcess();
    int done = 0;
    {
        AssetLoader loader(2);
        holdBack("a.png");
        for (const char* name : {"a", "b", "c"})
            loader.addSpriteSheet(std::string(name) + ".plist", PixelFormat::RGBA8888, [&done](bool) { ++done; });
        // From here one worker is known to be in the middle of a load, held in the opener, when
        // the threads are counted.
        ASSERT_TRUE(waitUntilOpened("a.png"));
        EXPECT_GT(threadsOfThisProcess(), before);
        // The loader's destructor runs at the end of this block and waits for its workers, so the
        // held one has to be released first.
        letGo();
    }
    EXPECT_EQ(threadsOfThisProcess(), before);
    // Nothing was finished by update() or finish(), and the destructor must not do so either: no
    // callbacks, no frames, no textures.
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(AssetLoader::isAnyLoading());
    EXPECT_EQ(SpriteFrameCache::getInstance().getSpriteFrameCount(), 0u);
    EXPECT_EQ(TextureCache::getInstance().getTextureCount(), 0u);
}

TEST_F(AssetLoaderTest, APrefetchedPictureIsDecodedOnceOnAWorkerAndTakenByAddImage)
{
    writeSolidPNG("logo.png", 16, 8, 0xFF00FF00u);
    const size_t before = threadsOfThisProcess();
    TextureCache::getInstance().prefetch("logo.png", PixelFormat::RGBA8888);
    // Takes over the prefetched picture, waiting for it if need be. One read in total, and not on
    // the main thread, shows that it was not decoded again here.
    Texture* logo = TextureCache::getInstance().addImage("logo.png");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->getPixelsWide(), 16);
    EXPECT_EQ(timesRead("logo.png"), 1);
    const std::set<std::thread::id> who = readers("logo.png");
    EXPECT_EQ(who.size(), 1u);
    EXPECT_EQ(who.count(m_main), 0u) << "decoded on the main thread";
    EXPECT_EQ(threadsOfThisProcess(), before) << "the worker is gone once the picture is taken";
}

TEST_F(AssetLoaderTest, APictureFittedAheadIsScaledOnTheWorkerAndTakenOnlyWithTheSameFit)
{
    writeSolidPNG("logo.png", 32, 8, 0xFF00FF00u);
    TextureCache::getInstance().prefetch("logo.png", PixelFormat::RGBA8888, {4, 10});
    Texture* logo = TextureCache::getInstance().addImage("logo.png", {4, 10});
    ASSERT_NE(logo, nullptr);
    // The fit {4, 10} turns the 32x8 picture into one 10 wide and 4 high. The picture's own shape
    // is not kept: at 4 to 1 a width of 10 would give a height of 2.5.
    EXPECT_EQ(logo->getPixelsWide(), 10);
    EXPECT_EQ(logo->getPixelsHigh(), 4);
    EXPECT_EQ(timesRead("logo.png"), 1);
    EXPECT_EQ(readers("logo.png").count(m_main), 0u) << "decoded and scaled on the main thread";
    // Another frame size than the one guessed: scaled from the file again, now.
    Texture* other = TextureCache::getInstance().addImage("logo.png", {8, 12});
    ASSERT_NE(other, nullptr);
    // A picture scaled to another fit is a texture of its own; the first one is neither changed
    // nor handed out again.
    EXPECT_NE(other, logo);
    EXPECT_EQ(other->getPixelsWide(), 12);
    // The second read is the new scaling, made from the file and not from the smaller picture
    // already loaded.
    EXPECT_EQ(timesRead("logo.png"), 2);
}

// Taken in during frames, a texture goes to the renderer at once; waited for
// (the player will not wait), it goes when first drawn.
TEST_F(AssetLoaderTest, FramesUploadWhatTheyTakeInAndAWaitLeavesItToTheFirstDraw)
{
    writeSheet("early");
    writeSheet("late");
    // Textures can only be uploaded ahead of drawing when the director has a renderer to give them
    // to.
    Director::getInstance().setRenderSink(renderer.get());
    AssetLoader loader;
    loader.addSpriteSheet("early.plist", PixelFormat::RGBA8888);
    loader.addSpriteSheet("late.plist", PixelFormat::RGBA8888);
    // With no time allowed, an update takes in one asset at the most, so the loop ends with
    // "early" done by a frame and "late" still open for finish().
    while (loader.getFinishedCount() == 0) {
        loader.update(std::chrono::microseconds(0)); // one at the most
        std::this_thread::yield();
    }
    loader.finish();
    Director::getInstance().setRenderSink(nullptr);
    Texture* early = SpriteFrameCache::getInstance().getSpriteFrameByName("early.png")->getTexture();
    Texture* late = SpriteFrameCache::getInstance().getSpriteFrameByName("late.png")->getTexture();
    EXPECT_GT(early->getDeviceByteSize(), 0u);
    // No device bytes for the second sheet: finish() took it in but left the upload to a draw that
    // never comes here.
    EXPECT_EQ(late->getDeviceByteSize(), 0u);
}

// A sheet asked for "when drawn" is only read: its frames are in, its pixels
// are not decoded until a frame draws it.
TEST_F(AssetLoaderTest, ASheetForLaterIsDecodedOnlyWhenFirstDrawn)
{
    writeSheet("now");
    writeSheet("later");
    Director::getInstance().setRenderSink(renderer.get());
    {
        AssetLoader loader(1);
        loader.addSpriteSheet("now.plist", PixelFormat::RGBA4444);
        loader.addSpriteSheet("later.plist", PixelFormat::RGBA4444, {}, AssetLoader::Upload::WhenDrawn);
        // Uses update() and not finish(), since waiting would leave "now" without its upload as
        // well, and the two sheets could not be told apart.
        while (!loader.isFinished()) {
            loader.update(std::chrono::seconds(1));
            std::this_thread::yield();
        }
    }
    Director::getInstance().setRenderSink(nullptr);
    Texture* now = SpriteFrameCache::getInstance().getSpriteFrameByName("now.png")->getTexture();
    Texture* later = SpriteFrameCache::getInstance().getSpriteFrameByName("later.png")->getTexture();
    EXPECT_GT(now->getDeviceByteSize(), 0u);
    EXPECT_EQ(now->getCpuByteSize(), 0u) << "a picture from a file keeps no copy once on the renderer";
    // The frame and the texture exist and the size is known, yet there are no pixels in memory or
    // on the renderer.
    EXPECT_FALSE(later->hasPixels());
    EXPECT_EQ(later->getCpuByteSize(), 0u);
    EXPECT_EQ(later->getPixelsWide(), 8);
    EXPECT_EQ(later->getPixelsHigh(), 8);
    EXPECT_EQ(timesRead("later.png"), 1) << "only its header";

    RefPtr<Scene> scene = sceneShowing("later.png");
    drawFrame(*scene);
    // pixel() counts rows from the top, so kH - 20 is the sprite's middle at y 20. The mask drops
    // the alpha. 0x336699 survives 4 bits per channel unchanged, since 3, 6 and 9 widen back to
    // 0x33, 0x66 and 0x99.
    EXPECT_EQ(pixel(20, kH - 20) & 0xFFFFFF, 0x336699u);
    // One read for the header while loading and one for the pixels at the first draw.
    EXPECT_EQ(timesRead("later.png"), 2);
    EXPECT_TRUE(readers("later.png").count(m_main)) << "nothing asked for it ahead";
    EXPECT_GT(later->getDeviceByteSize(), 0u);
    EXPECT_EQ(later->getCpuByteSize(), 0u);
}

// Asked for ahead, the pixels are decoded on another thread and the first draw
// only takes them in; let go of, they are decoded again when next drawn.
TEST_F(AssetLoaderTest, APrefetchedPictureIsDecodedAwayFromTheMainThreadAndCanBeLetGo)
{
    writeSheet("later");
    {
        AssetLoader loader(1);
        loader.addSpriteSheet("later.plist", PixelFormat::RGBA4444, {}, AssetLoader::Upload::WhenDrawn);
        loader.finish();
    }
    Texture* later = SpriteFrameCache::getInstance().getSpriteFrameByName("later.png")->getTexture();
    ASSERT_FALSE(later->hasPixels());
    later->prefetchPixels();
    // True straight after the call, whether or not the worker is done: pixels on their way count
    // as held.
    EXPECT_TRUE(later->hasPixels());
    waitForPrefetches();
    ASSERT_FALSE(Texture::isAnyPrefetching());
    // The header and then the prefetch; the thread check below covers both reads.
    EXPECT_EQ(timesRead("later.png"), 2);
    EXPECT_FALSE(readers("later.png").count(m_main));
    EXPECT_EQ(later->getCpuByteSize(), 8u * 8u * 2u) << "its 16-bit pixels, waiting for the first draw";
    later->prefetchPixels(); // held already: nothing more
    EXPECT_EQ(timesRead("later.png"), 2);

    RefPtr<Scene> scene = sceneShowing("later.png");
    drawFrame(*scene);
    EXPECT_EQ(pixel(20, kH - 20) & 0xFFFFFF, 0x336699u);
    EXPECT_EQ(timesRead("later.png"), 2) << "not decoded a second time";
    // Once on the renderer, the copy in memory is dropped, as for any picture that can be read
    // from its file again.
    EXPECT_EQ(later->getCpuByteSize(), 0u);
    // The first decode is not a reload; the count goes up only when pixels that were let go are
    // decoded again, as further down.
    EXPECT_EQ(later->getReloadCount(), 0);

    later->unloadPixels();
    EXPECT_FALSE(later->hasPixels());
    EXPECT_EQ(later->getDeviceByteSize(), 0u);
    // Nothing asks for the pixels here; drawing the sprite is enough to bring them back, at the
    // cost of a third read.
    drawFrame(*scene);
    EXPECT_EQ(pixel(20, kH - 20) & 0xFFFFFF, 0x336699u);
    EXPECT_EQ(timesRead("later.png"), 3);
    EXPECT_EQ(later->getReloadCount(), 1);
}

// A picture for later whose file is gone or damaged by the time it is needed
// (drawn at once, or asked for ahead) is drawn as nothing: said once in the
// log, never decoded again frame after frame, and nothing else suffers.
TEST_F(AssetLoaderTest, APictureForLaterThatCannotBeDecodedIsDrawnAsNothingAndSaidOnce)
{
    struct Case {
        const char* name;
        bool damaged; // else removed
        bool ahead;   // prefetched before the first draw
    };
    // Both kinds of damage are tried both ways, since a prefetch meets the broken file on another
    // thread than a draw does.
    for (const Case& c : {Case{"gone", false, false}, Case{"damaged", true, false}, Case{"gone ahead", false, true},
                          Case{"damaged ahead", true, true}}) {
        SCOPED_TRACE(c.name);
        // Each round needs a fresh start: with the frames and textures of the last one still
        // cached, the sheets would not be loaded again.
        SpriteFrameCache::getInstance().removeAllSpriteFrames();
        TextureCache::getInstance().removeAllTextures();
        writeSheet("later");
        writeSheet("fine");
        {
            AssetLoader loader(1);
            loader.addSpriteSheet("later.plist", PixelFormat::RGBA4444, {}, AssetLoader::Upload::WhenDrawn);
            loader.addSpriteSheet("fine.plist", PixelFormat::RGBA4444);
            // The files are still good at this point, so the sheet's frames and the picture's size
            // are in before the picture is spoiled.
            loader.finish();
        }
        // The damaged file keeps the PNG signature at its start, so it still looks like a picture
        // and fails only when its contents are decoded.
        if (c.damaged)
            writeFile("later.png", "\x89PNG\r\n\x1a\n but not a picture after all");
        else
            fs::remove(dir / "later.png");
        Texture* later = SpriteFrameCache::getInstance().getSpriteFrameByName("later.png")->getTexture();
        if (c.ahead) {
            later->prefetchPixels();
            waitForPrefetches();
        }
        // Taken after the prefetch, so lines from the loading and the prefetch do not count: the
        // one message must come with the drawing.
        const size_t linesBefore = lines().size();

        auto scene = Scene::create();
        auto broken = Sprite::createWithSpriteFrameName("later.png");
        auto fine = Sprite::createWithSpriteFrameName("fine.png");
        ASSERT_TRUE(broken && fine);
        broken->setPosition(20, 20);
        fine->setPosition(60, 20);
        scene->addChild(broken);
        scene->addChild(fine);
        drawFrame(*scene);
        // Whether a read is counted differs between a missing and a damaged file, so later frames
        // are compared with this number and not with a fixed one.
        const int readsAfterFirst = timesRead("later.png");
        for (int i = 0; i < 2; ++i)
            drawFrame(*scene);
        EXPECT_EQ(pixel(20, kH - 20) & 0xFFFFFF, 0u) << "nothing drawn, not garbage";
        // The sprite beside it is drawn in full, so the failure stays with the one picture.
        EXPECT_EQ(pixel(60, kH - 20) & 0xFFFFFF, 0x336699u);
        EXPECT_TRUE(later->isUnreadable());
        EXPECT_EQ(timesRead("later.png"), readsAfterFirst) << "no decode after the failed one";
        int said = 0;
        const auto all = lines();
        // Starts at the lines written since the drawing began and counts those that name the
        // picture, over all three frames.
        for (size_t i = linesBefore; i < all.size(); ++i)
            said += all[i].second.find("later.png") != std::string::npos;
        EXPECT_EQ(said, 1);
    }
}
