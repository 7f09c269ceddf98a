#include "engine/store/SqliteMemory.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Under AddressSanitizer SQLite keeps its own allocator, so that its misuse is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define DRAVELLO_SQLITE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRAVELLO_SQLITE_POOL 0
#endif
#endif
#ifndef DRAVELLO_SQLITE_POOL
#define DRAVELLO_SQLITE_POOL 1
#endif

namespace engine::sqlitememory {
namespace {

// Each block starts with a header naming its size class; the caller's bytes
// follow, 16-byte aligned. Classes are 64 bytes to 64 KiB by powers of two;
// larger requests go to the heap as they are and back to it when freed.
constexpr std::size_t kHeader = 16;
constexpr std::size_t kSmallest = 64;
constexpr int kClasses = 11; // 64 B .. 64 KiB
constexpr uint32_t kLarge = 0xFFFFFFFFu;

struct Header {
    uint32_t sizeClass;
    uint32_t unused;
    uint64_t bytes; // what the block holds after the header
};
static_assert(sizeof(Header) == kHeader);

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::mutex mutex;
    std::array<FreeBlock*, kClasses> free{};
    std::size_t inUse = 0;
    bool installed = false;
};

Pool& pool()
{
    // Never destroyed: SQLite may free after main returns.
    static Pool* p = new Pool;
    return *p;
}

std::size_t classBytes(int c) { return kSmallest << c; }

int classFor(std::size_t total)
{
    for (int c = 0; c < kClasses; ++c)
        if (total <= classBytes(c))
            return c;
    return -1;
}

Header* headerOf(void* p) { return reinterpret_cast<Header*>(static_cast<unsigned char*>(p) - kHeader); }

void* take(int n)
{
    if (n <= 0)
        return nullptr;
    const std::size_t total = static_cast<std::size_t>(n) + kHeader;
    const int c = classFor(total);
    Header* h = nullptr;
    if (c < 0) {
        h = static_cast<Header*>(std::malloc(total));
        if (!h)
            return nullptr;
        h->sizeClass = kLarge;
        h->bytes = static_cast<uint64_t>(n);
    } else {
        Pool& p = pool();
        std::lock_guard lock(p.mutex);
        if (FreeBlock* b = p.free[static_cast<size_t>(c)]) {
            p.free[static_cast<size_t>(c)] = b->next;
            h = reinterpret_cast<Header*>(b);
        } else {
            h = static_cast<Header*>(std::malloc(classBytes(c)));
            if (!h)
                return nullptr;
        }
        h->sizeClass = static_cast<uint32_t>(c);
        h->bytes = classBytes(c) - kHeader;
        ++p.inUse;
    }
    return reinterpret_cast<unsigned char*>(h) + kHeader;
}

void give(void* ptr)
{
    if (!ptr)
        return;
    Header* h = headerOf(ptr);
    if (h->sizeClass == kLarge) {
        std::free(h);
        return;
    }
    const uint32_t c = h->sizeClass; // the free list's link goes where the header was
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    auto* b = reinterpret_cast<FreeBlock*>(h);
    b->next = p.free[c];
    p.free[c] = b;
    --p.inUse;
}

int sizeOf(void* ptr) { return ptr ? static_cast<int>(headerOf(ptr)->bytes) : 0; }

void* resize(void* ptr, int n)
{
    if (!ptr)
        return take(n);
    if (n <= sizeOf(ptr) && headerOf(ptr)->sizeClass != kLarge)
        return ptr;
    void* bigger = take(n);
    if (!bigger)
        return nullptr;
    std::memcpy(bigger, ptr, static_cast<std::size_t>(std::min(sizeOf(ptr), n)));
    give(ptr);
    return bigger;
}

int roundUp(int n)
{
    const int c = classFor(static_cast<std::size_t>(n) + kHeader);
    return c < 0 ? n : static_cast<int>(classBytes(c) - kHeader);
}

int start(void*) { return SQLITE_OK; }
void stop(void*) {}

} // namespace

void install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!DRAVELLO_SQLITE_POOL)
            return;
        static const sqlite3_mem_methods methods = {take, give, resize, sizeOf, roundUp, start, stop, nullptr};
        pool().installed = sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
    });
}

bool installed() { return pool().installed; }

std::size_t blocksInUse()
{
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    return p.inUse;
}

} // namespace engine::sqlitememory
