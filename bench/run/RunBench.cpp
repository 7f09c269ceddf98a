// A whole 25 km run, booted headless: 999 cans of motor oil and "yes" to every
// revive question, the car left in its lane. Once per renderer (accelerated,
// then software), each in a process of its own so its peak memory is its own:
// first pass, every frame's update timed without drawing, and the heap
// allocations of every frame, sorted by what happened in it. Second pass: a
// new run driven to 20 km without drawing, then 3000 frames (the busiest
// street) each updated and drawn, waiting for the renderer to finish, with the
// draw calls and allocations of each; every 10th drawn frame is drawn again
// beside its floor, the same SDL calls sent by a minimal loop. Then the peak
// resident memory beside its floor (SDL with the same renderer and nothing
// loaded, in a process of its own), the texture memory, and what each size
// class's sheets take (each class in a process of its own). One "result:"
// line per renderer.
//
//   bench_run [--renderer accelerated|software]  only this renderer, in this process
//             [--width W] [--height H]      size of the drawn frames (1280 x 720)
//             [--draw-from M]                metres before drawing starts (20000)
//             [--draw-frames N]              drawn frames, 0 for the rest of the run (3000)
//             [--csv PATH]                   every drawn frame as CSV
//             [--shot PATH]                  the last drawn frame as PNG
//             [--no-update-pass]             only the drawing pass
//             [--explain N]                  stacks of allocations in up to N plain frames of each pass
//             [--assets DIR]
//   bench_run --renderer R --memory-floor             the floor of the peak memory (a mode of its own)
//   bench_run --renderer R --texture-class SD|HD|HDR  a class's sheets on the renderer (a mode of its own)
#include "AllocCounter.h"
#include "DrawFloor.h"
#include "MemoryFigures.h"
#include "RunBenchBoot.h"

#include "engine/base/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Label.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "game/hud/HUD.h"
#include "game/run/GameScene.h"
#include "game/state/Conf.h"
#include "game/street/ObjectCreator.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kMaxFrames = 40000; // far beyond a whole run; a run that hangs stops here
constexpr uint32_t kCans = 999;
constexpr int kFloorEvery = 10;  // drawn frames between floor samples
constexpr int kFirstSecond = 60; // frames of a run's start that may allocate (warm-up)

struct Options {
    int width = 1280, height = 720;
    uint32_t drawFrom = 20000;
    int drawFrames = 3000;
    std::string csv;
    std::string shot;
    bool updatePass = true;
    int explain = 0;
    std::string assets = bench::defaultAssetsDir();
    std::string renderer; // empty: each renderer in a child process
    bool memoryFloor = false;
    std::string textureClass;
};

constexpr const char* kSizeClasses[] = {"SD", "HD", "HDR"};

// What happened in a frame, as seen from outside the run.
enum Kind : unsigned {
    kSpawn = 1u << 0,   // a car, a person or the box put on the street
    kPickup = 1u << 1,  // a contact began; coins, lives, crash immunity or attack mode changed
    kText = 1u << 2,    // a HUD text changed (coins, distance, messages)
    kRevive = 1u << 3,  // the revive question is up or was answered
    kLogLine = 1u << 4, // the game wrote a log line (a traffic break, a lane redraw)
    kVanish = 1u << 5,  // a street object left the screen or was hidden
    kEnd = 1u << 6,     // the goal and the drive-off
};
constexpr const char* kKindNames[] = {"spawn", "pickup", "text", "revive", "log line", "vanish", "end"};
constexpr int kKindCount = 7;

struct FrameRecord {
    uint32_t distance = 0;
    double updateUs = 0;
    double drawUs = 0;
    int drawCalls = 0;
    uint32_t allocs = 0;      // in the update
    uint32_t drawAllocs = 0;  // in the draw: the scene sent to SDL
    uint32_t flushAllocs = 0; // while the renderer executes it (its flush and the wait)
    uint32_t news = 0;        // of all those, operator new's
    unsigned kinds = 0;
    bool counted = false; // after the first second and before the end panel
};

// The run's state that tells frames apart, read between frames.
struct Snapshot {
    uint32_t trafficTag = 0, carIdx = 0, peopleIdx = 0;
    uint32_t coins = 0, lives = 0, pizzas = 0;
    bool revive = false, finished = false, hit = false, attack = false;
    float boxX = 0;
    std::vector<char> visible; // cars, people, clouds, box, coin bag
    std::string money, intel, meter;
    bool intelVisible = false;

    void take(const GameScene& run)
    {
        trafficTag = run.getTrafficTag();
        coins = run.getCoins();
        lives = run.getLives();
        pizzas = run.getPizzas();
        revive = run.isReviveScreenShown();
        finished = run.isFinished();
        hit = run.isHit();
        attack = run.isAttack();
        const ObjectCreator* f = run.getFactory();
        carIdx = f->getCarIdx();
        peopleIdx = f->getPeopleIdx();
        boxX = f->getBox() ? f->getBox()->getPositionX() : 0;
        visible.clear();
        for (const auto* pool : {&f->getCars(), &f->getPeople(), &f->getClouds()})
            for (const RefPtr<Sprite>& s : *pool)
                visible.push_back(s && s->isVisible());
        visible.push_back(f->getBox() && f->getBox()->isVisible());
        visible.push_back(f->getDollar() && f->getDollar()->isVisible());
        if (const HUD* hud = run.getHud()) {
            money = hud->getMoneyLabel() ? hud->getMoneyLabel()->getString() : "";
            intel = hud->getIntelLabel() ? hud->getIntelLabel()->getString() : "";
            meter = hud->getMeterLabel() ? hud->getMeterLabel()->getString() : "";
            intelVisible = hud->getIntelLabel() && hud->getIntelLabel()->isVisible();
        }
    }
};

unsigned compare(const Snapshot& a, const Snapshot& b)
{
    unsigned k = 0;
    if (a.trafficTag != b.trafficTag || a.carIdx != b.carIdx || a.peopleIdx != b.peopleIdx || b.boxX > a.boxX + 1)
        k |= kSpawn;
    if (a.coins != b.coins || a.lives != b.lives || a.pizzas != b.pizzas || a.hit != b.hit || a.attack != b.attack)
        k |= kPickup;
    if (a.money != b.money || a.intel != b.intel || a.meter != b.meter || a.intelVisible != b.intelVisible)
        k |= kText;
    if (a.revive || b.revive)
        k |= kRevive;
    if (b.finished)
        k |= kEnd;
    for (size_t i = 0; i < std::min(a.visible.size(), b.visible.size()); ++i) {
        if (!a.visible[i] && b.visible[i])
            k |= kSpawn;
        if (a.visible[i] && !b.visible[i])
            k |= kVanish;
    }
    return k;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(v.size()) + 0.999999);
    return v[std::clamp<size_t>(i, 1, v.size()) - 1];
}
double median(const std::vector<double>& v) { return percentile(v, 0.5); }
double maximum(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

double peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0; // KiB on Linux
}

// The texture cache's own total (at the textures' pixel formats), from its
// summary line.
double textureCacheMb(size_t& count)
{
    const std::string info = TextureCache::getInstance().getCachedTextureInfo();
    const size_t at = info.rfind("TextureCache: ");
    double mb = 0;
    unsigned long n = 0;
    if (at != std::string::npos)
        std::sscanf(info.c_str() + at, "TextureCache: %lu textures, %lf MB", &n, &mb);
    count = n;
    return mb;
}

double mib(size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// Drives one run, answering yes at every revive question. Frames are drawn
// from `drawFrom` metres on, `drawFrames` of them (0: to the end); frames
// before that are driven but only recorded when `recordAll`.
class RunDriver {
public:
    RunDriver(bench::HeadlessGame& game, GameScene& run) : m_game(game), m_run(run)
    {
        m_contacts = PhysicsContactListener::create();
        m_contacts->onContactBegin = [this](PhysicsContact&) {
            ++m_contactCount;
            return true; // only listens; the run's own answer decides
        };
        PhysicsWorld::addContactListenerFor(m_run.getScene(), m_contacts.get());
        setLogSink([this](LogLevel, const std::string&) { ++m_logLines; });
        m_records.reserve(kMaxFrames);
    }
    ~RunDriver() { setLogSink(nullptr); }

    void drive(bool recordAll, uint32_t drawFrom, int drawFrames, int explain)
    {
        Snapshot before, after;
        before.take(m_run);
        int drawn = 0;
        for (int frame = 0; frame < kMaxFrames && !m_run.isResultShown(); ++frame) {
            const bool draw = m_run.getDistance() >= drawFrom && (drawFrames == 0 || drawn < drawFrames);
            if (!draw && drawn > 0)
                break; // the drawn stretch is over
            if (m_run.isReviveScreenShown() && m_run.getYes())
                tapYes();
            const uint64_t contacts = m_contactCount, lines = m_logLines;
            const bool tracing = explain > m_explained;
            if (tracing)
                bench::armTraces(true);

            const bench::AllocCounts a0 = bench::allocCounts();
            const auto t0 = Clock::now();
            m_game.backend().stepFrames(1);
            const auto t1 = Clock::now();
            const bench::AllocCounts a1 = bench::allocCounts();
            FrameRecord r;
            r.distance = m_run.getDistance();
            r.updateUs = std::chrono::duration<double, std::micro>(t1 - t0).count();
            r.allocs = static_cast<uint32_t>(a1.allocs - a0.allocs);
            r.news = static_cast<uint32_t>(a1.news - a0.news);
            // The first second of a run, and of drawing (textures uploaded), is warm-up.
            r.counted = frame >= kFirstSecond && !m_run.isResultShown() && (!draw || drawn >= kFirstSecond);
            if (draw) {
                const auto d0 = Clock::now();
                m_game.backend().drawFrame();
                const bench::AllocCounts a2 = bench::allocCounts();
                m_game.backend().finishFrame();
                const auto d1 = Clock::now();
                const bench::AllocCounts a3 = bench::allocCounts();
                // Inside the renderer's flush (in the draw) and the wait: the renderer's work.
                r.flushAllocs = static_cast<uint32_t>((a2.renderer - a1.renderer) + (a3.allocs - a2.allocs));
                r.drawAllocs = static_cast<uint32_t>((a2.allocs - a1.allocs) - (a2.renderer - a1.renderer));
                r.news += static_cast<uint32_t>(a3.news - a1.news);
                r.drawUs = std::chrono::duration<double, std::micro>(d1 - d0).count();
                r.drawCalls = m_game.backend().getRenderer()->getLastFrameStats().drawCalls;
                ++drawn;
                if (drawn % kFloorEvery == 0)
                    sampleFloor(drawn / kFloorEvery % 2 == 0);
            }
            if (tracing)
                bench::armTraces(false);

            after.take(m_run);
            r.kinds = compare(before, after);
            if (m_contactCount != contacts)
                r.kinds |= kPickup;
            if (m_logLines != lines)
                r.kinds |= kLogLine;
            std::swap(before, after);
            if (tracing) {
                if (r.kinds == 0 && r.counted && r.allocs + r.drawAllocs + r.flushAllocs > 0) {
                    std::fprintf(stderr,
                                 "plain frame at %u m: %u allocations in the update, %u in the draw, %u while the "
                                 "renderer executes it\n",
                                 r.distance, r.allocs, r.drawAllocs, r.flushAllocs);
                    bench::printTraces();
                    ++m_explained;
                } else {
                    bench::clearTraces();
                }
            }
            if (recordAll || draw)
                m_records.push_back(r);
        }
    }

    const std::vector<FrameRecord>& records() const { return m_records; }
    // Pairs of (ours, floor) milliseconds of the same frames.
    const std::vector<std::pair<double, double>>& floorSamples() const { return m_floor; }
    bool won() const { return m_run.isWon(); }

private:
    // The frame just drawn, drawn again by us and by the floor (in turns
    // first, so neither always finds the caches warm).
    void sampleFloor(bool oursFirst)
    {
        HeadlessBackend& b = m_game.backend();
        bench::startCapture();
        b.drawFrame();
        bench::stopCapture();
        b.finishFrame();
        const auto drawOurs = [&] {
            b.drawFrame();
            b.finishFrame();
        };
        m_floor.push_back(bench::timePair(
            b.getRenderer()->getSDLRenderer(), drawOurs, [&] { b.finishFrame(); }, oursFirst));
    }

    void tapYes()
    {
        const Sprite* yes = m_run.getYes();
        const Size s = yes->getContentSize();
        const Vec2 p = yes->convertToWorldSpace({s.width / 2, s.height / 2});
        m_game.backend().tap(p);
    }

    bench::HeadlessGame& m_game;
    GameScene& m_run;
    RefPtr<PhysicsContactListener> m_contacts;
    uint64_t m_contactCount = 0;
    uint64_t m_logLines = 0;
    int m_explained = 0;
    std::vector<FrameRecord> m_records;
    std::vector<std::pair<double, double>> m_floor;
};

GameScene* newRun(bench::HeadlessGame& game, const Options& o)
{
    if (!game.boot(o.assets, o.width, o.height))
        return nullptr;
    Conf::getInstance()->shopItems.at(3).count = kCans;
    GameScene* run = game.startRun();
    if (!run)
        std::fprintf(stderr, "bench_run: the run could not start (assets in %s?)\n", o.assets.c_str());
    return run;
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--no-update-pass")
            o.updatePass = false;
        else if (a == "--memory-floor")
            o.memoryFloor = true;
        else if (!(v = value()))
            return false;
        else if (a == "--width")
            o.width = std::atoi(v);
        else if (a == "--height")
            o.height = std::atoi(v);
        else if (a == "--draw-from")
            o.drawFrom = static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
        else if (a == "--draw-frames")
            o.drawFrames = std::atoi(v);
        else if (a == "--csv")
            o.csv = v;
        else if (a == "--shot")
            o.shot = v;
        else if (a == "--explain")
            o.explain = std::atoi(v);
        else if (a == "--assets")
            o.assets = v;
        else if (a == "--renderer")
            o.renderer = v;
        else if (a == "--texture-class")
            o.textureClass = v;
        else
            return false;
    }
    const bool rendererOk = o.renderer.empty() || o.renderer == "accelerated" || o.renderer == "software";
    return rendererOk && o.width > 0 && o.height > 0 && o.drawFrames >= 0;
}

// Runs this program again once per renderer, its output going where ours goes.
int runEachRenderer(int argc, char** argv)
{
    int failed = 0;
    for (const char* renderer : {"accelerated", "software"}) {
        std::vector<char*> args(argv, argv + argc);
        args.push_back(const_cast<char*>("--renderer"));
        args.push_back(const_cast<char*>(renderer));
        args.push_back(nullptr);
        std::fflush(stdout);
        pid_t pid = 0;
        if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args.data(), environ) != 0) {
            std::fprintf(stderr, "bench_run: cannot start the %s pass\n", renderer);
            ++failed;
            continue;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "bench_run: the %s pass failed (%s %d)\n", renderer,
                         WIFSIGNALED(status) ? "signal" : "exit status",
                         WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
            ++failed;
        }
    }
    return failed ? 1 : 0;
}

// "frames.csv" -> "frames-software.csv".
std::string withRenderer(const std::string& path, const std::string& renderer)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + "-" + renderer;
    return path.substr(0, dot) + "-" + renderer + path.substr(dot);
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: bench_run [--renderer accelerated|software] [--width W] [--height H] "
                             "[--draw-from M] [--draw-frames N] [--csv PATH] [--shot PATH] [--no-update-pass] "
                             "[--explain N] [--assets DIR] [--memory-floor | --texture-class SD|HD|HDR]\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (o.renderer.empty())
        return runEachRenderer(argc, argv);
    setenv("DRAVELLO_RENDERER", o.renderer.c_str(), 1);
    const char* rname = o.renderer.c_str();
    setLogQuiet(true);
    if (o.memoryFloor)
        return bench::memoryFloorMain(o.width, o.height);
    if (!o.textureClass.empty())
        return bench::textureClassMain(o.assets, o.textureClass);
    // Each in a process of its own, so that neither counts in our peak.
    const std::string floorOut = bench::runSelf({"--renderer", o.renderer, "--memory-floor", "--width",
                                                 std::to_string(o.width), "--height", std::to_string(o.height)});
    const double rssFloor = bench::figureIn(floorOut, "peak_rss_mb");
    std::vector<std::string> classOut;
    for (const char* c : kSizeClasses)
        classOut.push_back(bench::runSelf({"--renderer", o.renderer, "--texture-class", c, "--assets", o.assets}));
    bench::HeadlessGame game;

    // --- pass 1: the whole run, update only ---------------------------------------------
    size_t frames = 0;
    double updateTotalS = 0, updateMedian = 0, updateP99 = 0, updateMax = 0;
    double allocsDriveMedian = 0, allocsDriveMax = 0, allocsOtherMedian = 0, allocsOtherMax = 0;
    double allocsUpdateMax = 0;
    // Over the counted frames of both passes: operator new in the update, the
    // draw and the renderer's work; every allocation in the update and draw;
    // every allocation while the renderer executes the frame.
    double newsFrameMax = 0, flushFrameMax = 0;
    size_t plainFrames = 0;
    bool won = false;
    if (o.updatePass) {
        GameScene* run = newRun(game, o);
        if (!run)
            return 1;
        RunDriver driver(game, *run);
        driver.drive(true, UINT32_MAX, 0, o.explain);
        won = driver.won();
        const std::vector<FrameRecord>& rec = driver.records();
        frames = rec.size();
        std::vector<double> update, plain, other;
        int kindFrames[kKindCount] = {}, kindAllocFrames[kKindCount] = {};
        uint64_t plainAllocFrames = 0;
        for (const FrameRecord& r : rec) {
            update.push_back(r.updateUs);
            updateTotalS += r.updateUs / 1e6;
            if (r.counted) {
                allocsUpdateMax = std::max<double>(allocsUpdateMax, r.allocs);
                newsFrameMax = std::max<double>(newsFrameMax, r.news);
            }
            (r.kinds == 0 ? plain : other).push_back(r.allocs);
            if (r.kinds == 0 && r.allocs > 0)
                ++plainAllocFrames;
            for (int k = 0; k < kKindCount; ++k)
                if (r.kinds & (1u << k)) {
                    ++kindFrames[k];
                    kindAllocFrames[k] += r.allocs > 0;
                }
        }
        plainFrames = plain.size();
        updateMedian = median(update);
        updateP99 = percentile(update, 0.99);
        updateMax = maximum(update);
        allocsDriveMedian = median(plain);
        allocsDriveMax = maximum(plain);
        allocsOtherMedian = median(other);
        allocsOtherMax = maximum(other);

        std::printf("[%s] run: %s at %u m after %zu frames (999 cans, yes to every revive)\n", rname,
                    won ? "won" : "NOT won", rec.empty() ? 0 : rec.back().distance, frames);
        std::printf("update, no drawing (%dx%d frame):\n", o.width, o.height);
        std::printf("  total  %9.3f s     (budget < 1.0 s)\n", updateTotalS);
        std::printf("  median %9.1f us    p99 %9.1f us    max %9.1f us   (budget < 40 us a frame)\n", updateMedian,
                    updateP99, updateMax);
        std::printf("heap allocations per update (malloc, calloc, realloc, operator new; every thread):\n");
        std::printf("  from the first second to the end panel: max %.0f   (budget: 0)\n", allocsUpdateMax);
        std::printf("  plain driving  %6zu frames  median %4.0f  max %5.0f  frames with any: %llu\n", plainFrames,
                    allocsDriveMedian, allocsDriveMax, static_cast<unsigned long long>(plainAllocFrames));
        std::printf("  other          %6zu frames  median %4.0f  max %5.0f\n", other.size(), allocsOtherMedian,
                    allocsOtherMax);
        for (int k = 0; k < kKindCount; ++k)
            std::printf("    %-9s %6d frames, %6d with allocations\n", kKindNames[k], kindFrames[k],
                        kindAllocFrames[k]);
        game.shutdown();
    }

    // --- pass 2: drawn frames -----------------------------------------------------------------
    GameScene* run = newRun(game, o);
    if (!run)
        return 1;
    const std::string chosen = game.backend().getRendererName();
    if (game.backend().isAccelerated() != (o.renderer == "accelerated")) {
        std::fprintf(stderr, "bench_run: asked for the %s renderer, got %s\n", rname, chosen.c_str());
        return 1;
    }
    RunDriver driver(game, *run);
    driver.drive(false, o.drawFrom, o.drawFrames, o.explain);
    const std::vector<FrameRecord>& rec = driver.records();
    std::vector<double> frame, draw, calls, updateAllocs, drawAllocs;
    double allocsFrameMax = allocsUpdateMax;
    for (const FrameRecord& r : rec) {
        frame.push_back((r.updateUs + r.drawUs) / 1000);
        draw.push_back(r.drawUs / 1000);
        calls.push_back(r.drawCalls);
        updateAllocs.push_back(r.allocs);
        drawAllocs.push_back(r.drawAllocs);
        if (r.counted) {
            allocsFrameMax = std::max<double>(allocsFrameMax, r.allocs + r.drawAllocs);
            newsFrameMax = std::max<double>(newsFrameMax, r.news);
            flushFrameMax = std::max<double>(flushFrameMax, r.flushAllocs);
        }
    }
    if (!o.updatePass)
        frames = rec.size();
    const double frameMedian = median(frame), frameP99 = percentile(frame, 0.99), frameMax = maximum(frame);
    const double callsMax = maximum(calls);
    std::printf("[%s] drawn frames: %zu at %dx%d from %u m (renderer %s)\n", rname, rec.size(), o.width, o.height,
                rec.empty() ? 0 : rec.front().distance, chosen.c_str());
    std::printf("  update + draw  median %7.3f ms  p99 %7.3f ms  max %7.3f ms\n", frameMedian, frameP99, frameMax);
    std::printf("  draw only      median %7.3f ms  p99 %7.3f ms  max %7.3f ms\n", median(draw), percentile(draw, 0.99),
                maximum(draw));
    std::printf("  draw calls     median %5.0f  max %5.0f   (budget <= 8)\n", median(calls), callsMax);
    std::printf("  allocations    update median %.0f max %.0f; draw median %.0f max %.0f (every thread)\n",
                median(updateAllocs), maximum(updateAllocs), median(drawAllocs), maximum(drawAllocs));
    std::printf("heap allocations per frame from the first second to the end panel, max (budget: 0 each):\n"
                "  operator new, update + draw + the renderer's work  %.0f\n"
                "  every allocation, update + draw                    %.0f\n"
                "  every allocation while the renderer executes it     %.0f\n",
                newsFrameMax, allocsFrameMax, flushFrameMax);
    std::vector<double> oursSampled, floorSampled;
    for (const auto& [ours, floor] : driver.floorSamples()) {
        oursSampled.push_back(ours);
        floorSampled.push_back(floor);
    }
    const double drawFloor = median(floorSampled), drawOursSampled = median(oursSampled);
    const bench::PairedRatio paired = bench::pairedRatio(driver.floorSamples(), 4);
    const double drawRatio = paired.ratio, spreadLo = paired.lo, spreadHi = paired.hi;
    std::printf("  floor: %zu of these frames sent straight to SDL  median %7.3f ms; ours %7.3f ms; ratio %.3f "
                "(median of the pairs' ratios; over four interleaved quarters of the pairs: %.3f to %.3f)\n",
                floorSampled.size(), drawFloor, drawOursSampled, drawRatio, spreadLo, spreadHi);
    if (!o.csv.empty()) {
        const std::string csv = withRenderer(o.csv, o.renderer);
        std::ofstream out(csv);
        out << "frame,distance,update_us,draw_us,draw_calls,allocs,draw_allocs,flush_allocs,news,kinds\n";
        for (size_t i = 0; i < rec.size(); ++i)
            out << i << ',' << rec[i].distance << ',' << rec[i].updateUs << ',' << rec[i].drawUs << ','
                << rec[i].drawCalls << ',' << rec[i].allocs << ',' << rec[i].drawAllocs << ',' << rec[i].flushAllocs
                << ',' << rec[i].news << ',' << rec[i].kinds << '\n';
        if (!out)
            std::fprintf(stderr, "bench_run: cannot write %s\n", csv.c_str());
    }

    if (!o.shot.empty() && !game.backend().saveScreenshot(withRenderer(o.shot, o.renderer)))
        std::fprintf(stderr, "bench_run: cannot save %s\n", o.shot.c_str());

    size_t textures = 0;
    const double textureMb = textureCacheMb(textures);
    const TextureMemory held = Texture::getMemoryInUse();
    const double textureHeldMb = mib(held.cpuBytes), textureDeviceMb = mib(held.deviceBytes);
    const double rss = peakRssMb();
    std::printf("memory: peak resident %.1f MB; floor %.1f MB (SDL with this renderer, nothing loaded), %.1f MB "
                "above it\n",
                rss, rssFloor, rss - rssFloor);
    std::printf("        texture cache %zu textures, %.2f MB at their pixel formats; all %zu textures alive: %.1f MB "
                "on the renderer, %.1f MB in CPU copies\n",
                textures, textureMb, held.textures, textureDeviceMb, textureHeldMb);
    std::string classFigures;
    std::printf("textures by size class (the three sheets): every one on the renderer, or their CPU copies before any "
                "is drawn\n");
    for (size_t i = 0; i < classOut.size(); ++i) {
        const double device = bench::figureIn(classOut[i], "device_mb");
        const double cpu = bench::figureIn(classOut[i], "cpu_loaded_mb");
        const size_t at = classOut[i].find("sheets=");
        const std::string sheets =
            at == std::string::npos ? "?" : classOut[i].substr(at + 7, classOut[i].find(' ', at) - at - 7);
        std::printf("  %-4s %-32s %6.1f MB on the renderer, %6.1f MB CPU copies\n", kSizeClasses[i], sheets.c_str(),
                    device, cpu);
        char f[160];
        std::snprintf(f, sizeof f, " texture_%s_device_mb=%.1f texture_%s_cpu_mb=%.1f", kSizeClasses[i], device,
                      kSizeClasses[i], cpu);
        classFigures += f;
    }
    game.shutdown();

    std::printf("result: renderer=%s draw_median_ms=%.3f draw_p99_ms=%.3f draw_calls_max=%.0f allocs_frame_max=%.0f "
                "peak_rss_mb=%.1f ratio=%.3f\n",
                rname, frameMedian, frameP99, callsMax, newsFrameMax, rss, drawRatio);
    std::printf("figures: renderer=%s renderer_name=%s frames=%zu drawn=%zu update_total_s=%.3f update_median_us=%.1f "
                "update_p99_us=%.1f update_max_us=%.1f draw_max_ms=%.3f draw_only_median_ms=%.3f "
                "allocs_all_frame_max=%.0f allocs_flush_frame_max=%.0f "
                "allocs_update_max=%.0f allocs_draw_max=%.0f allocs_drive_median=%.0f allocs_drive_max=%.0f "
                "allocs_other_median=%.0f allocs_other_max=%.0f drive_frames=%zu draw_floor_ms=%.3f "
                "floor_samples=%zu ratio_lo=%.3f ratio_hi=%.3f texture_mb=%.2f texture_held_mb=%.1f "
                "texture_device_mb=%.1f rss_floor_mb=%.1f%s width=%d "
                "height=%d draw_from=%u won=%d\n",
                rname, chosen.c_str(), frames, rec.size(), updateTotalS, updateMedian, updateP99, updateMax, frameMax,
                median(draw), allocsFrameMax, flushFrameMax, allocsUpdateMax, maximum(drawAllocs), allocsDriveMedian,
                allocsDriveMax, allocsOtherMedian, allocsOtherMax, plainFrames, drawFloor, floorSampled.size(),
                spreadLo, spreadHi, textureMb, textureHeldMb, textureDeviceMb, rssFloor, classFigures.c_str(), o.width,
                o.height, o.drawFrom, won ? 1 : 0);
    return 0;
}
