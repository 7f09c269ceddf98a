#pragma once

#include <cstddef>

namespace engine {

// Recycled memory for actions and their parts. A run starts dozens of short
// actions a second (every spawn, sale and crash); taking their blocks from
// free lists of a few sizes keeps the frames that start them off the heap
// once the lists have grown to the busiest moment so far. Blocks larger than
// the largest size come from the heap. Any thread may take and give blocks.
namespace actionpool {

constexpr std::size_t kLargestBlock = 256;

void* allocate(std::size_t bytes);
// `bytes` as given to allocate().
void deallocate(void* p, std::size_t bytes) noexcept;

// Blocks handed out and not yet given back (tests).
std::size_t blocksInUse();

} // namespace actionpool

} // namespace engine
