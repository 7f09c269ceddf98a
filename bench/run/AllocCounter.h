#pragma once

#include <cstdint>

// Heap allocations of this process, on every thread: operator new, malloc,
// calloc, realloc and the aligned forms (the benchmark replaces them all, so
// the game's shared library and the C libraries count too).
namespace bench {

struct AllocCounts {
    uint64_t allocs = 0;
    uint64_t frees = 0;
    uint64_t bytes = 0;
    uint64_t news = 0;     // of those, the global operator new's
    uint64_t renderer = 0; // of those, made inside SDL_RenderFlush, SDL_RenderPresent or
                           // SDL_RenderReadPixels: the renderer executing what it was sent
                           // (SDL's software blitters, or SDL's GL code and the GL driver)
};

AllocCounts allocCounts();

// Diagnostics: while armed, the stacks of the next allocations (up to
// kMaxTraces) are kept so a benchmark can show where they come from.
constexpr int kMaxTraces = 64;
void armTraces(bool on);
// Prints the kept stacks to stderr and forgets them.
void printTraces();
void clearTraces();
// The kept stacks, innermost frame first, until they are cleared.
int traceCount();
void* const* traceFrames(int i, int& depth);

} // namespace bench
