// Soak: many autoplayed runs in one headless process, for the sanitizers to
// watch (built with AddressSanitizer, LeakSanitizer and UBSan) and for the
// resident memory to be sampled after every run. The game boots as the
// launcher boots it, with fresh settings in a temporary folder; the driving
// bot plays run after run. Each run has a frame budget: a run still going
// when it is spent is left the way a player leaves it (back key, "Exit"), so
// that many runs fit in a short time. Every fourth run the bot does not steer
// and the run ends in its result panel.
//
//   dravello_soak --runs N [--frames-per-run F] [--window WxH] [--draw-every K]
//                 [--assets DIR] [--memory-from R] [--memory-slack-kib S] [--verbose]
//
// Prints one line per run and a summary; exits non-zero when the resident
// memory after run R (default 100, or half the runs when fewer) and at the
// end differ by more than S KiB (default 1024; judged from 20 runs on), or
// when the bot gets stuck.
// Memory is read back on the main screen after each run; "after run R" and
// "at the end" are the medians of ten runs there.
// Sanitizer reports end the process on their own.

#include "launcher/autopilot/Autopilot.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/KeyCode.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/render/FontCache.h"
#include "engine/render/Label.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "engine/store/SettingsStore.h"
#include "game/app/GameApp.h"
#include "game/run/GameScene.h"
#include "host/desktop/DesktopHost.h"

#include <malloc.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
// From the AddressSanitizer runtime (its header does not come with gcc here).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct SoakOptions {
    int runs = 200;
    uint64_t framesPerRun = 900; // 15 s of play
    int width = 1280, height = 720;
    int drawEvery = 300; // frames; 0: never draw
    std::string assets = DRAVELLO_SOAK_ASSETS_DIR;
    int memoryFrom = -1; // run after which memory is compared with the end
    long memorySlackKiB = 1024;
    bool verbose = false; // the game's log on stderr
};

bool parse(int argc, char** argv, SoakOptions& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--verbose") {
            o.verbose = true;
            continue;
        }
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v)
            return false;
        if (a == "--runs")
            o.runs = std::max(1, std::atoi(v));
        else if (a == "--frames-per-run")
            o.framesPerRun = static_cast<uint64_t>(std::max(60, std::atoi(v)));
        else if (a == "--window") {
            if (std::sscanf(v, "%dx%d", &o.width, &o.height) != 2 || o.width < 100 || o.height < 100)
                return false;
        } else if (a == "--draw-every")
            o.drawEvery = std::max(0, std::atoi(v));
        else if (a == "--assets")
            o.assets = v;
        else if (a == "--memory-from")
            o.memoryFrom = std::atoi(v);
        else if (a == "--memory-slack-kib")
            o.memorySlackKiB = std::atol(v);
        else
            return false;
        ++i;
    }
    return true;
}

// Resident memory of this process, KiB: all of it, and the part that is
// neither program code nor mapped files (heap, stacks; what leaks).
struct Resident {
    long total = 0, anonymous = 0;
};

Resident resident()
{
    Resident r;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            r.total = std::atol(line.c_str() + 6);
        else if (line.rfind("RssAnon:", 0) == 0)
            r.anonymous = std::atol(line.c_str() + 8);
    }
    return r;
}

// Bytes the program holds from the allocator.
double heapKiB()
{
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<double>(__sanitizer_get_current_allocated_bytes()) / 1024;
#else
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / 1024;
#endif
}

// What the engine keeps between runs; growth here shows where memory goes.
std::string engineCounts()
{
    Director& d = Director::getInstance();
    char buf[256];
    std::snprintf(buf, sizeof buf, "textures %zu, frames %zu, fonts %zu, listeners %zu, updates %zu, heap %.0f KiB",
                  TextureCache::getInstance().getTextureCount(), SpriteFrameCache::getInstance().getSpriteFrameCount(),
                  FontCache::getInstance().getFontCount(), d.getEventDispatcher().listenerCount(),
                  d.getScheduler().updateCount(), heapKiB());
    return buf;
}

GameScene* runningRun()
{
    Scene* s = Director::getInstance().getRunningScene();
    return s ? dynamic_cast<GameScene*>(s->getChildByTag(GameScene::kLayerTag)) : nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    SoakOptions o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: dravello_soak --runs N [--frames-per-run F] [--window WxH] [--draw-every K] "
                             "[--assets DIR] [--memory-from R] [--memory-slack-kib S] [--verbose]\n");
        return 2;
    }
    if (o.memoryFrom < 0)
        o.memoryFrom = std::min(100, std::max(1, o.runs / 2));

    setLogQuiet(!o.verbose);
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(o.assets) / "img" / "HD" / "sprite.plist", ec)) {
        std::fprintf(stderr, "dravello_soak: no assets in %s (build the assets target)\n", o.assets.c_str());
        return 1;
    }
    // Sheets name their pictures relative to themselves; a relative root would
    // be prefixed twice.
    FileUtils::getInstance().setAssetsRoot(fs::absolute(o.assets, ec).lexically_normal().string());
    std::string pattern = (fs::temp_directory_path() / "dravello-soak-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("dravello_soak: mkdtemp");
        return 1;
    }
    const fs::path data = pattern;

    AudioEngine::getInstance().init(AudioOutput::None);
    SettingsStore::getInstance().open(data.string());
    host::DesktopHostOptions hostOptions;
    hostOptions.dataFolder = data.string();
    hostOptions.openBrowser = false;
    auto desktopHost = std::make_unique<host::DesktopHost>(hostOptions);
    desktopHost->install();

    GameApp* app = dravelloAppInit();
    auto backend = std::make_unique<HeadlessBackend>();
    BackendConfig config;
    config.width = o.width;
    config.height = o.height;
    if (!backend->init(config) || !backend->launch(app->application())) {
        std::fprintf(stderr, "dravello_soak: the game did not start\n");
        return 1;
    }

    autopilot::AutopilotOptions driving;
    driving.panelFrames = 10;
    driving.menuFrames = 10;
    autopilot::AutopilotOptions idle = driving;
    idle.steering = false;
    autopilot::Autopilot driver(driving), idler(idle);

    // A run counts from its first frame until its scene is gone.
    int done = 0, results = 0, cut = 0;
    uint64_t frame = 0, totalFrames = 0;
    std::vector<long> memory; // after each run
    Director& director = Director::getInstance();
    const auto start = std::chrono::steady_clock::now();
    bool stuck = false;
    while (done < o.runs && !director.isEndRequested()) {
        autopilot::Autopilot& bot = done % 4 == 3 ? idler : driver;
        backend->frameHook = [&bot](uint64_t f) { bot.onFrame(f); };

        // Into the next run.
        uint64_t waited = 0;
        while (!runningRun() && waited++ < 2000) {
            backend->stepFrames(1);
            ++frame;
        }
        GameScene* run = runningRun();
        if (!run) {
            stuck = true;
            break;
        }

        // The run, then out of it. A run without steering gets more time, to
        // reach its result panel.
        const bool idleRun = &bot == &idler;
        const uint64_t budget = idleRun ? 3 * o.framesPerRun : o.framesPerRun;
        const size_t resultsBefore = driver.results().size() + idler.results().size();
        uint64_t runFrames = 0;
        bool wasCut = false;
        while (runningRun() == run) {
            // Over budget: the back key pauses the run, as on the phone, and
            // "Exit" leaves it; tried again until the run is gone.
            if (runFrames >= budget && !run->isResultShown() && !run->isGameOver()) {
                if (run->isPaused() && run->getExitLabel() && run->getExitLabel()->isVisible()) {
                    const Size s = run->getExitLabel()->getContentSize();
                    backend->tap(run->getExitLabel()->convertToWorldSpace({s.width / 2, s.height / 2}));
                } else if (!run->isPaused() && (runFrames - budget) % 20 == 0) {
                    backend->key(kKeyBack);
                }
                wasCut = true;
            }
            const bool draw = o.drawEvery > 0 && frame % static_cast<uint64_t>(o.drawEvery) == 0;
            backend->stepFrames(1, draw);
            ++frame;
            ++runFrames;
            if (runFrames > budget + 30000) {
                stuck = true;
                break;
            }
        }
        if (stuck)
            break;
        results = static_cast<int>(driver.results().size() + idler.results().size());
        const bool ended = static_cast<size_t>(results) > resultsBefore;
        cut += wasCut && !ended;
        const std::string how = idleRun ? "idle" : "driven";
        ++done;
        totalFrames += runFrames;
        // The audio engine keeps its last 4096 records for tests to read; the
        // history filling up over the first few hundred runs is no leak.
        AudioEngine::getInstance().clearRecords();
        // Measured back on the main screen, once the transition is over.
        for (int i = 0; i < 120 && director.isInTransition(); ++i) {
            backend->stepFrames(1);
            ++frame;
        }
        // The main screen decodes other worlds' pictures in the background: measured once they are in.
        for (int i = 0; i < 10000 && Texture::isAnyPrefetching(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const Resident r = resident();
        memory.push_back(r.total);
        std::printf("run %3d: %-6s %5llu frames, %s, resident %.1f MiB (%.1f MiB anonymous; %s)\n", done, how.c_str(),
                    static_cast<unsigned long long>(runFrames), ended ? "result panel" : "left through the pause",
                    static_cast<double>(r.total) / 1024, static_cast<double>(r.anonymous) / 1024,
                    engineCounts().c_str());
        std::fflush(stdout);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    backend->frameHook = nullptr;
    director.reset();
    backend->shutdown();
    backend.reset();
    desktopHost->uninstall();
    desktopHost.reset();
    AudioEngine::getInstance().end();
    SettingsStore::getInstance().close();
    fs::remove_all(data, ec);

    if (stuck || done < o.runs) {
        std::fprintf(stderr, "dravello_soak: stuck after %d runs (no run started or a run did not end)\n", done);
        return 1;
    }
    // Single samples wander by about a megabyte with the allocator's caches;
    // the medians of ten runs around run R and of the last ten runs do not.
    auto median = [&memory](size_t first, size_t count) {
        first = std::min(first, memory.size() - 1);
        std::vector<long> window(memory.begin() + static_cast<long>(first),
                                 memory.begin() + static_cast<long>(std::min(memory.size(), first + count)));
        std::nth_element(window.begin(), window.begin() + static_cast<long>(window.size() / 2), window.end());
        return window[window.size() / 2];
    };
    const size_t window = std::min<size_t>(10, static_cast<size_t>(std::max(1, o.memoryFrom / 2)));
    const size_t at = static_cast<size_t>(o.memoryFrom - 1); // the sample after run R
    const long from = median(at - std::min(window / 2, at), window);
    const long end = median(memory.size() - std::min(window, memory.size()), window);
    const long growth = end - from;
    std::printf("\n%d runs (%d to a result panel, %d left through the pause) in %.1f s, %llu frames\n", done, results,
                cut, seconds, static_cast<unsigned long long>(totalFrames));
    std::printf("resident memory: %.1f MiB after run %d, %.1f MiB at the end (%+ld KiB; allowed %ld KiB)\n",
                static_cast<double>(from) / 1024, o.memoryFrom, static_cast<double>(end) / 1024, growth,
                o.memorySlackKiB);
    std::printf("result: runs=%d results=%d seconds=%.1f frames=%llu rss_after_run_%d_kib=%ld rss_end_kib=%ld "
                "growth_kib=%ld\n",
                done, results, seconds, static_cast<unsigned long long>(totalFrames), o.memoryFrom, from, end, growth);
    // The first runs still load pictures and fill caches; a handful of runs
    // says nothing about growth.
    if (done < 20) {
        std::printf("too few runs to judge the memory (20 or more are needed)\n");
    } else if (growth > o.memorySlackKiB) {
        // Only growth says leak: memory handed back to the system is no fault.
        std::fprintf(stderr, "dravello_soak: resident memory grew by %ld KiB between run %d and the end\n", growth,
                     o.memoryFrom);
        return 1;
    }
    return 0;
}
