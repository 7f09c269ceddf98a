#pragma once

#include "engine/render/Sprite.h"

// The player's car as the run and the tutorial build it: the picture of the
// selected car with its flat physics box at the wheels, two wheels, placed in
// lane 2 off the left edge and driving in to its resting place.
struct PlayerCar {
    engine::Sprite* body = nullptr; // nullptr when the car's picture is missing
    engine::Sprite* rearWheel = nullptr;
    engine::Sprite* frontWheel = nullptr;

    // Tag of the car's sprite and body.
    static constexpr int kTag = 1;

    // Adds the car to `parent` (z-order 3), logging each step under `prefix`
    // ("GS", "TS"). Wheels turn `spinDegrees` every 0.2 s, or stand still at 0.
    static PlayerCar build(engine::Node* parent, const char* prefix, float spinDegrees);
    // Height of the car's centre in lane k: hudFactor·hud + 1.1·k·lane + car height / 2.
    static float laneHeight(int k, float carHeight);
};
