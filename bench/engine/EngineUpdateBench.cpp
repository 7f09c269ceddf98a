// One frame's update of 1,000 nodes, each running a move and a fade, beside a
// floor: a plain loop doing the same vector and float arithmetic on a flat
// array. Prints ns per node for both and their ratio.
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kNodes = 1000;
constexpr int kFrames = 600;
constexpr float kDt = 1.f / 60;

struct Flat {
    float x, y, dx, dy, applied;
    float opacity, from, to, elapsed, duration;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// What the engine's move and fade do per node per frame, without the engine.
double floorFrameNs(std::vector<Flat>& flat)
{
    auto t0 = Clock::now();
    for (auto& f : flat) {
        f.elapsed += kDt;
        float t = std::min(f.elapsed / f.duration, 1.f);
        float want = t;
        float change = want - f.applied;
        f.applied = want;
        f.x += f.dx * change;
        f.y += f.dy * change;
        f.opacity = std::round(f.from + (f.to - f.from) * t);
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
            n->runAction(MoveBy::create(20, {1000, 37}));
            n->runAction(FadeTo::create(20, 0));
        }
    };
    std::vector<Flat> flat(kNodes);
    for (auto& f : flat)
        f = {0, 0, 1000, 37, 0, 255, 255, 0, 0, 20};

    std::vector<double> ours, floor;
    for (int round = 0; round < 5; ++round) {
        arm();
        for (auto& f : flat)
            f = {0, 0, 1000, 37, 0, 255, 255, 0, 0, 20};
        for (int i = 0; i < kFrames / 5; ++i) {
            auto t0 = Clock::now();
            d.update(kDt);
            auto t1 = Clock::now();
            ours.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / kNodes);
            floor.push_back(floorFrameNs(flat) / kNodes);
        }
    }
    double o = median(ours), f = median(floor);
    // Keep the floor's work observable.
    volatile float sink = flat[kNodes / 2].x + flat[0].opacity;
    (void)sink;
    std::printf("engine update: %d nodes, move + fade each, %d frames\n", kNodes, kFrames);
    std::printf("  ours   %8.1f ns per node per frame (median)\n", o);
    std::printf("  floor  %8.1f ns per node per frame (median, flat array)\n", f);
    std::printf("  ratio  %8.2f (target: within 3x)\n", o / f);
    std::printf("result: ours_ns=%.1f floor_ns=%.1f ratio=%.2f\n", o, f, o / f);
    d.reset();
    return 0;
}
