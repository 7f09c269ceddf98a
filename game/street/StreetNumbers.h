#pragma once

// The street's numbers, in one place: how long a lane change, the immunity
// after a crash and attack mode last, how long the street's objects take to
// cross the screen, the physics boxes on their pictures and where the player
// cars' wheels sit. The run and the object factory play by them, the driving
// bot plans with them and the asset generator draws and checks its pictures
// against them. Nothing here depends on the engine.
//
// Lengths are in lanes (`lane`, the layout's lane spacing in design units)
// unless they say otherwise; speeds are the street's scroll speed in points a
// second; times are seconds.
#include <algorithm>
#include <cstdint>

namespace street {

// The fixed update's rate: one metre of the run per frame.
constexpr float kFrameRate = 60;

// One lane change takes 30 / speed seconds; changes tapped during one add up.
inline float laneChangeSeconds(uint32_t speed)
{
    return static_cast<float>(30.0 / static_cast<double>(std::max(speed, 1u)));
}

// After a crash that costs a life, and after a revive, traffic does no harm for this long.
constexpr float kImmunitySeconds = 0.3f;

// Attack mode lasts while the street scrolls 1.5 screen widths; then the
// screen pulses and the car blinks until it ends.
inline float attackSeconds(float screenWidth, uint32_t speed)
{
    return screenWidth * 1.5f / static_cast<float>(std::max(speed, 1u));
}

// Crossing times. A traffic car crosses in r / 100 screen widths' worth of
// scrolling, r drawn per lane from these ranges (lanes 1 to 4).
struct Draw {
    uint32_t lo, hi;
};
constexpr Draw kTrafficCrossing[4] = {{59, 63}, {59, 62}, {59, 60}, {60, 63}};
constexpr uint32_t kFastestTraffic = 59; // the smallest r of any lane
inline float trafficCrossingSeconds(uint32_t r, float screenWidth, uint32_t speed)
{
    return static_cast<float>(r) * 0.01f * screenWidth / static_cast<float>(std::max(speed, 1u));
}
// A roadside person is carried off in r × 0.015 screen widths' worth, r in 60 to 63.
constexpr Draw kPersonCrossing = {60, 63};
constexpr float kPersonCrossingTypical = 0.9225f; // the middle of the draw, 61.5 × 0.015
inline float personCrossingSeconds(uint32_t r, float screenWidth, uint32_t speed)
{
    return static_cast<float>(r) * 0.015f * screenWidth / static_cast<float>(std::max(speed, 1u));
}
// The surprise box crosses in a time set by the base speed `bgspeed`, not by the street's speed.
inline float boxCrossingSeconds(uint32_t bgspeed) { return static_cast<float>(bgspeed) * 0.02f; }

// Physics boxes: each body is a box (a circle for people) on its picture,
// narrower than the picture and centred below the picture's centre, so that
// only objects of the car's own lane can touch it.
// The player's car: a flat box at the wheels.
constexpr float kPlayerBodyInset = 0.125f; // lanes narrower than the picture
constexpr float kPlayerBodyHeight = 0.4f;
constexpr float kPlayerBodyBelow = 0.3f; // lanes below the picture's centre
// Traffic: 1.5 lanes narrower, 1.5 lanes below the centre.
constexpr float kTrafficBodyInset = 1.5f;
constexpr float kTrafficBodyBelow = 1.5f;
// Traffic and the box are a quarter lane (in whole design units) less than a lane high.
inline int objectBodyHeight(int lane) { return lane - lane / 4; }
// A person: a circle as wide as half the picture's height, one lane below the centre.
constexpr float kPersonBodyBelow = 1.0f;
// The surprise box: lane / 1.5 narrower, half a lane below the centre.
inline float boxBodyInset(float lane) { return lane / 1.5f; }
constexpr float kBoxBodyBelow = 0.5f;

// The centres of the player cars' wheels as fractions of the car picture's
// width and height from its lower left corner, by player car (0 to 3).
struct WheelPlaces {
    double rearX, rearY, frontX, frontY;
};
constexpr WheelPlaces kWheelPlaces[4] = {
    {0.21, 0.07, 0.82, 0.07},
    {0.22, 0.07, 0.81, 0.10},
    {0.13, 0.03, 0.83, 0.03},
    {0.21, 0.15, 0.79, 0.15},
};
// The wheels turn this many degrees every 0.2 s at a speed (none at 0).
inline float wheelSpinDegrees(uint32_t speed) { return speed ? static_cast<float>(4000u / speed) : 0.f; }

} // namespace street
