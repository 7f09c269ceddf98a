/*
 * Holds the lists of asset names and hands them out by constant reference. Each list is a
 * function-local static, built on the first call and kept until the program ends, so callers may
 * keep the references and worker threads may ask for them at the same time. The sheet list is put
 * together from two helpers, one for the main sheet's frames and one for the layers of a numbered
 * world, while the other lists are written out in place.
 */
#include "tools/assetgen/AssetNames.h"

namespace assetgen {
namespace {

// Gives a world's five layers with the folder in front, so world 1 starts with
// "world1/bg_sky1.png". Worlds 0 to 2 share the same five file names, and the folder alone keeps
// their frames apart.
std::vector<std::string> worldLayers(int world)
{
    const std::string dir = "world" + std::to_string(world) + "/";
    return {dir + "bg_sky1.png", dir + "bg_city.png", dir + "bg_sky2.png", dir + "bg_street1.png",
            dir + "shop_world.png"};
}

// Starts from the fixed names and then appends the numbered and per-world ones. It builds a new
// vector on each call; sheetNames() calls it once.
std::vector<std::string> mainFrames()
{
    std::vector<std::string> f = {
        // player cars, their shop pictures and wheels
        "carPlayer.png",
        "carPlayerPickup.png",
        "carPlayerSmall.png",
        "carPlayerSport.png",
        "shop_carPlayer.png",
        "shop_carPlayerPickup.png",
        "shop_carPlayerSmall.png",
        "shop_carPlayerSport.png",
        "carwheel0.png",
        "carwheel1.png",
        "carwheel2.png",
        "carwheel3.png",
        // roadside characters
        "ig_char1a.png",
        "ig_char1b.png",
        "ig_char1c.png",
        "ig_char1d.png",
        "ig_char2a.png",
        "ig_char2b.png",
        "ig_char2c.png",
        "ig_char2d.png",
        "ig_char3a.png",
        "ig_char3b.png",
        "ig_char4a.png",
        "ig_char4b.png",
        // street pickups and life symbol
        "ig_dollarbag.png",
        "ig_oil.png",
        "ig_questbox.png",
        "hud_heart.png",
        "ig_crashcloud1.png",
        "ig_crashcloud2.png",
        "ig_crashcloud3.png",
        "ig_crashcloud4.png",
        // run items: buyable and greyed
        "shop_heart.png",
        "shop_heartdis.png",
        "shop_meter.png",
        "shop_meterdis.png",
        "shop_coins.png",
        "shop_coinsdis.png",
        "shop_oil.png",
        "shop_oildis.png",
        // free-coin offers
        "shop_facebook.png",
        "shop_twitter.png",
        "shop_rate.png",
        // buttons
        "ctrl_arrow.png",
        "ctrl_facebook.png",
        "ctrl_twit.png",
        "ctrl_settings.png",
        "ctrl_cal.png",
        "ctrl_googleplay.png",
        "ctrl_googleplaya.png",
        "ctrl_googleplayl.png",
        "ctrl_cart.png",
        "ctrl_shopcar.png",
        "ctrl_shopcarupgrade.png",
        "ctrl_shopworld.png",
        "ctrl_shopbag.png",
        "ctrl_play1.png",
        "ctrl_pause1.png",
        "ctrl_musicon.png",
        "ctrl_musicoff.png",
        "ctrl_effectson.png",
        "ctrl_effectsoff.png",
        "ad_yes.png",
        "ad_no.png",
    };
    // Numbers run from 1 to 18 inclusive without leading zeros: "carset0/car1.png" to
    // "carset0/car18.png".
    for (int i = 1; i <= 18; ++i)
        f.push_back("carset0/car" + std::to_string(i) + ".png");
    // World 0 has no sheet of its own; its layers travel in the main sheet, along with a noise
    // picture that worldLayers() does not list.
    for (const std::string& n : worldLayers(0))
        f.push_back(n);
    f.push_back("world0/bg_noise.png");
    return f;
}

} // namespace

// The position in this list is also the sheet's number: buildSizeClass() passes it to
// sheetPictures() and then uses the same index to pick the file names. Reordering the entries
// would pair pictures with the wrong sheet.
const std::vector<SheetNames>& sheetNames()
{
    static const std::vector<SheetNames> sheets = {
        {"sprite.plist", "sprite.png", mainFrames()},
        {"world1.plist", "world1.png", worldLayers(1)},
        {"world2.plist", "world2.png", worldLayers(2)},
    };
    return sheets;
}

const std::vector<std::string>& standalonePictures()
{
    static const std::vector<std::string> names = {"img/logo.png", "img/Trundlemoth_HeaderX2.png",
                                                   "img/Pebblewhirr_HeaderX2.png"};
    return names;
}

const std::vector<std::string>& effectNames()
{
    static const std::vector<std::string> names = {"audio/pass1.mp3",     "audio/pass2.mp3",  "audio/pass3.mp3",
                                                   "audio/pass4.mp3",     "audio/pass5.mp3",  "audio/crash1.mp3",
                                                   "audio/crash2.mp3",    "audio/crash3.mp3", "audio/cash.mp3",
                                                   "audio/carengine.mp3", "audio/fire.mp3"};
    return names;
}

const std::string& musicName()
{
    static const std::string name = "audio/music.mp3";
    return name;
}

const std::vector<std::string>& fontNames()
{
    static const std::vector<std::string> names = {"fonts/RepetitionScrolling.ttf", "fonts/Xolonium-Regular.otf"};
    return names;
}

} // namespace assetgen
