#pragma once

#include <cstddef>

namespace engine::sqlitememory {

// Gives SQLite its memory from recycled blocks of a few sizes, so that a
// setting stored in the middle of a run (a paid revive) takes its statements'
// and pages' buffers from free lists instead of the heap once they have grown.
// Must come before SQLite's first use; later it changes nothing. Idempotent.
void install();

// Whether SQLite uses these blocks (false when it was set up before install()).
bool installed();

// Blocks handed to SQLite and not given back (tests).
std::size_t blocksInUse();

} // namespace engine::sqlitememory
