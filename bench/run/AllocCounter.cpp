// Replaces every form of the global operator new and delete with counting
// wrappers around malloc and free.
#include "AllocCounter.h"

#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

std::atomic<uint64_t> g_allocs{0};
std::atomic<uint64_t> g_frees{0};
std::atomic<uint64_t> g_bytes{0};

constexpr int kDepth = 24;
bool g_tracing = false;
bool g_inTrace = false;
void* g_traces[bench::kMaxTraces][kDepth];
int g_traceDepth[bench::kMaxTraces];
int g_traceCount = 0;

void trace()
{
    if (!g_tracing || g_inTrace || g_traceCount >= bench::kMaxTraces)
        return;
    g_inTrace = true;
    g_traceDepth[g_traceCount] = backtrace(g_traces[g_traceCount], kDepth);
    ++g_traceCount;
    g_inTrace = false;
}

void* counted(std::size_t size)
{
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(size, std::memory_order_relaxed);
    trace();
    return std::malloc(size ? size : 1);
}

void* countedAligned(std::size_t size, std::align_val_t align)
{
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(size, std::memory_order_relaxed);
    void* p = nullptr;
    const std::size_t a = std::max(static_cast<std::size_t>(align), sizeof(void*));
    if (posix_memalign(&p, a, size ? size : 1) != 0)
        return nullptr;
    return p;
}

void release(void* p) noexcept
{
    if (!p)
        return;
    g_frees.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}

} // namespace

bench::AllocCounts bench::allocCounts()
{
    return {g_allocs.load(std::memory_order_relaxed), g_frees.load(std::memory_order_relaxed),
            g_bytes.load(std::memory_order_relaxed)};
}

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
    g_tracing = false;
    for (int i = 0; i < g_traceCount; ++i) {
        std::fprintf(stderr, "  allocation %d:\n", i + 1);
        backtrace_symbols_fd(g_traces[i] + 1, g_traceDepth[i] - 1, STDERR_FILENO);
    }
    g_traceCount = 0;
    g_tracing = was;
}

void bench::clearTraces() { g_traceCount = 0; }

void* operator new(std::size_t size)
{
    if (void* p = counted(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = counted(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new(std::size_t size, std::align_val_t align)
{
    if (void* p = countedAligned(size, align))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    if (void* p = countedAligned(size, align))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return countedAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return countedAligned(size, align);
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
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
