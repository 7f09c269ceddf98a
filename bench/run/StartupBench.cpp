// Start-up time: launch (the moment the process is spawned) to the first drawn
// frame and to the main screen, for the game beside a floor program that only
// initialises SDL, makes the same kind of headless renderer and draws one
// frame. Once per renderer: accelerated (the "result:" line), then software.
// The game is launched as a returning player launches it (the settings its
// earlier launches stored; nearly every launch is one), and as a first launch
// on a fresh profile, which makes the settings database too. Each program runs
// in a fresh process, in turn, after one unmeasured round of each (the disk
// cache; the returning player's first launch); the children report the
// moments of their steps on the same monotonic clock.
//
//   bench_startup [--rounds N] [--width W --height H]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Moments (ns, steady clock) the child printed, by step name; empty on failure.
std::map<std::string, long long> launch(const std::string& program, const std::vector<std::string>& args,
                                        long long& spawnedAt)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    spawnedAt = nowNs();
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        std::fprintf(stderr, "bench_startup: cannot start %s: %s\n", program.c_str(), std::strerror(rc));
        close(out[0]);
        return {};
    }
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_startup: %s failed\n", program.c_str());
        return {};
    }
    std::map<std::string, long long> steps;
    char name[64];
    long long at = 0;
    for (const char* p = text.c_str(); *p;) {
        if (std::sscanf(p, "%63s %lld", name, &at) == 2)
            steps[name] = at;
        const char* nl = std::strchr(p, '\n');
        if (!nl)
            break;
        p = nl + 1;
    }
    return steps;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 10;
    std::string width = "1280", height = "720";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--width")
            width = argv[i + 1];
        else if (a == "--height")
            height = argv[i + 1];
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    const std::string floorProgram = (here / "bench_startup_floor").string();
    const std::string gameProgram = (here / "bench_startup_game").string();

    for (const char* renderer : {"accelerated", "software"}) {
        setenv("DRAVELLO_RENDERER", renderer, 1);
        // The returning player's folder; gone with the benchmark.
        char pattern[] = "/tmp/dravello-startup-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::fprintf(stderr, "bench_startup: cannot make a temporary folder\n");
            return 1;
        }
        const std::string player = pattern;
        std::vector<double> floorMain, floorFirst, gameMain, gameFirst, gameMenu, freshFirst, freshMenu;
        bool ok = true;
        for (int round = 0; ok && round <= rounds; ++round) {
            long long t0 = 0, t1 = 0, t2 = 0;
            auto f = launch(floorProgram, {}, t0);
            auto g = launch(gameProgram, {width, height, player}, t1);
            auto n = launch(gameProgram, {width, height}, t2);
            ok = f.count("first-frame") && g.count("first-frame") && g.count("main-screen") && n.count("first-frame") &&
                 n.count("main-screen");
            if (!ok || round == 0)
                continue; // round 0 warms the disk cache and makes the returning player's settings
            floorMain.push_back((f["main"] - t0) / 1e6);
            floorFirst.push_back((f["first-frame"] - t0) / 1e6);
            gameMain.push_back((g["main"] - t1) / 1e6);
            gameFirst.push_back((g["first-frame"] - t1) / 1e6);
            gameMenu.push_back((g["main-screen"] - t1) / 1e6);
            freshFirst.push_back((n["first-frame"] - t2) / 1e6);
            freshMenu.push_back((n["main-screen"] - t2) / 1e6);
        }
        std::error_code gone;
        std::filesystem::remove_all(player, gone);
        if (!ok)
            return 1;
        const double ff = median(floorFirst), gf = median(gameFirst), gm = median(gameMenu);
        const double nf = median(freshFirst), nm = median(freshMenu);
        std::printf("start-up at %sx%s, headless, %s renderer, median of %d launches each (ms from spawn)\n",
                    width.c_str(), height.c_str(), renderer, rounds);
        std::printf("  floor          main() %7.2f   first frame %7.2f\n", median(floorMain), ff);
        std::printf("  game           main() %7.2f   first frame %7.2f   main screen %7.2f\n", median(gameMain), gf,
                    gm);
        std::printf("  first launch                  first frame %7.2f   main screen %7.2f   (a fresh profile)\n", nf,
                    nm);
        std::printf("  ratio  first frame %.1fx the floor (first launch %.1fx), main screen %.1fx the floor\n", gf / ff,
                    nf / ff, gm / ff);
        if (std::string(renderer) == "accelerated")
            std::printf("result: first_frame_ms=%.2f first_frame_ratio=%.1f main_screen_ms=%.2f\n", gf, gf / ff, gm);
        std::printf("figures: renderer=%s floor_first_frame_ms=%.2f first_frame_ms=%.2f main_screen_ms=%.2f "
                    "floor_main_ms=%.2f game_main_ms=%.2f first_frame_ratio=%.1f main_screen_ratio=%.1f "
                    "fresh_first_frame_ms=%.2f fresh_first_frame_ratio=%.1f fresh_main_screen_ms=%.2f\n",
                    renderer, ff, gf, gm, median(floorMain), median(gameMain), gf / ff, gm / ff, nf, nf / ff, nm);
    }
    return 0;
}
