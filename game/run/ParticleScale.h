#pragma once

#include "game/state/Conf.h"

// The particle presets are sized in the large class's pixels (1600 wide). A
// smaller class's pictures have a half or a quarter of those pixels, and so do
// its effects: with the content scale undone (1 / scale) the fire and the
// smoke then look the same next to the car at every class.
inline float particleScale(float base)
{
    const Conf* conf = Conf::getInstance();
    const float classWidth = conf->scale * conf->screenWidth; // 400, 800 or 1600
    return base * (classWidth / 1600.f) / conf->scale;
}
