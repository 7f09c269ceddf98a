// One frame's update of 1,000 nodes, each running a move and a fade, beside a
// floor: a plain loop over a flat array doing the work the engine must do for
// them. Prints ns per node for both and their ratio.
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kNodes = 1000;
constexpr int kFrames = 600;
constexpr float kDt = 1.f / 60;
constexpr float kDuration = 20;
constexpr float kEpsilon = 1e-5f; // the engine's tolerance at an action's end

// A node with its two actions, as the engine must keep them: each action its
// own clock, the move the share of its displacement applied so far, the fade
// the opacity it started from, the node its position, opacity, transform flag
// and whether it is live.
struct Flat {
    float x, y;
    uint8_t opacity;
    bool dirty, active;
    struct {
        float elapsed, duration, dx, dy, ax, ay;
        bool done;
    } move;
    struct {
        float elapsed, duration;
        uint8_t from, to;
        bool done;
    } fade;
};

Flat flatNode()
{
    Flat f{};
    f.opacity = 255;
    f.active = true;
    f.move = {0, kDuration, 1000, 37, 0, 0, false};
    f.fade = {0, kDuration, 255, 0, false};
    return f;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Progress of an action's clock after one more frame, 1 at its end.
float advance(float& elapsed, float duration, bool& done)
{
    elapsed += kDt;
    done = elapsed >= duration - kEpsilon;
    return done ? 1.f : std::max(elapsed / duration, 0.f);
}

// What the engine's move and fade do per node per frame, without the engine:
// the same clocks, the same interpolation and rounding, the same test of a
// changed position and the same transform flag.
double floorFrameNs(std::vector<Flat>& flat)
{
    auto t0 = Clock::now();
    for (auto& f : flat) {
        if (!f.active)
            continue;
        if (!f.move.done) {
            auto& m = f.move;
            const float t = advance(m.elapsed, m.duration, m.done);
            const float wx = t >= 1.f ? m.dx : m.dx * t, wy = t >= 1.f ? m.dy : m.dy * t;
            const float x = f.x + (wx - m.ax), y = f.y + (wy - m.ay);
            m.ax = wx;
            m.ay = wy;
            if (x != f.x || y != f.y) {
                f.x = x;
                f.y = y;
                f.dirty = true;
            }
        }
        if (!f.fade.done) {
            auto& a = f.fade;
            const float t = advance(a.elapsed, a.duration, a.done);
            f.opacity = static_cast<uint8_t>(a.from + (static_cast<float>(a.to) - a.from) * t + 0.5f);
        }
    }
    auto t1 = Clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

} // namespace

int main()
{
    setLogQuiet(true);
    Director& d = Director::getInstance();
    auto scene = Scene::create();
    d.runWithScene(scene);
    std::vector<Node*> nodes;
    for (int i = 0; i < kNodes; ++i) {
        auto n = Node::create();
        scene->addChild(n);
        nodes.push_back(n.get());
    }
    auto arm = [&] {
        for (Node* n : nodes) {
            n->stopAllActions();
            n->setPosition(Vec2::ZERO);
            n->setOpacity(255);
            n->runAction(MoveBy::create(kDuration, {1000, 37}));
            n->runAction(FadeTo::create(kDuration, 0));
        }
    };
    std::vector<Flat> flat(kNodes, flatNode());

    std::vector<double> ours, floor;
    for (int round = 0; round < 5; ++round) {
        arm();
        std::fill(flat.begin(), flat.end(), flatNode());
        for (int i = 0; i < kFrames / 5; ++i) {
            auto t0 = Clock::now();
            d.update(kDt);
            auto t1 = Clock::now();
            ours.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / kNodes);
            floor.push_back(floorFrameNs(flat) / kNodes);
        }
    }
    // The floor did the engine's work: both end the last round in the same place.
    int differ = 0;
    for (int i = 0; i < kNodes; ++i)
        differ += nodes[i]->getPosition() != Vec2(flat[i].x, flat[i].y) || nodes[i]->getOpacity() != flat[i].opacity ||
                  !flat[i].dirty;
    if (differ) {
        std::fprintf(stderr, "bench_engine_update: the floor ends %d nodes elsewhere than the engine\n", differ);
        return 1;
    }
    double o = median(ours), f = median(floor);
    std::printf("engine update: %d nodes, move + fade each, %d frames\n", kNodes, kFrames);
    std::printf("  ours   %8.1f ns per node per frame (median)\n", o);
    std::printf("  floor  %8.1f ns per node per frame (median, flat array)\n", f);
    std::printf("  ratio  %8.2f (target: within 3x)\n", o / f);
    std::printf("result: ours_ns=%.1f floor_ns=%.1f ratio=%.2f\n", o, f, o / f);
    d.reset();
    return 0;
}
