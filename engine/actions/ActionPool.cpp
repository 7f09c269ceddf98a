#include "engine/actions/ActionPool.h"

#include "engine/base/FreeLists.h"

#include <new>

namespace engine::actionpool {
namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = kLargestBlock / kGranule;
// Blocks carved at once when a list runs dry: one heap allocation for many actions.
constexpr std::size_t kBlocksPerChunk = 64;
// The first chunk of each of the small sizes (actions, sequences' parts) is
// larger: a busy street holds a hundred or more of them at once.
constexpr std::size_t kFirstBlocksSmall = 256;
constexpr std::size_t kSmallBlock = 128;

using Lists = FreeLists<kClasses>;

std::size_t blockSize(std::size_t c) { return (c + 1) * kGranule; }

void carve(Lists& lists, std::size_t c, std::size_t blocks = kBlocksPerChunk)
{
    lists.add(c, ::operator new(blockSize(c) * blocks), blockSize(c), blocks);
}

// Every size has its first chunk from the start, so that the first sequence of
// five or the first long list is no allocation in the middle of a run. Never
// destroyed: actions held by statics may be released after main returns.
Lists& lists()
{
    static Lists* made = [] {
        auto* l = new Lists;
        for (std::size_t c = 0; c < kClasses; ++c)
            carve(*l, c, blockSize(c) <= kSmallBlock ? kFirstBlocksSmall : kBlocksPerChunk);
        return l;
    }();
    return *made;
}

std::size_t classOf(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kGranule; }

} // namespace

void* allocate(std::size_t bytes)
{
    if (DRAVELLO_ADDRESS_SANITIZER || bytes > kLargestBlock)
        return ::operator new(bytes);
    const std::size_t c = classOf(bytes);
    void* b = nullptr;
    while (!(b = lists().pop(c)))
        carve(lists(), c);
    return b;
}

void deallocate(void* ptr, std::size_t bytes) noexcept
{
    if (!ptr)
        return;
    if (DRAVELLO_ADDRESS_SANITIZER || bytes > kLargestBlock)
        ::operator delete(ptr);
    else
        lists().push(classOf(bytes), ptr);
}

std::size_t blocksInUse() { return lists().inUse(); }

} // namespace engine::actionpool
