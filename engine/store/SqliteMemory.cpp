/*
 * Hands SQLite a set of allocator callbacks that recycle memory through free lists, one per size
 * class. A request is sized together with its header, which picks the list to pop from, and the
 * heap is asked only when that list is empty or the request is too big. Freeing, measuring and
 * resizing get just a pointer, so they step back to the header to learn where the block belongs.
 * Registration runs once, and its result is what installed() reports.
 */
#include "engine/store/SqliteMemory.h"

#include "engine/base/FreeLists.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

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

using Lists = FreeLists<kClasses>;

// Never destroyed: SQLite may free after main returns.
Lists& lists()
{
    static Lists* l = new Lists;
    return *l;
}
bool g_installed = false;

std::size_t classBytes(int c) { return kSmallest << c; }

// The total includes the header: a request for 48 bytes makes 64 and fits class 0, while 49 makes
// 65 and needs class 1. Above 65536 it returns -1.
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
        const auto k = static_cast<std::size_t>(c);
        // A new heap block goes onto the list and is popped from there; if that pop finds nothing,
        // the loop tries again.
        while (!(h = static_cast<Header*>(lists().pop(k)))) {
            void* block = std::malloc(classBytes(c));
            if (!block)
                return nullptr;
            lists().add(k, block, classBytes(c), 1);
        }
        h->sizeClass = static_cast<uint32_t>(c);
        // Records the whole capacity, not n: 100 bytes land in a 128-byte block that holds 112, so
        // resize can grow to 112 in place.
        h->bytes = classBytes(c) - kHeader;
    }
    return reinterpret_cast<unsigned char*>(h) + kHeader;
}

void give(void* ptr)
{
    if (!ptr)
        return;
    Header* h = headerOf(ptr);
    if (h->sizeClass == kLarge)
        std::free(h);
    else
        lists().push(h->sizeClass, h);
}

int sizeOf(void* ptr) { return ptr ? static_cast<int>(headerOf(ptr)->bytes) : 0; }

void* resize(void* ptr, int n)
{
    if (!ptr)
        return take(n);
    if (n <= sizeOf(ptr) && headerOf(ptr)->sizeClass != kLarge)
        return ptr;
    // On failure the old block stays valid and keeps its contents, as SQLite expects of a realloc.
    void* bigger = take(n);
    if (!bigger)
        return nullptr;
    std::memcpy(bigger, ptr, static_cast<std::size_t>(std::min(sizeOf(ptr), n)));
    give(ptr);
    return bigger;
}

// Must agree with what take provides: 100 becomes 112, and sizes above 65520 stay as they are.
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
        if (DRAVELLO_ADDRESS_SANITIZER)
            return;
        static const sqlite3_mem_methods methods = {take, give, resize, sizeOf, roundUp, start, stop, nullptr};
        g_installed = sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
    });
}

bool installed() { return g_installed; }

std::size_t blocksInUse() { return lists().inUse(); }

} // namespace engine::sqlitememory
