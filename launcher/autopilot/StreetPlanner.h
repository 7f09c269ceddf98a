#pragma once

#include <array>
#include <vector>

// The driving bot's brain, free of the engine: given what is on the street
// now (bodies, their speeds, the car and the lane changes under way) it
// decides how many lanes to move this frame. Everything on the street moves
// in straight lines, so it looks ahead a fixed number of frames and plans
// backwards over a grid of "rest a step" and "change lanes" moves, weighing
// crashes against customers and boxes, and keeping out of lanes with no way
// out once traffic it cannot see yet may come.
namespace autopilot {

enum class ThingKind { Traffic, Customer, Box };

// One body on the street, in the run layer's units.
struct Thing {
    ThingKind kind = ThingKind::Traffic;
    float x = 0, y = 0;         // centre of the body now
    float halfW = 0, halfH = 0; // half extents of the body (a circle counts as its square)
    float vx = 0;               // x change per frame; traffic comes from the right, so negative
};

// A lane change still under way; changes begun together share one entry.
struct Slide {
    float dy = 0;         // y still to travel (signed)
    float framesLeft = 0; // frames until it lands
};

struct Street {
    float carX = 0, carY = 0; // centre of the player's body now
    float carHalfW = 0, carHalfH = 0;
    float laneStep = 0;     // y between neighbouring lanes
    int lane = 2;           // lane the car is at or heading for, 1 (nearest) .. 4
    float changeFrames = 6; // frames a new lane change takes
    std::vector<Slide> slides;
    int harmlessFrames = 0;   // from now, frames in which touching traffic costs no life
    bool trafficPays = false; // attack mode: a wrecked car pays coins
    int unseenFrom = 1 << 20; // from now, frames after which traffic not yet on screen can arrive
    std::vector<Thing> things;
};

struct PlannerTuning {
    int horizon = 140;    // frames looked ahead: every car that can arrive in them is on screen
    int step = 3;         // frames between the plan's later decisions (the first is this frame)
    float crash = 1000;   // a lost life, weighted up the sooner it comes
    float customer = 25;  // a pizza sold
    float box = 40;       // a surprise box
    float wreck = 8;      // a car wrecked in attack mode
    float tap = 0.5f;     // per lane changed, so the car does not fidget
    float boxedIn = 12;   // per frame in a lane with no way out, once unseen traffic can come:
                          // about the chance of a new car there times a crash
    float marginX = 1;    // extra width of traffic, units
    float marginY = 0.5f; // extra height of traffic, units
};

struct Decision {
    int taps = 0;    // +n: n taps on the left half (farther), -n: on the right half (nearer)
    int target = 2;  // the lane planned for
    float value = 0; // the plan's worth (negative around 1000 and below: a crash ahead)
};

class StreetPlanner {
public:
    static constexpr int kLanes = 4;

    // A look-ahead outside 1..600 frames or a step outside 1..look-ahead is
    // brought back into that range.
    explicit StreetPlanner(const PlannerTuning& tuning = {});

    // What to do this frame. Moving now is chosen only when it is worth more
    // than waiting for the plan's next step, so dodges come late (keeping the
    // other lanes open for longer) and customers are met as they pass.
    Decision decide(const Street& street);

    const PlannerTuning& tuning() const { return m_tuning; }

private:
    // The car's height over time: a start and lane changes as linear ramps.
    struct Path {
        struct Ramp {
            float start, end, dy;
        };
        float y0 = 0;
        std::array<Ramp, 16> ramps; // the first `count` are set
        int count = 0;
        void add(float start, float end, float dy);
        float at(float t) const;
        // Lowest and highest height on the whole frames of [a, b] (a, b whole).
        void range(float a, float b, float& lo, float& hi) const;
    };
    // Resting in a lane, and one lane change from rest: the plan's two moves.
    struct Rest {
        float y;
        float at(float) const { return y; }
        void range(float, float, float& lo, float& hi) const { lo = hi = y; }
    };
    struct Change {
        float y0, start, frames, dy;
        float at(float t) const;
        void range(float a, float b, float& lo, float& hi) const;
    };
    // A thing as the plan sees it: the whole frames in which its body
    // overlaps the car's along x, and the heights of the car that touch it.
    struct Window {
        float in, out;
        float y, band;
        ThingKind kind;
    };

    void prepare(const Street& street);
    // Worth of following `path` over the frames [a, b): a crash wherever the
    // bodies meet, a pickup where the thing first comes level with the car.
    template <class P>
    float score(const P& path, float a, float b, const std::vector<int>& things) const;
    // Worth from resting in each lane at each step to the end of the look-ahead.
    void plan();
    // Where the car could not get away from a car that has not shown up yet.
    void findBoxes();
    float restY(int lane) const { return m_restBase + static_cast<float>(lane - m_street->lane) * m_street->laneStep; }
    float stepTime(int j) const { return static_cast<float>(j * m_step); }
    // Steps until a change begun at step 0 has landed, at least `frames` frames.
    int stepsFor(float frames) const;

    PlannerTuning m_tuning;
    const Street* m_street = nullptr;
    int m_step = 1;
    int m_steps = 0;
    float m_change = 1;   // frames a lane change takes
    float m_restBase = 0; // where the car's body rests once the slides are done
    float m_slidesEnd = 0;
    std::vector<Window> m_windows;
    std::vector<int> m_active;
    std::vector<std::vector<int>> m_stepThings; // things a change begun at each step can meet
    // Per lane, frames 0..horizon: 1 where no other lane could be reached clear of traffic.
    std::array<std::vector<unsigned char>, kLanes> m_boxed;
    // Per lane, frames 0..horizon: traffic level with the car, and its running count.
    std::array<std::vector<unsigned char>, kLanes> m_level;
    std::array<std::vector<int>, kLanes> m_blocked;
    std::vector<std::array<float, kLanes>> m_worth; // [step][lane - 1]
};

} // namespace autopilot
