// Replaces malloc, calloc, realloc, free (and the aligned forms) and every form
// of the global operator new and delete with counting wrappers around glibc's
// own allocator. The program's definitions come first in symbol lookup, so
// the shared libraries' calls (the game, SDL, Mesa, Chipmunk, SQLite) are
// counted too.
#include "AllocCounter.h"

#include <SDL.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

extern "C" {
// glibc's own entry points behind the public names. The wrappers must call these, since calling
// malloc or free from here would come straight back into the wrappers.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace {

// Relaxed atomics suffice: each total stands alone and no other data is published through it.
std::atomic<uint64_t> g_allocs{0};
std::atomic<uint64_t> g_frees{0};
std::atomic<uint64_t> g_bytes{0};
std::atomic<uint64_t> g_news{0};
std::atomic<uint64_t> g_renderer{0};
// A count rather than a flag, so that when two threads are inside at once, the first to leave does
// not end the marking for the other.
std::atomic<int> g_inRenderer{0}; // threads inside one of the renderer's calls below

constexpr int kDepth = 24;
bool g_tracing = false;
// Set while backtrace() runs, because an allocation made by backtrace() itself would re-enter
// trace() and recurse.
bool g_inTrace = false;
// Fixed static storage, so keeping a stack needs no heap allocation of its own.
void* g_traces[bench::kMaxTraces][kDepth];
int g_traceDepth[bench::kMaxTraces];
int g_traceCount = 0;

// Keeps the current stack in the next free slot. Once kMaxTraces slots are filled, later
// allocations are still counted but leave no stack.
void trace()
{
    if (!g_tracing || g_inTrace || g_traceCount >= bench::kMaxTraces)
        return;
    g_inTrace = true;
    g_traceDepth[g_traceCount] = backtrace(g_traces[g_traceCount], kDepth);
    ++g_traceCount;
    g_inTrace = false;
}

// Every allocating wrapper passes through here once, before the memory is requested, so a request
// that then fails is counted too.
void count(std::size_t size)
{
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(size, std::memory_order_relaxed);
    // The test is process-wide, not per thread: while one thread is inside a wrapped renderer
    // call, an allocation on any other thread is also put down to the renderer.
    if (g_inRenderer.load(std::memory_order_relaxed) > 0)
        g_renderer.fetch_add(1, std::memory_order_relaxed);
    trace();
}

void* counted(std::size_t size)
{
    count(size);
    // A request for 0 bytes asks glibc for 1 but adds 0 to the byte total. The throwing operator
    // new reads null as failure, so a zero size must still yield a real block.
    return __libc_malloc(size ? size : 1);
}

// Goes to counted() rather than the public malloc, so one operator new adds one to g_news and one
// to g_allocs, not two.
void* countedNew(std::size_t size)
{
    g_news.fetch_add(1, std::memory_order_relaxed);
    return counted(size);
}

void* countedAligned(std::size_t size, std::align_val_t align)
{
    count(size);
    // Raises small alignments to pointer size: with 8-byte pointers a request for 4 becomes 8,
    // while 64 stays 64.
    const std::size_t a = std::max(static_cast<std::size_t>(align), sizeof(void*));
    return __libc_memalign(a, size ? size : 1);
}

// Serves every form of free and delete, aligned ones included, since glibc frees memalign blocks
// the same way as malloc blocks. Null returns before the count, so g_frees holds only real blocks.
void release(void* p) noexcept
{
    if (!p)
        return;
    g_frees.fetch_add(1, std::memory_order_relaxed);
    __libc_free(p);
}

void* countedNewAligned(std::size_t size, std::align_val_t align)
{
    g_news.fetch_add(1, std::memory_order_relaxed);
    return countedAligned(size, align);
}

} // namespace

extern "C" {
void* malloc(size_t size) { return counted(size); }
void* calloc(size_t n, size_t size)
{
    count(n * size);
    return __libc_calloc(n, size);
}
// Counted as one allocation of the whole new size, even when the block grows in place: going from
// 100 to 150 bytes adds 150. No free is counted for the old block.
void* realloc(void* p, size_t size)
{
    count(size);
    return __libc_realloc(p, size);
}
void free(void* p) { release(p); }
void* memalign(size_t align, size_t size) { return countedAligned(size, static_cast<std::align_val_t>(align)); }
void* aligned_alloc(size_t align, size_t size) { return countedAligned(size, static_cast<std::align_val_t>(align)); }
int posix_memalign(void** out, size_t align, size_t size)
{
    void* p = countedAligned(size, static_cast<std::align_val_t>(align));
    // posix_memalign reports failure through its return value, and *out is left untouched in that
    // case.
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
}

// The renderer's calls that execute the queued drawing, wrapped so that what
// they allocate (on any thread, the GL driver's workers included) is told
// apart. The program's definitions come first, as for malloc.
namespace {
template <typename F>
F nextSymbol(const char* name)
{
    // RTLD_NEXT starts the search after this object. An ordinary lookup could find the wrapper
    // itself, which would then call itself without end.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
struct InRenderer {
    InRenderer() { g_inRenderer.fetch_add(1, std::memory_order_relaxed); }
    ~InRenderer() { g_inRenderer.fetch_sub(1, std::memory_order_relaxed); }
};
} // namespace

extern "C" {
int SDL_RenderFlush(SDL_Renderer* r)
{
    static const auto real = nextSymbol<int (*)(SDL_Renderer*)>("SDL_RenderFlush");
    // Entered after the static lookup above, so what dlsym may allocate on the first call is not
    // charged to the renderer.
    InRenderer in;
    return real(r);
}
void SDL_RenderPresent(SDL_Renderer* r)
{
    static const auto real = nextSymbol<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    InRenderer in;
    real(r);
}
int SDL_RenderReadPixels(SDL_Renderer* r, const SDL_Rect* rect, Uint32 format, void* pixels, int pitch)
{
    static const auto real =
        nextSymbol<int (*)(SDL_Renderer*, const SDL_Rect*, Uint32, void*, int)>("SDL_RenderReadPixels");
    InRenderer in;
    return real(r, rect, format, pixels, pitch);
}
}

// Running totals since the process started, never reset; a caller takes them before and after a
// stretch and subtracts. They are read one by one, so other threads may allocate between two of
// the loads.
bench::AllocCounts bench::allocCounts()
{
    return {g_allocs.load(std::memory_order_relaxed), g_frees.load(std::memory_order_relaxed),
            g_bytes.load(std::memory_order_relaxed), g_news.load(std::memory_order_relaxed),
            g_renderer.load(std::memory_order_relaxed)};
}

// Arming does not clear the table: new stacks go behind those already kept, until clearTraces() or
// printTraces().
void bench::armTraces(bool on)
{
    if (on && !g_tracing) {
        // backtrace() loads its unwinder on first use; do that outside a frame.
        void* warm[2];
        g_inTrace = true;
        backtrace(warm, 2);
        g_inTrace = false;
    }
    g_tracing = on;
}

void bench::printTraces()
{
    const bool was = g_tracing;
    // Disarmed while printing, so that allocations made by the output do not add stacks to the
    // table being read. The previous state is restored at the end.
    g_tracing = false;
    for (int i = 0; i < g_traceCount; ++i) {
        std::fprintf(stderr, "  allocation %d:\n", i + 1);
        // Skips the innermost frame, which belongs to the tracing code: 24 kept frames print as
        // 23. This variant writes straight to the descriptor and does not call malloc for its
        // strings.
        backtrace_symbols_fd(g_traces[i] + 1, g_traceDepth[i] - 1, STDERR_FILENO);
    }
    g_traceCount = 0;
    g_tracing = was;
}

void bench::clearTraces() { g_traceCount = 0; }

int bench::traceCount() { return g_traceCount; }

// The index must be below traceCount(); it is not checked. The pointer leads into the static
// table, so its contents last until the slot is reused after a clear. Frame 0 is still the tracing
// code's own, which printTraces() leaves out.
void* const* bench::traceFrames(int i, int& depth)
{
    depth = g_traceDepth[i];
    return g_traces[i];
}

void* operator new(std::size_t size)
{
    // The throwing forms may not return null, so a failed request becomes bad_alloc here; the
    // nothrow forms hand the null on.
    if (void* p = countedNew(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = countedNew(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedNew(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedNew(size); }
void* operator new(std::size_t size, std::align_val_t align)
{
    if (void* p = countedNewAligned(size, align))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    if (void* p = countedNewAligned(size, align))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return countedNewAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return countedNewAligned(size, align);
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
// The size and alignment given to these forms are not needed, as glibc finds the block's size from
// the pointer.
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
