// Records SDL_RenderGeometry calls by standing in for SDL's own function: the
// program's definition comes first in symbol lookup, and the real one is found
// behind it with dlsym(RTLD_NEXT).
#include "DrawFloor.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using GeometryFn = int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Vertex*, int, const int*, int);

// Looked up once and kept. The result is null if no later library defines the function, so both
// callers test it.
GeometryFn realGeometry()
{
    static GeometryFn fn = reinterpret_cast<GeometryFn>(dlsym(RTLD_NEXT, "SDL_RenderGeometry"));
    return fn;
}

// One recorded call. The vertices and indices are copies, because the caller's arrays need only
// last for the call itself. The texture is a bare pointer and must still exist when the frame is
// replayed.
struct Call {
    SDL_Texture* texture = nullptr;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

bool g_capturing = false;
std::vector<Call> g_calls;

} // namespace

extern "C" int SDL_RenderGeometry(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices,
                                  int numVertices, const int* indices, int numIndices)
{
    GeometryFn real = realGeometry();
    if (!real)
        return SDL_SetError("SDL_RenderGeometry not found");
    if (g_capturing) {
        Call c;
        // SDL blends textured geometry by the texture's mode and untextured geometry by the
        // renderer's draw mode, so the mode is read from whichever applies to this call.
        c.texture = texture;
        if (texture)
            SDL_GetTextureBlendMode(texture, &c.blend);
        else
            SDL_GetRenderDrawBlendMode(renderer, &c.blend);
        c.vertices.assign(vertices, vertices + numVertices);
        if (indices)
            c.indices.assign(indices, indices + numIndices);
        g_calls.push_back(std::move(c));
    }
    // The call is passed on whether or not it was recorded, so a captured frame is still drawn.
    return real(renderer, texture, vertices, numVertices, indices, numIndices);
}

void bench::startCapture()
{
    // Each capture replaces the one before, so the replay sends a single frame and not several
    // piled up.
    g_calls.clear();
    g_capturing = true;
}

void bench::stopCapture() { g_capturing = false; }

int bench::capturedCalls() { return static_cast<int>(g_calls.size()); }

double bench::replayCapturedMs(SDL_Renderer* renderer, int times, const std::function<void()>& finish)
{
    GeometryFn real = realGeometry();
    if (!real || !renderer || times <= 0)
        return 0;
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        // The clock covers the clear, the calls, the flush and the wait in finish(), so that
        // queued work is paid for inside the sample.
        const auto t0 = std::chrono::steady_clock::now();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const Call& c : g_calls) {
            if (c.texture)
                SDL_SetTextureBlendMode(c.texture, c.blend);
            else
                SDL_SetRenderDrawBlendMode(renderer, c.blend);
            // Calls SDL's function directly, past the recorder above, so the replay carries none
            // of its cost. An empty index list goes back as null, which SDL takes as vertices in
            // plain order.
            real(renderer, c.texture, c.vertices.data(), static_cast<int>(c.vertices.size()),
                 c.indices.empty() ? nullptr : c.indices.data(), static_cast<int>(c.indices.size()));
        }
        SDL_RenderFlush(renderer);
        finish();
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    // With an even count this is the upper of the two middle values: of 4 samples, the third
    // smallest.
    return ms[ms.size() / 2];
}

bench::PairedRatio bench::pairedRatio(const std::vector<std::pair<double, double>>& pairs, size_t groups)
{
    // Median ratio over every step-th pair from first on. With 10 pairs and 4 groups, group 1
    // takes pairs 1, 5 and 9. Pairs with a floor of 0, as when nothing could be replayed, are left
    // out; if none remain the result is 0.
    auto medianRatio = [&](size_t first, size_t step) {
        std::vector<double> r;
        for (size_t i = first; i < pairs.size(); i += step)
            if (pairs[i].second > 0)
                r.push_back(pairs[i].first / pairs[i].second);
        if (r.empty())
            return 0.0;
        std::nth_element(r.begin(), r.begin() + r.size() / 2, r.end());
        return r[r.size() / 2];
    };
    PairedRatio out;
    out.ratio = medianRatio(0, 1);
    for (size_t g = 0; g < groups; ++g) {
        const double r = medianRatio(g, groups);
        // The first group sets both bounds; starting from the default 0 would leave lo at 0
        // whatever the ratios.
        out.lo = g == 0 ? r : std::min(out.lo, r);
        out.hi = g == 0 ? r : std::max(out.hi, r);
    }
    return out;
}

std::pair<double, double> bench::timePair(SDL_Renderer* renderer, const std::function<void()>& drawOurs,
                                          const std::function<void()>& finish, bool oursFirst)
{
    auto ours = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        drawOurs();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    if (oursFirst) {
        const double o = ours();
        return {o, replayCapturedMs(renderer, 1, finish)};
    }
    // The floor is timed into a local before ours() runs, which is what puts it first here. The
    // result is (ours, floor) in either order.
    const double f = replayCapturedMs(renderer, 1, finish);
    return {ours(), f};
}
