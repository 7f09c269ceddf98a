#include "engine/actions/ActionPool.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <new>

// Under AddressSanitizer every block comes from the heap, so that a use after
// free of an action is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define DRAVELLO_ACTION_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRAVELLO_ACTION_POOL 0
#endif
#endif
#ifndef DRAVELLO_ACTION_POOL
#define DRAVELLO_ACTION_POOL 1
#endif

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

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::mutex mutex;
    std::array<FreeBlock*, kClasses> free{};
    std::size_t inUse = 0;

    // The chunk is never given back: its blocks stay on the list for the next busy moment.
    void carve(std::size_t c, std::size_t blocks = kBlocksPerChunk)
    {
        const std::size_t size = (c + 1) * kGranule;
        auto* chunk = static_cast<unsigned char*>(::operator new(size* blocks));
        for (std::size_t i = blocks; i-- > 0;) {
            auto* b = reinterpret_cast<FreeBlock*>(chunk + i * size);
            b->next = free[c];
            free[c] = b;
        }
    }
};

// Every size has its first chunk from the start, so that the first sequence of
// five or the first long list is no allocation in the middle of a run. Never
// destroyed: actions held by statics may be released after main returns.
Pool& pool()
{
    static Pool* p = [] {
        auto* made = new Pool;
        for (std::size_t c = 0; c < kClasses; ++c)
            made->carve(c, (c + 1) * kGranule <= kSmallBlock ? kFirstBlocksSmall : kBlocksPerChunk);
        return made;
    }();
    return *p;
}

std::size_t classOf(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kGranule; }

} // namespace

void* allocate(std::size_t bytes)
{
    if (!DRAVELLO_ACTION_POOL || bytes > kLargestBlock)
        return ::operator new(bytes);
    Pool& p = pool();
    const std::size_t c = classOf(bytes);
    std::lock_guard lock(p.mutex);
    if (!p.free[c])
        p.carve(c);
    FreeBlock* b = p.free[c];
    p.free[c] = b->next;
    ++p.inUse;
    return b;
}

void deallocate(void* ptr, std::size_t bytes) noexcept
{
    if (!ptr)
        return;
    if (!DRAVELLO_ACTION_POOL || bytes > kLargestBlock) {
        ::operator delete(ptr);
        return;
    }
    Pool& p = pool();
    const std::size_t c = classOf(bytes);
    std::lock_guard lock(p.mutex);
    auto* b = static_cast<FreeBlock*>(ptr);
    b->next = p.free[c];
    p.free[c] = b;
    --p.inUse;
}

std::size_t blocksInUse()
{
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    return p.inUse;
}

} // namespace engine::actionpool
