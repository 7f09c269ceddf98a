#pragma once

#include <functional>
#include <utility>
#include <vector>

struct SDL_Renderer;

// The floor of a drawn frame: the very triangles the engine handed SDL for a
// frame, recorded on their way and sent again by a minimal loop (clear, the
// same SDL_RenderGeometry calls with their blend modes, flush, wait).
namespace bench {

// Records the SDL geometry calls from now until stopCapture().
void startCapture();
void stopCapture();
// Number of calls recorded.
int capturedCalls();
// Sends the recorded frame `times` times, each ended by `finish` (which waits
// for the renderer, as the frame it is compared with does); the median
// milliseconds of one.
double replayCapturedMs(SDL_Renderer* renderer, int times, const std::function<void()>& finish);

// One (ours, floor) pair of milliseconds for the frame captured last, back to
// back: `drawOurs` draws it and waits; the floor replays it once, ended by
// `finish`. `oursFirst` says which goes first (take turns, so neither always
// finds the caches warm).
std::pair<double, double> timePair(SDL_Renderer* renderer, const std::function<void()>& drawOurs,
                                   const std::function<void()>& finish, bool oursFirst);

// Ours against the floor from pairs of (ours, floor) times taken back to
// back: the median of the pairs' ratios (a load that changes over the run
// changes both of a pair alike), and its lowest and highest over `groups`
// interleaved subsets of the pairs.
struct PairedRatio {
    double ratio = 0, lo = 0, hi = 0;
};
PairedRatio pairedRatio(const std::vector<std::pair<double, double>>& pairs, size_t groups);

} // namespace bench
