#pragma once

#include <array>
#include <cstddef>
#include <mutex>

// Set when the build runs under AddressSanitizer: the engine's recycling pools
// then take every block from the heap, so that a use after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define DRAVELLO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRAVELLO_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef DRAVELLO_ADDRESS_SANITIZER
#define DRAVELLO_ADDRESS_SANITIZER 0
#endif

namespace engine {

// Recycled blocks by size class behind one lock, for the engine's pools (the
// actions', SQLite's memory). A block on a list holds the link in its first
// bytes; blocks are never given back to the heap.
template <std::size_t Classes>
class FreeLists {
public:
    // A block of class `c` (in use from now), or nullptr when the list is empty.
    void* pop(std::size_t c)
    {
        std::lock_guard lock(m_mutex);
        Link* b = m_free[c];
        if (!b)
            return nullptr;
        m_free[c] = b->next;
        ++m_inUse;
        return b;
    }
    // A block of class `c` back on its list.
    void push(std::size_t c, void* block)
    {
        std::lock_guard lock(m_mutex);
        auto* b = static_cast<Link*>(block);
        b->next = m_free[c];
        m_free[c] = b;
        --m_inUse;
    }
    // `count` new blocks of `size` bytes, one after another from `chunk`, onto list `c`.
    void add(std::size_t c, void* chunk, std::size_t size, std::size_t count)
    {
        std::lock_guard lock(m_mutex);
        for (std::size_t i = count; i-- > 0;) {
            auto* b = reinterpret_cast<Link*>(static_cast<unsigned char*>(chunk) + i * size);
            b->next = m_free[c];
            m_free[c] = b;
        }
    }
    // Blocks popped and not pushed back.
    std::size_t inUse() const
    {
        std::lock_guard lock(m_mutex);
        return m_inUse;
    }

private:
    struct Link {
        Link* next;
    };
    mutable std::mutex m_mutex;
    std::array<Link*, Classes> m_free{};
    std::size_t m_inUse = 0;
};

} // namespace engine
