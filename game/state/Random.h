#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

// Marsaglia's 96-bit xorshift. Starts from the same three words at every
// launch, so the game draws the same sequence each time.
class XorShift96 {
public:
    static constexpr uint32_t kSeedX = 123456789u, kSeedY = 362436069u, kSeedZ = 521288629u;

    uint32_t next()
    {
        m_x ^= m_x << 16;
        m_x ^= m_x >> 5;
        m_x ^= m_x << 1;
        const uint32_t t = m_x;
        m_x = m_y;
        m_y = m_z;
        m_z = t ^ m_x ^ m_y;
        return m_z;
    }
    // lo to hi inclusive; needs hi >= lo (hi < lo wraps the range).
    uint32_t between(uint32_t lo, uint32_t hi) { return lo + next() % (hi - lo + 1u); }
    void reset() { *this = XorShift96{}; }

private:
    uint32_t m_x = kSeedX, m_y = kSeedY, m_z = kSeedZ;
};

// In-place shuffle from front to back: for each position i, draw j uniformly
// from 0 to n - 1 - i and swap i with i + j unless j is 0. Written out rather
// than calling std::shuffle, whose order of draws differs between standard
// libraries; the draws themselves are the standard uniform distribution.
template <class T>
void shuffleFrontToBack(std::vector<T>& list, std::minstd_rand& rng)
{
    if (list.size() < 2)
        return;
    using Dist = std::uniform_int_distribution<std::ptrdiff_t>;
    Dist dist;
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(list.size());
    for (std::ptrdiff_t i = 0; i < n - 1; ++i) {
        const std::ptrdiff_t j = dist(rng, Dist::param_type(0, n - 1 - i));
        if (j != 0)
            std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(i + j)]);
    }
}
