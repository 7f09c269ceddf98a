/*
 * Measures memory in short-lived child processes and hands the figures back as text. The parent
 * calls runSelf, which starts this same executable with a mode's arguments and collects what it
 * prints; the child runs memoryFloorMain or textureClassMain, prints one line of key=value pairs
 * and exits. The parent then picks numbers out of that line with figureIn, so a key renamed in a
 * printf here must be renamed where it is looked up. A child that returns non-zero yields an empty
 * string, which figureIn turns into -1.
 */
#include "MemoryFigures.h"

#include "engine/base/FileUtils.h"
#include "engine/platform/OffscreenFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"

#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

// POSIX leaves this declaration to the program; runSelf passes it on so the child sees the same
// environment.
extern char** environ;

namespace bench {

namespace {

// A high-water mark for the whole process: it never falls when memory is freed, so earlier work in
// the same process would stay in the figure.
double peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0; // KiB on Linux
}

double mib(size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

} // namespace

int memoryFloorMain(int width, int height)
{
    engine::OffscreenFrame frame;
    if (!frame.create(width, height, engine::rendererRequestFromEnvironment())) {
        std::fprintf(stderr, "bench_run: no renderer for the memory floor\n");
        return 1;
    }
    SDL_Renderer* r = frame.getRenderer();
    // What any drawing program makes the renderer set up: a textured and a
    // plain-colour pipeline, blended, each frame waited for.
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 64, 64);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const SDL_Vertex v[4] = {{{0, 0}, {255, 255, 255, 255}, {0, 0}},
                             {{w, 0}, {255, 0, 0, 128}, {1, 0}},
                             {{0, h}, {0, 0, 255, 255}, {0, 1}},
                             {{w, h}, {0, 255, 0, 200}, {1, 1}}};
    // Two triangles sharing the diagonal from vertex 1 to vertex 2, covering the whole frame.
    const int quad[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 10; ++i) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SDL_RenderGeometry(r, t, v, 4, quad, 6);
        SDL_RenderGeometry(r, nullptr, v, 4, quad, 6);
        frame.finish();
    }
    SDL_DestroyTexture(t);
    std::printf("memory_floor: peak_rss_mb=%.1f\n", peakRssMb());
    return 0;
}

int textureClassMain(const std::string& assets, const std::string& className)
{
    engine::OffscreenFrame frame;
    // Nothing is drawn into this frame; it only supplies the renderer the sheets are uploaded to,
    // so a small size will do.
    if (!frame.create(64, 64, engine::rendererRequestFromEnvironment())) {
        std::fprintf(stderr, "bench_run: no renderer for the texture classes\n");
        return 1;
    }
    auto& files = engine::FileUtils::getInstance();
    files.setAssetsRoot(assets);
    files.setSearchResolutionsOrder({"img/" + className});
    engine::Texture::setDefaultPixelFormat(engine::PixelFormat::RGBA4444);
    std::string sizes;
    std::vector<engine::Texture*> sheets;
    for (const char* name : {"sprite", "world1", "world2"}) {
        if (!engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(std::string(name) + ".plist"))
            return 1;
        engine::Texture* t = engine::TextureCache::getInstance().getTextureForKey(std::string(name) + ".png");
        if (!t)
            return 1;
        sheets.push_back(t);
        // Joined by commas without spaces, because the parent reads the sheets value up to the
        // next space.
        sizes +=
            (sizes.empty() ? "" : ",") + std::to_string(t->getPixelsWide()) + "x" + std::to_string(t->getPixelsHigh());
    }
    // Taken before the uploads below, so that the CPU copies can be compared before and after
    // them.
    const engine::TextureMemory loaded = engine::Texture::getMemoryInUse();
    for (engine::Texture* t : sheets)
        if (!t->getDeviceTexture(frame.getRenderer()))
            return 1;
    const engine::TextureMemory drawn = engine::Texture::getMemoryInUse();
    std::printf("texture_class: class=%s sheets=%s cpu_loaded_mb=%.1f device_mb=%.1f cpu_after_mb=%.1f\n",
                className.c_str(), sizes.c_str(), mib(loaded.cpuBytes), mib(drawn.deviceBytes), mib(drawn.cpuBytes));
    // Emptied while the frame, and so its renderer, still exists; the pointers in sheets must not
    // be used after this.
    engine::SpriteFrameCache::getInstance().removeAllSpriteFrames();
    engine::TextureCache::getInstance().removeAllTextures();
    return 0;
}

std::string runSelf(const std::vector<std::string>& args)
{
    char path[] = "/tmp/bench_run-XXXXXX";
    // Fills in the X's in place, so path has to be a writable array.
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("bench_run"));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // The spawned program finds the end of its arguments by this null.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    std::fflush(stdout);
    pid_t pid = 0;
    // Stays -1 if the spawn fails; its low seven bits are then 127, not 0, so WIFEXITED is false
    // and the result is empty.
    int status = -1;
    if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fd);
    // Opened afresh by name to read from the start: fd shares its offset with the child's output.
    // The wait above means the text is complete.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    unlink(path);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text.str() : std::string();
}

double figureIn(const std::string& text, const std::string& key)
{
    // Finds the first match, even inside a longer key: "rss_mb" would match in "peak_rss_mb=50.0".
    // With the full key, 11 characters plus the "=" are skipped and atof reads 50.0, stopping at
    // the first character that is not part of the number.
    const size_t at = text.find(key + "=");
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + key.size() + 1);
}

} // namespace bench
