#include "game/state/Conf.h"

#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/store/SettingsStore.h"

#include <string>

void Conf::setPlayer()
{
    playerPicture = cars.at(static_cast<size_t>(playerCar)).picture;
    engine::SettingsStore::getInstance().setIntegerForKey("PlayerCar", playerCar);
}

void Conf::setCarSet() { engine::SettingsStore::getInstance().setIntegerForKey("CarSet", carSet); }

// The names are not checked against the catalog; a world without pictures
// shows up when a scene asks for them.
void Conf::setWorld()
{
    const std::string folder = "world" + std::to_string(world);
    cityPicture = folder + "/bg_city.png";
    skyPicture1 = folder + "/bg_sky1.png";
    skyPicture2 = folder + "/bg_sky2.png";
    streetPicture = folder + "/bg_street1.png";
    engine::SettingsStore::getInstance().setIntegerForKey("WorldIt", world);
}

bool Conf::checkPlayerCar(int32_t index) { return cars.at(static_cast<size_t>(index)).count > 0; }

bool Conf::checkWorld(int32_t index) { return worlds.at(static_cast<size_t>(index)).count > 0; }

// Lane spacing and HUD height come out as W / 50 and 2 W / 25 in every class:
// the class sizes are in resource pixels, and scale turns them into units.
void Conf::InitHD()
{
    const engine::Director& director = engine::Director::getInstance();
    scale = director.getContentScaleFactor();
    if (!(scale > 0)) {
        engine::log(engine::LogLevel::Warn, "Conf: content scale %f is unusable, using 1", static_cast<double>(scale));
        scale = 1;
    }
    screenWidth = director.getVisibleSize().width;

    const double w = screenWidth;
    const int cls = w > 480 && w > 960 ? 2 : w > 480 ? 1 : 0;
    lane = laneSizes[cls];
    hud = hudSizes[cls];

    lane = static_cast<int32_t>(static_cast<float>(lane) / scale);
    hud = static_cast<int32_t>(static_cast<float>(hud) / scale);

    setSpeed();
    engine::log("Conf bgspeed%d", static_cast<int>(bgspeed));
    engine::log("Conf lane,hud,scale:%d,%d,%f", lane, hud, static_cast<double>(scale));
}

// bgspeed holds a level on entry and units per second on return: set the
// level before each call.
void Conf::setSpeed()
{
    screenWidth = engine::Director::getInstance().getVisibleSize().width;
    bgspeed = static_cast<uint32_t>(screenWidth * static_cast<float>(bgspeed) / 40.0f);
}
