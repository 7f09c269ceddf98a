/*
 * Keeps the street's sprites ready and sends them out again and again instead of building new ones
 * during a run. init deals the shuffled orders, preLoader builds the hidden sprites with their
 * bodies switched off, and the create methods pick one by the next entry of an order or by a
 * random draw. Traffic, people and the box go through arm, which wakes the body and places the
 * sprite beyond the right edge; the coin bag and the clouds are handed out as they are. The random
 * draws come from generators shared through Conf, so adding, dropping or reordering a draw changes
 * everything drawn later.
 */
#include "game/street/ObjectCreator.h"
#include "game/street/StreetNumbers.h"

#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "game/state/Conf.h"

#include <numeric>

using namespace engine;

namespace {

constexpr int32_t kCarPictures = 18; // traffic pictures per car set
constexpr int32_t kCopies = 2;       // nodes per traffic picture
// Three rounds of the four people, the length init gives m_peopleOrder.
constexpr uint32_t kPeopleOrderLength = 12;

// A sprite from the sprite-frame cache, or nullptr with a log line.
RefPtr<Sprite> frameSprite(const std::string& name)
{
    // Looked up first so that a missing picture becomes a nullptr that callers can test.
    if (!SpriteFrameCache::getInstance().getSpriteFrameByName(name)) {
        engine::log(LogLevel::Warn, "OC: picture %s is missing", name.c_str());
        return nullptr;
    }
    return Sprite::createWithSpriteFrameName(name);
}

// A walk animation from the frames that exist; nullptr when none does, so
// that nothing ever repeats an animation of no length.
RefPtr<Animation> walkAnimation(const std::vector<std::string>& frames, float delay)
{
    RefPtr<Animation> walk = Animation::create(delay);
    for (const std::string& name : frames) {
        if (SpriteFrame* frame = SpriteFrameCache::getInstance().getSpriteFrameByName(name))
            walk->addSpriteFrame(frame);
        else
            engine::log(LogLevel::Warn, "OC: walk frame %s is missing", name.c_str());
    }
    return walk->getFrames().empty() ? nullptr : walk;
}

// Street bodies: dynamic, upright, no gravity, and silent until armed.
void attachBody(Node* node, const RefPtr<PhysicsBody>& body, int tag)
{
    // Without a body the node still works as a picture; armBody skips it later.
    if (!body)
        return;
    body->setRotationEnable(false);
    body->setDynamic(true);
    body->setGravityEnable(false);
    // Contacts are masked out and the body is disabled until armBody reverses both, so waiting
    // sprites cannot collide.
    body->setContactTestBitmask(0);
    body->setTag(tag);
    node->setPhysicsBody(body.get());
    body->setEnabled(false);
}
void attachBox(Node* node, const Size& size, const Vec2& offset, int tag)
{
    attachBody(node, PhysicsBody::createBox(size, PHYSICSBODY_MATERIAL_DEFAULT, offset), tag);
}
void attachCircle(Node* node, float radius, const Vec2& offset, int tag)
{
    attachBody(node, PhysicsBody::createCircle(radius, PHYSICSBODY_MATERIAL_DEFAULT, offset), tag);
}
// A spawned node touches everything it meets.
void armBody(Node* node)
{
    if (PhysicsBody* body = node->getPhysicsBody()) {
        body->setContactTestBitmask(PhysicsBody::kAllBits);
        body->setEnabled(true);
    }
}

} // namespace

RefPtr<ObjectCreator> ObjectCreator::createLayer() { return createNode<ObjectCreator>(); }

// The visible size is read once here; spawn positions and the grain's scale keep using this value.
ObjectCreator::ObjectCreator() : m_visibleSize(Director::getInstance().getVisibleSize()) {}

ObjectCreator::~ObjectCreator() { engine::log("~ObjectCreator"); }

bool ObjectCreator::init()
{
    if (!Layer::init()) {
        engine::log(LogLevel::Error, "OC: super init failed");
        return false;
    }
    engine::log("oc:init");
    Conf* conf = Conf::getInstance();

    // Each entry is an index into m_cars, where picture n, copy c sits at (n - 1) * 2 + c: entry 7
    // is picture 4, copy 1. The range 0 to 35 must match what preLoader pushes.
    m_carOrder.resize(kCarPictures * kCopies);
    std::iota(m_carOrder.begin(), m_carOrder.end(), 0);
    m_laneOrder.clear();
    m_peopleOrder.clear();
    // Lanes 1 to 4 and people 0 to 3, three times each, so every lane and person has an equal
    // share of a round of 12.
    for (int i = 0; i < 3; ++i) {
        for (int32_t lane = 1; lane <= 4; ++lane)
            m_laneOrder.push_back(lane);
        for (int32_t person = 0; person <= 3; ++person)
            m_peopleOrder.push_back(person);
    }
    // A fourth order that nothing reads; shuffled all the same so that the
    // shared generator's later draws stay where they have always been.
    std::vector<int32_t> spare(16);
    std::iota(spare.begin(), spare.end(), 0);

    // All four shuffles draw from one generator, so their order and the list lengths decide the
    // result of each.
    conf->randomIdx(m_carOrder);
    conf->randomIdx(m_laneOrder);
    conf->randomIdx(m_peopleOrder);
    conf->randomIdx(spare);
    return true;
}

// Builds one hidden traffic car. Sprite and body carry the same tag, ten times the kind: kind 9
// gives 90. Returns nullptr when the picture is missing.
Sprite* ObjectCreator::PrepareCar(int32_t picture, int32_t copy, int32_t kind, const std::string& name, Node* parent)
{
    RefPtr<Sprite> car = frameSprite(name);
    if (!car)
        return nullptr;
    car->setName("car" + std::to_string(picture) + "_" + std::to_string(copy));
    car->setTag(kind * 10);
    car->setVisible(false);

    // The body covers the car's wheels-down strip, so only a car in the same
    // lane can touch the player.
    const float lane = static_cast<float>(Conf::getInstance()->lane);
    // The body is narrower than the picture and shifted down, both in proportion to the lane
    // spacing, so it keeps its fit on every screen class.
    const Size size = car->getContentSize();
    const Size box(size.width - street::kTrafficBodyInset * lane,
                   static_cast<float>(street::objectBodyHeight(Conf::getInstance()->lane)));
    attachBox(car.get(), box, Vec2(0, -street::kTrafficBodyBelow * lane), car->getTag());
    if (parent)
        parent->addChild(car.get());
    return car.get();
}

// Must run before the create methods have anything to hand out. Missing pictures leave null
// entries in the lists instead of being skipped, because the orders and the random picks address
// the lists by position.
void ObjectCreator::preLoader(Node* parent)
{
    Conf* conf = Conf::getInstance();
    const float lane = static_cast<float>(conf->lane);

    // 1. Traffic: every picture twice, copy 0 before copy 1.
    m_cars.clear();
    m_cars.reserve(kCarPictures);
    for (int32_t n = 1; n <= kCarPictures; ++n) {
        const std::string name = "carset" + std::to_string(conf->carSet) + "/car" + std::to_string(n) + ".png";
        for (int32_t copy = 0; copy < kCopies; ++copy)
            m_cars.emplace_back(PrepareCar(n, copy, 9, name, parent));
    }
    m_cars.shrink_to_fit();

    // 2. Crash clouds.
    m_clouds.clear();
    m_clouds.reserve(4);
    // Order 9 puts the clouds above the cars (1 to 4) and the people (1 or 6).
    for (int n = 1; n <= 4; ++n) {
        RefPtr<Sprite> cloud = frameSprite("ig_crashcloud" + std::to_string(n) + ".png");
        if (cloud) {
            cloud->setTag(1);
            cloud->setVisible(false);
            if (parent)
                parent->addChild(cloud.get(), 9);
        }
        m_clouds.push_back(cloud);
    }

    // 3. Two sets of the four roadside people, each with its own walk.
    struct Walk {
        std::vector<std::string> frames;
        float delay;
    };
    // The first frame is also the picture the person is created with. A full walk takes 4 * 0.15 =
    // 0.6 s for the first two and 2 * 0.2 = 0.4 s for the others.
    const Walk walks[4] = {
        {{conf->char1a, conf->char1b, conf->char1c, conf->char1d}, 0.15f},
        {{conf->char2a, conf->char2b, conf->char2c, conf->char2d}, 0.15f},
        {{conf->char3a, conf->char3b}, 0.2f},
        {{conf->char4a, conf->char4b}, 0.2f},
    };
    m_people.clear();
    m_walks.clear();
    m_people.reserve(4);
    m_walks.reserve(4);
    // People and walks are pushed in the same order, so one index finds both: set 1, person 2 is
    // entry 6 in each list.
    for (int set = 0; set < 2; ++set) {
        for (const Walk& walk : walks) {
            RefPtr<Sprite> person = frameSprite(walk.frames.front());
            if (person) {
                person->setTag(2);
                person->setVisible(false);
                attachCircle(person.get(), person->getContentSize().height / 2,
                             Vec2(0, -street::kPersonBodyBelow * lane), 2);
                if (parent)
                    parent->addChild(person.get());
            }
            m_people.push_back(person);
        }
        for (const Walk& walk : walks)
            m_walks.push_back(walkAnimation(walk.frames, walk.delay));
    }

    // 4. The coin bag (no body).
    m_pDollar = frameSprite(conf->dollarBag);
    if (m_pDollar) {
        m_pDollar->setTag(5);
        m_pDollar->setVisible(false);
        if (parent)
            parent->addChild(m_pDollar.get());
    }

    // 5. The surprise box.
    m_pBox = frameSprite(conf->questBox);
    if (m_pBox) {
        m_pBox->setTag(4);
        m_pBox->setVisible(false);
        const Size size = m_pBox->getContentSize();
        const Size box(size.width - street::boxBodyInset(lane),
                       static_cast<float>(street::objectBodyHeight(conf->lane)));
        attachBox(m_pBox.get(), box, Vec2(0, -street::kBoxBodyBelow * lane), 4);
        if (parent)
            parent->addChild(m_pBox.get());
    }
}

// Sprites are reused, so whatever is left of the last trip must stop first; an old move or hide
// would otherwise act on the new one. Opacity is left to the caller.
void ObjectCreator::arm(Sprite* node, const Vec2& position)
{
    node->stopAllActions();
    armBody(node);
    node->setPosition(position);
    node->setVisible(true);
}

// Places the next car and reports in t the seconds it should take to cross; the movement itself is
// not started here. The result is nullptr when the car's picture was missing.
Sprite* ObjectCreator::createTraffic(float& t)
{
    Conf* conf = Conf::getInstance();

    // 1. Two cars in a row never share a lane.
    int32_t lane = m_laneOrder.empty() ? 1 : m_laneOrder[m_nLaneIdx];
    // Draws again until the lane differs: after lane 3, a dealt 3 is replaced by 1, 2 or 4. The
    // dealt entry still counts as used.
    while (lane == m_nLastLane) {
        lane = static_cast<int32_t>(Conf::randomValueBetween(1, 4));
        engine::log("OC: %i - %i", lane, m_nLastLane);
    }

    // 2. Crossing time, a little different per lane.
    if (lane < 1 || lane > 4) {
        engine::log("OC: default thisshouldnot happen!!!!");
        return nullptr;
    }
    // Drawn before the speed is checked, so the generator advances the same way with or without a
    // speed.
    const street::Draw draw = street::kTrafficCrossing[lane - 1];
    const uint32_t r = Conf::randomValueBetween(draw.lo, draw.hi);
    if (m_nSpeed == 0) {
        engine::log(LogLevel::Warn, "OC: traffic before a speed was set");
        t = 0;
    } else {
        t = street::trafficCrossingSeconds(r, conf->screenWidth, m_nSpeed);
    }

    // 3. The next car of the order.
    Sprite* car = nullptr;
    if (!m_carOrder.empty()) {
        // The bounds check covers a call before preLoader has filled m_cars.
        const size_t pick = static_cast<size_t>(m_carOrder[m_nCarIdx]);
        if (pick < m_cars.size())
            car = m_cars[pick].get();
    }

    // 4. Advance the orders; the lanes are dealt anew every 12 cars.
    m_nLastLane = lane;
    // The car order wraps without a new shuffle, so the same sprite comes round again after 36
    // calls.
    if (++m_nCarIdx >= m_carOrder.size())
        m_nCarIdx = 0;
    if (++m_nLaneIdx >= m_laneOrder.size()) {
        conf->randomIdx(m_laneOrder);
        m_nLaneIdx = 0;
    }

    // 5. Just beyond the right edge, standing on its lane.
    if (!car)
        return nullptr;
    const Size size = car->getContentSize();
    // With lane spacing 16, HUD height 64 and factor 1.02, a car 40 high in lane 2 gets y = 65.28
    // + 32 + 20 = 117.28. The half width keeps the whole car out of sight at first.
    arm(car, Vec2(m_visibleSize.width + size.width / 2, conf->hudFactor * static_cast<float>(conf->hud) +
                                                            static_cast<float>(lane * conf->lane) + size.height / 2));
    // Cars do not fade in as people and the box do, so full opacity is set directly for each
    // reuse.
    car->setOpacity(255);
    // Lower lanes are nearer and must cover the farther ones: lane 1 gets 4, lane 4 gets 1.
    car->setLocalZOrder(5 - lane);
    return car;
}

// Sends the next person along one of the pavements and starts the whole trip itself, unlike
// createTraffic. Only four sprites are in turn, so a person dealt again while still under way
// starts over from the right edge.
Sprite* ObjectCreator::createCharacter()
{
    Conf* conf = Conf::getInstance();

    // 1. Near pavement (row 1) or far pavement (row 6).
    int32_t row = static_cast<int32_t>(Conf::randomValueBetween(0, 1));
    if (row == 0)
        row = 6;

    // 2. The next person of the order; only the first set is ever dealt.
    Sprite* person = nullptr;
    Animation* walk = nullptr;
    if (!m_peopleOrder.empty()) {
        const size_t k = static_cast<size_t>(m_peopleOrder[m_nPeopleIdx]);
        if (k < m_people.size())
            person = m_people[k].get();
        if (k < m_walks.size())
            walk = m_walks[k].get();
    }
    // The order wraps without a new shuffle, so the same 12 entries repeat.
    if (++m_nPeopleIdx >= kPeopleOrderLength || m_nPeopleIdx >= m_peopleOrder.size())
        m_nPeopleIdx = 0;
    if (!person)
        return nullptr;

    // 3. Just beyond the right edge, on the pavement.
    const Size size = person->getContentSize();
    // With spacing 16, HUD height 64 and a person 40 high, row 1 gives 16 + 64 + 10 = 90 and row 6
    // gives 96 + 64 + 10 = 170.
    const float y = static_cast<float>(row * conf->lane + conf->hud) + size.height / 4;
    arm(person, Vec2(m_visibleSize.width + size.width / 2, y));
    // Row 1 gets 6, in front of all traffic; row 6 gets 1, level with the farthest lane.
    person->setLocalZOrder(7 - row);

    // 4. Walk on the spot while the street carries the person off to the left.
    if (walk)
        person->runAction(RepeatForever::create(Animate::create(walk)));
    const uint32_t r = Conf::randomValueBetween(street::kPersonCrossing.lo, street::kPersonCrossing.hi);
    // Without a speed the move takes no time: the person jumps to the left end and is hidden.
    const float duration = m_nSpeed == 0 ? 0.f : street::personCrossingSeconds(r, conf->screenWidth, m_nSpeed);
    // The steps run one after another, so the fade is over before the person leaves the right
    // edge. The walk runs beside them and goes on after Hide until the next arm stops it.
    person->runAction(
        Sequence::create({FadeIn::create(0.5f), MoveTo::create(duration, Vec2(-size.width, y)), Hide::create()}));
    return person;
}

// There is a single box: a call while it is still crossing brings it back to the right edge.
Sprite* ObjectCreator::createBox()
{
    Conf* conf = Conf::getInstance();
    // Drawn before the check for a missing box, so the generator advances either way.
    const int32_t lane = static_cast<int32_t>(Conf::randomValueBetween(1, 4));
    if (!m_pBox)
        return nullptr;

    const Size size = m_pBox->getContentSize();
    const float y = static_cast<float>(lane * conf->lane + conf->hud) + size.height / 2;
    arm(m_pBox.get(), Vec2(m_visibleSize.width + size.width / 2, y));
    m_pBox->setLocalZOrder(5 - lane);
    // Timed by bgspeed, not by m_nSpeed as the cars and people are, so setSpeed must already have
    // turned the level into units per second.
    m_pBox->runAction(Sequence::create({FadeIn::create(0.5f),
                                        MoveTo::create(street::boxCrossingSeconds(conf->bgspeed), Vec2(-size.width, y)),
                                        Hide::create()}));
    return m_pBox.get();
}

// Neither placed nor shown here: the caller does both. It is nullptr when the picture was missing.
Sprite* ObjectCreator::createDollar() { return m_pDollar.get(); }

Sprite* ObjectCreator::createCrashCloud()
{
    // Picks 0 to 3 match the four entries of m_clouds; the check covers a call before preLoader.
    // The cloud comes back unplaced, and its entry may be null.
    const uint32_t pick = Conf::randomValueBetween(0, 3);
    return pick < m_clouds.size() ? m_clouds[pick].get() : nullptr;
}

// Paints a plain colour with grain into a new texture and returns a sprite of it. Fractions of
// width and height are cut off for the texture: 100.7 becomes 100.
RefPtr<Sprite> ObjectCreator::spriteWithColor(const Color4F& colour, float width, float height)
{
    engine::log("OC: spritewithcolor1");
    RefPtr<RenderTarget> target = RenderTarget::create(static_cast<int>(width), static_cast<int>(height));
    if (!target) {
        engine::log(LogLevel::Warn, "OC: no picture of %.0f x %.0f for a colour", width, height);
        return nullptr;
    }
    target->beginWithClear(colour);

    // The grain multiplies into the colour; without it the colour stays plain.
    const std::string& noiseName = Conf::getInstance()->noisePicture;
    if (RefPtr<Sprite> noise = frameSprite(noiseName)) {
        const Size picture = noise->getContentSize();
        noise->setPosition(width / 2, height / 2);
        // Stretched to the visible screen rather than to this picture, so the grain has the same
        // coarseness at any width and height. The test avoids a division by zero.
        if (picture.width > 0 && picture.height > 0)
            noise->setScale(m_visibleSize.width / picture.width, m_visibleSize.height / picture.height);
        noise->setBlendFunc(BlendFunc::MULTIPLY);
        target->drawNode(noise.get());
    }
    // Closes the drawing begun by beginWithClear; it has to come before the texture is handed to
    // the sprite.
    target->end();

    engine::log("OC: spritewithcolor2");
    return Sprite::createWithTexture(target->getTexture());
}
