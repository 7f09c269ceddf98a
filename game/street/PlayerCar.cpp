/*
 * Assembles the player's car as one small sprite tree and computes the heights of the lanes. build
 * makes the car sprite, gives it a body, adds it to the parent, hangs the wheels on it and starts
 * the drive in. The result holds plain pointers that are good only while the tree keeps the nodes.
 * Without the car's picture all three stay null and the parent is untouched; a missing wheel
 * picture leaves just the wheel pointers null.
 */
#include "game/street/PlayerCar.h"
#include "game/street/StreetNumbers.h"

#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/state/Conf.h"

using namespace engine;

namespace {

RefPtr<Sprite> picture(const std::string& name)
{
    if (!SpriteFrameCache::getInstance().getSpriteFrameByName(name)) {
        log(LogLevel::Warn, "GS: picture %s is missing", name.c_str());
        return nullptr;
    }
    return Sprite::createWithSpriteFrameName(name);
}

} // namespace

// Half the car's height is added so that cars of any height stand on the same line. With hudFactor
// 1, hud 100, lane 40 and a car 60 high, lane 2 gives 100 + 88 + 30 = 218.
float PlayerCar::laneHeight(int k, float carHeight)
{
    const Conf* conf = Conf::getInstance();
    return conf->hudFactor * static_cast<float>(conf->hud) +
           1.1f * static_cast<float>(k) * static_cast<float>(conf->lane) + carHeight / 2;
}

PlayerCar PlayerCar::build(Node* parent, const char* prefix, float spinDegrees)
{
    PlayerCar out;
    Conf* conf = Conf::getInstance();
    RefPtr<Sprite> car = picture(conf->playerPicture);
    if (!car)
        return out;
    out.body = car.get();
    car->setTag(kTag);
    log("%s: Player sprite", prefix);
    const Size size = car->getContentSize();
    const float lane = static_cast<float>(conf->lane);

    // A flat box at the wheels' height.
    RefPtr<PhysicsBody> body =
        PhysicsBody::createBox(Size(size.width - street::kPlayerBodyInset * lane, street::kPlayerBodyHeight * lane),
                               PHYSICSBODY_MATERIAL_DEFAULT, Vec2(0, -street::kPlayerBodyBelow * lane));
    body->setRotationEnable(false);
    // Physics does not push the car: its actions move it, and the full contact mask below asks for
    // contacts with every kind of body.
    body->setDynamic(false);
    body->setGravityEnable(false);
    body->setContactTestBitmask(PhysicsBody::kAllBits);
    body->setTag(kTag);
    log("%s: Player body", prefix);
    car->setPhysicsBody(body.get());
    log("%s: Player physics", prefix);

    // In lane 2, just off the left edge.
    const float y2 = laneHeight(2, size.height);
    car->setPosition(-size.width, y2);
    parent->addChild(car, 3);
    log("%s: Player wheels", prefix);

    const std::string wheelName = "carwheel" + std::to_string(conf->playerCar) + ".png";
    // A car number outside 0 to 3 borrows the wheel places of row 0, while the picture name above
    // keeps the real number.
    const size_t row = conf->playerCar >= 0 && conf->playerCar < 4 ? static_cast<size_t>(conf->playerCar) : 0;
    const street::WheelPlaces& places = street::kWheelPlaces[row];
    auto makeWheel = [&](const Vec2& fraction) -> Sprite* {
        RefPtr<Sprite> wheel = picture(wheelName);
        if (!wheel)
            return nullptr;
        wheel->setAnchorPoint({0.5f, 0.5f});
        // Measured from the car picture's lower left corner: on a 200 x 100 picture, row 0 puts
        // the rear wheel at (42, 7).
        wheel->setPosition(fraction.x * size.width, fraction.y * size.height);
        if (spinDegrees != 0)
            wheel->runAction(RepeatForever::create(RotateBy::create(0.2f, spinDegrees)));
        car->addChild(wheel, car->getLocalZOrder() + 1);
        return wheel.get();
    };
    out.rearWheel = makeWheel(Vec2(static_cast<float>(places.rearX), static_cast<float>(places.rearY)));
    out.frontWheel = makeWheel(Vec2(static_cast<float>(places.frontX), static_cast<float>(places.frontY)));

    // Drive in to the resting place.
    car->runAction(Sequence::create(
        {MoveTo::create(0.1f, Vec2(-size.width / 2, y2)), MoveTo::create(1.1f, Vec2(size.width, y2))}));
    return out;
}
