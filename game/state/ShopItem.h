#pragma once

#include <cstdint>
#include <string>

// One row of a catalog: a car, a run item, a world or a free-coin offer.
struct ShopItem {
    int32_t id = 0;          // index of the row in its list
    std::string picture;     // run picture (cars), greyed icon (run items), offer picture; empty for worlds
    std::string shopPicture; // picture in the shop and the selector; buyable icon of a run item
    std::string name;        // display name; the whole offer text for free coins
    uint32_t price = 0;      // coins; for offers, the coins given
    uint32_t count = 0;      // held; cars and worlds 1 when owned; offers: times claimed
    uint32_t maxCount = 0;   // the most the player may hold
};
