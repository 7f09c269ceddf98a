#pragma once

#include <cstdint>

// One day of the daily-reward board.
struct RewardItem {
    enum Type : int32_t { Coins = 0, MotorOil = 1, NewCar = 2 };

    int32_t type = Coins;
    int32_t amount = 0; // coins, cans, or 1 car
};
