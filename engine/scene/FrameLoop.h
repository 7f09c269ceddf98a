#pragma once

#include <functional>

namespace engine {

// The fixed-step loop: real time accumulates and is spent in updates of
// exactly one frame interval each, then the caller draws once. A long stall
// runs at most kMaxUpdatesPerFrame updates and drops the rest, so the game
// slows down instead of spiralling.
class FrameLoop {
public:
    static constexpr int kMaxUpdatesPerFrame = 5;
    // Monotonic seconds.
    using Clock = std::function<double()>;

    explicit FrameLoop(Clock clock = {});
    // Reads the clock and runs the due updates through `update(dt)`.
    // Returns how many ran.
    int advance(double interval, const std::function<void(float)>& update);
    // Forget the time that passed (after the loop was stopped).
    void resync();

    static double steadySeconds();

private:
    Clock m_clock;
    double m_last = -1;
    double m_accumulator = 0;
};

} // namespace engine
