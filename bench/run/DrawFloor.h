#pragma once

#include <functional>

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

} // namespace bench
