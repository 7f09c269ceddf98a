#include "engine/scene/FrameLoop.h"

#include <chrono>

namespace engine {

FrameLoop::FrameLoop(Clock clock) : m_clock(clock ? std::move(clock) : Clock(&FrameLoop::steadySeconds)) {}

double FrameLoop::steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void FrameLoop::resync()
{
    m_last = m_clock();
    m_accumulator = 0;
}

int FrameLoop::advance(double interval, const std::function<void(float)>& update)
{
    double now = m_clock();
    if (m_last < 0)
        m_last = now - interval; // the very first call runs one update
    double elapsed = now - m_last;
    m_last = now;
    if (elapsed < 0)
        elapsed = 0;
    m_accumulator += elapsed;
    int ran = 0;
    // A hair of tolerance so a 60 Hz display's 16.66 ms frames are not
    // counted as 0 or 2 updates by rounding.
    const double tolerance = interval * 0.01;
    while (m_accumulator + tolerance >= interval && ran < kMaxUpdatesPerFrame) {
        m_accumulator -= interval;
        update(static_cast<float>(interval));
        ++ran;
    }
    if (ran == kMaxUpdatesPerFrame && m_accumulator >= interval)
        m_accumulator = 0; // stalled: drop what is left rather than catch up
    if (m_accumulator < -tolerance)
        m_accumulator = 0;
    return ran;
}

} // namespace engine
