// The driving bot over many runs, headless: the game boots as the launcher
// boots it (fresh settings in a temporary folder), the bot taps its way from
// the boot screen into run after run, and the distances of the runs are
// reported. Beside them, the floor: runs in which the same bot answers every
// screen but never steers. The time the bot spends planning is set against
// the game's own time per frame.
//
//   bench_autopilot [runs] [WxH]      (default 50 runs at 1280x720)
//
// The game is deterministic, so the distances are the same on every machine
// and in every build; about 20 s in an optimised build, some minutes in Debug.

#include "launcher/autopilot/Autopilot.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/scene/Director.h"
#include "engine/store/SettingsStore.h"
#include "game/app/GameApp.h"
#include "game/state/Conf.h"
#include "host/desktop/DesktopHost.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kIdleRuns = 5;
// A run lasts at most 25 000 frames plus its screens; far more means the bot is stuck.
constexpr uint64_t kFramesPerRunCap = 40000;

struct Phase {
    std::vector<autopilot::RunResult> runs;
    uint64_t frames = 0;
    double botSeconds = 0;
    double gameSeconds = 0;
    bool stuck = false;
};

// Plays until `runs` result panels have been seen.
Phase play(HeadlessBackend& backend, autopilot::Autopilot& bot, int runs)
{
    Phase phase;
    Director& director = Director::getInstance();
    const size_t before = bot.results().size();
    backend.frameHook = [&](uint64_t frame) {
        const auto t0 = Clock::now();
        bot.onFrame(frame);
        phase.botSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    };
    const uint64_t cap = kFramesPerRunCap * static_cast<uint64_t>(runs);
    const auto start = Clock::now();
    while (bot.results().size() - before < static_cast<size_t>(runs) && !director.isEndRequested()) {
        if (phase.frames >= cap) {
            phase.stuck = true;
            break;
        }
        backend.stepFrames(1);
        ++phase.frames;
    }
    phase.gameSeconds = std::chrono::duration<double>(Clock::now() - start).count() - phase.botSeconds;
    backend.frameHook = nullptr;
    phase.runs.assign(bot.results().begin() + static_cast<long>(before), bot.results().end());
    return phase;
}

double median(std::vector<uint32_t> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (static_cast<double>(v[n / 2 - 1]) + v[n / 2]) / 2;
}

std::vector<uint32_t> distances(const Phase& p)
{
    std::vector<uint32_t> d;
    for (const auto& r : p.runs)
        d.push_back(r.distance);
    return d;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 50, width = 1280, height = 720;
    if (argc > 1)
        runs = std::max(1, std::atoi(argv[1]));
    if (argc > 2 && std::sscanf(argv[2], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "bench_autopilot: the size is WxH, not %s\n", argv[2]);
        return 2;
    }

    setLogQuiet(true);
    const fs::path assets = DRAVELLO_BENCH_ASSETS_DIR;
    std::error_code ec;
    if (!fs::is_regular_file(assets / "img" / "HD" / "sprite.plist", ec)) {
        std::fprintf(stderr, "bench_autopilot: no assets in %s (build the assets target)\n", assets.c_str());
        return 1;
    }
    FileUtils::getInstance().setAssetsRoot(assets.string());

    std::string pattern = (fs::temp_directory_path() / "dravello-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("bench_autopilot: mkdtemp");
        return 1;
    }
    const fs::path data = pattern;
    AudioEngine::getInstance().init(AudioOutput::None);
    SettingsStore::getInstance().open(data.string());
    host::DesktopHostOptions hostOptions;
    hostOptions.dataFolder = data.string();
    hostOptions.openBrowser = false;
    host::DesktopHost desktopHost(hostOptions);
    desktopHost.install();

    GameApp* app = dravelloAppInit();
    HeadlessBackend backend;
    BackendConfig config;
    config.width = width;
    config.height = height;
    if (!backend.init(config) || !backend.launch(app->application())) {
        std::fprintf(stderr, "bench_autopilot: the game did not start\n");
        return 1;
    }

    // Quick screens: the bench is about the driving.
    autopilot::AutopilotOptions options;
    options.panelFrames = 2;
    options.menuFrames = 2;
    autopilot::Autopilot bot(options);
    bot.onRunEnded = [&](const autopilot::RunResult& r) {
        std::printf("run %2zu: %6u m %s, %u coins, %u pizzas, %d revive(s)\n", bot.results().size(), r.distance,
                    r.won ? "won " : "lost", r.coins, r.pizzas, r.revives);
        std::fflush(stdout);
    };
    const Phase driven = play(backend, bot, runs);

    // The floor, after the bot's runs have spent the motor oil.
    autopilot::AutopilotOptions idleOptions = options;
    idleOptions.steering = false;
    autopilot::Autopilot idle(idleOptions);
    const Phase floor = play(backend, idle, kIdleRuns);

    Director::getInstance().reset();
    backend.shutdown();
    desktopHost.uninstall();
    AudioEngine::getInstance().end();
    SettingsStore::getInstance().close();
    fs::remove_all(data, ec);

    if (driven.stuck || floor.stuck || driven.runs.empty()) {
        std::fprintf(stderr, "bench_autopilot: the bot stopped reaching result panels\n");
        return 1;
    }

    const std::vector<uint32_t> d = distances(driven);
    const auto [minIt, maxIt] = std::minmax_element(d.begin(), d.end());
    const double mean = std::accumulate(d.begin(), d.end(), 0.0) / static_cast<double>(d.size());
    const long over5 = std::count_if(d.begin(), d.end(), [](uint32_t m) { return m > 5000; });
    const long wins = std::count_if(driven.runs.begin(), driven.runs.end(), [](const auto& r) { return r.won; });
    int revives = 0;
    for (const auto& r : driven.runs)
        revives += r.revives;
    const double idleMedian = median(distances(floor));
    const double botUs = driven.botSeconds * 1e6 / static_cast<double>(std::max<uint64_t>(driven.frames, 1));
    const double gameUs = driven.gameSeconds * 1e6 / static_cast<double>(std::max<uint64_t>(driven.frames, 1));

    std::printf("\n%zu runs at %dx%d in %.1f s of play (%llu frames)\n", d.size(), width, height,
                driven.botSeconds + driven.gameSeconds, static_cast<unsigned long long>(driven.frames));
    std::printf("distance: median %.0f m, mean %.0f m, min %u m, max %u m; %ld beyond 5 km, %ld won; %d revive(s)\n",
                median(d), mean, *minIt, *maxIt, over5, wins, revives);
    std::printf("floor (never steering, %d runs): median %.0f m; bot/floor %.1fx\n", kIdleRuns, idleMedian,
                idleMedian > 0 ? median(d) / idleMedian : 0.0);
    std::printf("per frame: bot %.2f us, game update %.2f us\n", botUs, gameUs);
#ifndef NDEBUG
    // The distances are the same in every build; only the times differ.
    std::printf("(an unoptimised build: the times say little)\n");
#endif
    std::printf("result: runs=%zu median_m=%.0f min_m=%u max_m=%u mean_m=%.0f over_5km=%ld wins=%ld "
                "floor_median_m=%.0f bot_us_per_frame=%.2f game_us_per_frame=%.2f\n",
                d.size(), median(d), *minIt, *maxIt, mean, over5, wins, idleMedian, botUs, gameUs);
    return 0;
}
