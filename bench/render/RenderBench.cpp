// One real run frame, drawn over and over: the game booted headless at
// 1280x720 (its size class, its scale, its target), a run driven without
// drawing to 20 km (the busiest street: parallax tiles crossing the screen's
// edges, traffic, people, the HUD), then that frame drawn, waiting for the
// renderer each time, beside its floor: the very SDL calls of the frame sent
// by a minimal loop. Ours and the floor take turns, sample by sample. Once per
// renderer (accelerated, then software); one "result:" line each.
//
//   render_bench [--samples N] [--width W --height H] [--assets DIR]
#include "../run/DrawFloor.h"
#include "../run/RunBenchBoot.h"

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "game/run/GameScene.h"
#include "game/state/Conf.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr uint32_t kDistance = 20000;
constexpr int kMaxFrames = 40000;
constexpr int kGroups = 4; // interleaved subsets for the ratio's spread

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    double ours = 0, floor = 0, ratio = 0, lo = 0, hi = 0;
    int drawCalls = 0;
    std::string name;
};

bool measure(const char* renderer, int samples, int width, int height, const std::string& assets, Figures& out)
{
    setenv("DRAVELLO_RENDERER", renderer, 1);
    bench::HeadlessGame game;
    if (!game.boot(assets, width, height))
        return false;
    Conf::getInstance()->shopItems.at(3).count = 999;
    GameScene* run = game.startRun();
    if (!run)
        return false;
    HeadlessBackend& b = game.backend();
    out.name = b.getRendererName();
    for (int i = 0; i < kMaxFrames && run->getDistance() < kDistance && !run->isResultShown(); ++i) {
        if (run->isReviveScreenShown() && run->getYes()) {
            const Size s = run->getYes()->getContentSize();
            b.tap(run->getYes()->convertToWorldSpace({s.width / 2, s.height / 2}));
        }
        b.stepFrames(1);
    }
    for (int i = 0; i < 5; ++i) { // textures uploaded, caches warm
        b.drawFrame();
        b.finishFrame();
    }
    bench::startCapture();
    b.drawFrame();
    bench::stopCapture();
    b.finishFrame();
    out.drawCalls = b.getRenderer()->getLastFrameStats().drawCalls;

    std::vector<std::pair<double, double>> pairs; // (ours, floor), back to back
    const auto drawOurs = [&] {
        b.drawFrame();
        b.finishFrame();
    };
    const auto finish = [&] { b.finishFrame(); };
    for (int i = 0; i < samples; ++i)
        pairs.push_back(bench::timePair(b.getRenderer()->getSDLRenderer(), drawOurs, finish, i % 2 == 0));
    std::vector<double> ours, floor;
    for (const auto& [o, f] : pairs) {
        ours.push_back(o);
        floor.push_back(f);
    }
    out.ours = median(ours);
    out.floor = median(floor);
    const bench::PairedRatio r = bench::pairedRatio(pairs, kGroups);
    out.ratio = r.ratio;
    out.lo = r.lo;
    out.hi = r.hi;
    game.shutdown();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int samples = 400, width = 1280, height = 720;
    std::string assets = bench::defaultAssetsDir();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--samples")
            samples = std::max(kGroups, std::atoi(argv[i + 1]));
        else if (a == "--width")
            width = std::atoi(argv[i + 1]);
        else if (a == "--height")
            height = std::atoi(argv[i + 1]);
        else if (a == "--assets")
            assets = argv[i + 1];
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setLogQuiet(true);
    int failed = 0;
    for (const char* renderer : {"accelerated", "software"}) {
        Figures f;
        if (!measure(renderer, samples, width, height, assets, f)) {
            std::fprintf(stderr, "render_bench: the %s renderer could not draw the run\n", renderer);
            ++failed;
            continue;
        }
        std::printf("a run frame at %d m, %dx%d, renderer %s (%s), %d samples each:\n", kDistance, width, height,
                    f.name.c_str(), renderer, samples);
        std::printf("  ours %.3f ms, floor (the same SDL calls sent straight) %.3f ms, ratio %.3f (median of the "
                    "pairs' ratios; over four interleaved quarters of the pairs: %.3f to %.3f); %d draw calls\n",
                    f.ours, f.floor, f.ratio, f.lo, f.hi, f.drawCalls);
        std::printf("result: renderer=%s ours_ms=%.3f floor_ms=%.3f ratio=%.3f ratio_lo=%.3f ratio_hi=%.3f "
                    "draw_calls=%d width=%d height=%d\n",
                    renderer, f.ours, f.floor, f.ratio, f.lo, f.hi, f.drawCalls, width, height);
    }
    return failed ? 1 : 0;
}
