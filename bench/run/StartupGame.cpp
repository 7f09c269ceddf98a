// The game's start, timed from inside: SDL initialised, the whole game booted
// headless as the launcher boots it (settings, host, the boot screen with its
// logo, the sheets and sounds loading behind it), its first frame drawn; then
// the player taps the boot screen at once (it otherwise waits 3 s on purpose),
// the main screen comes once everything has loaded, and its first frame is
// drawn. Prints the moment of each step.
#include "RunBenchBoot.h"

#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/menus/MainScreen.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace engine;

namespace {
long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool mainScreenRuns()
{
    Scene* s = Director::getInstance().getRunningScene();
    if (!s || Director::getInstance().isInTransition())
        return false;
    for (Node* child : s->getChildren())
        if (dynamic_cast<MainScreen*>(child))
            return true;
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    std::printf("main %lld\n", nowNs());
    const int width = argc > 2 ? std::atoi(argv[1]) : 1280;
    const int height = argc > 2 ? std::atoi(argv[2]) : 720;
    // A third argument: the data folder a returning player's earlier launches left.
    const std::string dataDir = argc > 3 ? argv[3] : "";
    setLogQuiet(true);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bench_startup_game: SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    bench::HeadlessGame game;
    if (!game.boot(bench::defaultAssetsDir(), width, height, dataDir))
        return 1;
    game.backend().drawFrame();
    game.backend().finishFrame();
    std::printf("first-frame %lld\n", nowNs());

    // The first touch hands over to the main screen on the next frame.
    game.backend().stepFrames(1);
    game.backend().tap({static_cast<float>(width) / 2, static_cast<float>(height) / 2});
    for (int i = 0; i < 120 && !mainScreenRuns(); ++i)
        game.backend().stepFrames(1);
    if (!mainScreenRuns()) {
        std::fprintf(stderr, "bench_startup_game: the main screen did not come up\n");
        return 1;
    }
    game.backend().drawFrame();
    game.backend().finishFrame();
    std::printf("main-screen %lld\n", nowNs());
    std::fflush(stdout);
    game.shutdown();
    return 0;
}
