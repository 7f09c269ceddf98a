// A whole run driven headless with every heap allocation of the process
// counted (malloc, calloc, realloc, the aligned forms and operator new, on
// every thread): after the first second no frame of driving may allocate,
// neither in its update nor in the input handled before it, up to the frame
// that opens the result panel. One C library keeps pools that it grows on its
// own, and is told apart by the caller of each allocation: Chipmunk (a busier
// street than ever before grows its contact buffers). Its count is printed.
#include "bench/run/AllocCounter.h"
#include "engine/base/Log.h"
#include "engine/input/KeyCode.h"
#include "engine/render/Sprite.h"
#include "game/hud/HUD.h"
#include "game/run/GameScene.h"
#include "game/state/Conf.h"
#include "tests/support/GameFixture.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <sstream>

using namespace engine;

namespace {

constexpr int kFirstSecond = 60;
constexpr int kMaxFrames = 40000; // a whole run is about 25 400 frames
constexpr int kSteerEvery = 97;   // frames between lane changes
constexpr int kShownStacks = 4;   // failing frames whose allocation stacks go to stderr

struct Failure {
    int frame;
    uint32_t distance;
    uint64_t allocs, news;
};

std::string describe(const std::vector<Failure>& failures)
{
    std::ostringstream list;
    for (size_t i = 0; i < failures.size() && i < 20; ++i)
        list << " frame " << failures[i].frame << " (" << failures[i].distance << " m): " << failures[i].allocs << " ("
             << failures[i].news << " by operator new)";
    return list.str();
}

// The library that asked for a kept allocation: the object of the first frame
// outside this program (whose own frames are the counting allocator's).
std::string callerLibrary(int trace)
{
    int depth = 0;
    void* const* frames = bench::traceFrames(trace, depth);
    Dl_info self{};
    dladdr(reinterpret_cast<void*>(&callerLibrary), &self);
    for (int i = 0; i < depth; ++i) {
        Dl_info info{};
        if (dladdr(frames[i], &info) && info.dli_fname && self.dli_fname &&
            std::strcmp(info.dli_fname, self.dli_fname) != 0)
            return info.dli_fname;
    }
    return {};
}

bool isChipmunk(const std::string& object) { return object.find("libchipmunk") != std::string::npos; }

class RunAllocationTest : public GameFixture {};

TEST_F(RunAllocationTest, NoFrameOfAWholeRunAllocatesAfterItsFirstSecond)
{
    launch();
    // A player who has bought before: a fresh profile's first purchase adds
    // its rows to the store's map. Enough oil to say yes to every revive
    // question, so the run reaches the goal.
    Conf* conf = Conf::getInstance();
    conf->moveMoney(0, Conf::kRows, [conf] { conf->shopItems.at(3).count = 999; });
    // A best distance to pass, so that its marker comes by.
    conf->highScore = 12000;
    RefPtr<Scene> scene = GameScene::createScene();
    ASSERT_TRUE(scene);
    auto* run = dynamic_cast<GameScene*>(scene->getChildByTag(GameScene::kLayerTag));
    ASSERT_NE(run, nullptr);
    Director::getInstance().pushScene(scene);
    // The fixture's log capture copies every line; the game's own logging is what counts.
    setLogSink(nullptr);
    bench::armTraces(true);
    bench::armTraces(false);

    std::vector<Failure> failures;
    uint64_t libraryAllocs = 0, libraryFrames = 0;
    int revives = 0, steers = 0, direction = 1, shown = 0;
    bool markerShown = false;
    uint32_t livesLost = 0, lastLives = run->getLives(), texts = 0;
    std::string lastIntel;
    int frame = 0;
    for (; frame < kMaxFrames && !run->isResultShown(); ++frame) {
        const bool counted = frame >= kFirstSecond;
        bench::clearTraces();
        bench::armTraces(counted);
        const bench::AllocCounts before = bench::allocCounts();
        if (run->isReviveScreenShown() && run->getYes()) {
            const Size s = run->getYes()->getContentSize();
            const Vec2 p = run->getYes()->convertToWorldSpace({s.width / 2, s.height / 2});
            tap(p.x, p.y);
            ++revives;
        } else if (frame % kSteerEvery == 0 && run->phase() == GameScene::Phase::Driving) {
            // Up and down across all four lanes.
            const int lane = run->getLane();
            if (lane + direction < 1 || lane + direction > 4)
                direction = -direction;
            key(direction > 0 ? kKeyUp : kKeyDown);
            ++steers;
        }
        step();
        const bench::AllocCounts after = bench::allocCounts();
        bench::armTraces(false);
        const uint64_t allocs = after.allocs - before.allocs, news = after.news - before.news;
        markerShown = markerShown || run->isHighscoreShown();
        if (run->getLives() < lastLives)
            livesLost += lastLives - run->getLives();
        lastLives = run->getLives();
        const Label* intel = run->getHud() ? run->getHud()->getIntelLabel() : nullptr;
        if (intel && intel->getString() != lastIntel) {
            lastIntel = intel->getString();
            ++texts;
        }
        // The frame that opens the result panel builds it, and may allocate.
        if (!counted || allocs == 0 || run->isResultShown())
            continue;
        // Allocations beyond the kept stacks count as the game's.
        uint64_t library = 0;
        for (int i = 0; i < bench::traceCount(); ++i)
            library += isChipmunk(callerLibrary(i)) ? 1 : 0;
        libraryAllocs += library;
        libraryFrames += library > 0;
        if (news == 0 && library == allocs)
            continue;
        failures.push_back({frame, run->getDistance(), allocs, news});
        if (shown++ < kShownStacks) {
            std::fprintf(stderr, "frame %d at %u m: %llu allocations; the first ones:\n", frame, run->getDistance(),
                         static_cast<unsigned long long>(allocs));
            bench::printTraces();
        }
    }
    std::printf("Chipmunk: %llu allocations in %llu frames\n", static_cast<unsigned long long>(libraryAllocs),
                static_cast<unsigned long long>(libraryFrames));

    // The run went through what a run holds: the goal, sales, crashes,
    // revives, lane changes, messages and the best distance's marker.
    ASSERT_TRUE(run->isResultShown()) << "the run did not end within " << frame << " frames";
    EXPECT_TRUE(run->isWon());
    EXPECT_GT(run->getPizzas(), 0u);
    EXPECT_GT(livesLost, 0u);
    EXPECT_GT(revives, 0);
    EXPECT_GT(steers, 100);
    EXPECT_GT(texts, 20u);
    EXPECT_TRUE(markerShown);

    std::vector<Failure> byNew;
    std::copy_if(failures.begin(), failures.end(), std::back_inserter(byNew),
                 [](const Failure& f) { return f.news > 0; });
    EXPECT_EQ(byNew.size(), 0u) << "frames that called operator new, of " << frame << ":" << describe(byNew);
    EXPECT_EQ(failures.size(), 0u) << "frames that allocated, of " << frame << ":" << describe(failures);
}

} // namespace
