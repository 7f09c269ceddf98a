#pragma once

#include <cstdint>

// Heap allocations made through the global operator new of this process
// (the benchmark replaces it, so the game's shared library counts too).
// malloc calls made by C libraries (SDL, Chipmunk, SQLite) are not seen.
namespace bench {

struct AllocCounts {
    uint64_t allocs = 0;
    uint64_t frees = 0;
    uint64_t bytes = 0;
};

AllocCounts allocCounts();

// Diagnostics: while armed, the stacks of the next allocations (up to
// kMaxTraces) are kept so a benchmark can show where they come from.
constexpr int kMaxTraces = 8;
void armTraces(bool on);
// Prints the kept stacks to stderr and forgets them.
void printTraces();
void clearTraces();

} // namespace bench
