/*
 * Fills the four catalogs with their starting rows. Each list is written as a local table built by
 * row and then appended to the member vector in table order. Other methods look cars and worlds up
 * by position, so the order of the rows matters as much as their content.
 */
#include "game/state/Conf.h"

namespace {

// The last three arguments are price, starting count and most, all plain numbers that the compiler
// cannot tell apart if swapped.
ShopItem row(int32_t id, const char* picture, const char* shopPicture, const char* name, uint32_t price, uint32_t count,
             uint32_t maxCount)
{
    ShopItem item;
    item.id = id;
    item.picture = picture;
    item.shopPicture = shopPicture;
    item.name = name;
    item.price = price;
    item.count = count;
    item.maxCount = maxCount;
    return item;
}

} // namespace

// The game's whole offer; counts and prices that change are stored by the
// setters, the rows themselves never change.
void Conf::fillCatalogs()
{
    const ShopItem carRows[] = {
        row(0, "carPlayer.png", "shop_carPlayer.png", "Original", 0, 1, 1),
        row(1, "carPlayerPickup.png", "shop_carPlayerPickup.png", "Old School", 5000, 0, 1),
        row(2, "carPlayerSmall.png", "shop_carPlayerSmall.png", "Little One", 8000, 0, 1),
        row(3, "carPlayerSport.png", "shop_carPlayerSport.png", "Sportscar", 10000, 0, 1),
    };
    // Appends without clearing: a second call on filled lists would double every row.
    for (const ShopItem& item : carRows)
        cars.push_back(item);

    // The count is what a new player starts with: 3 lives of 7 leave room for four more.
    const ShopItem runItemRows[] = {
        row(0, "shop_heartdis.png", "shop_heart.png", "+1 Life", 3000, 3, 7),
        row(1, "shop_meterdis.png", "shop_meter.png", "+2000m", 3000, 0, 7),
        row(2, "shop_coinsdis.png", "shop_coins.png", "+10 Coins for Pizza", 3000, 0, 5),
        row(3, "shop_oildis.png", "shop_oil.png", "1 Can of Motoroil", 1000, 2, 999),
    };
    for (const ShopItem& item : runItemRows)
        shopItems.push_back(item);

    // The position is also the picture folder: setWorld builds "world1" from index 1.
    const ShopItem worldRows[] = {
        row(0, "", "world0/shop_world.png", "Metropolitan", 0, 1, 1),
        row(1, "", "world1/shop_world.png", "Forest Cruise", 15000, 0, 1),
        row(2, "", "world2/shop_world.png", "Dark World", 30000, 0, 1),
    };
    for (const ShopItem& item : worldRows)
        worlds.push_back(item);

    const ShopItem offerRows[] = {
        row(0, "shop_facebook.png", "shop_facebook.png", "Like us on Facebook to get 500 Coins", 500, 0, 1),
        row(1, "shop_twitter.png", "shop_twitter.png", "Follow us on Twitter to get 500 Coins", 500, 0, 1),
        row(2, "shop_rate.png", "shop_rate.png", "Rate Dravello to get 500 Coins", 500, 0, 1),
    };
    for (const ShopItem& item : offerRows)
        freeCoins.push_back(item);
}
