/*
 * Tests the factory that supplies a street scene with traffic, people, a box, crash clouds and a
 * coin bag. Creating it shuffles the orders of cars, lanes and people, preLoader() fills the pools
 * with hidden nodes under a given parent, and the create calls then hand out pooled nodes again
 * and again. A background speed must be set before the spawns, as the travel times depend on it.
 * The later tests put the same nodes into a physics world and feel out their bodies with a small
 * probe.
 */
#include "tests/support/StreetFixture.h"
#include "tests/support/TexturePixels.h"

#include "engine/actions/Actions.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Animation.h"
#include "game/street/ObjectCreator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using engine::RefPtr;
using engine::Sprite;
using engine::Vec2;

namespace {

// Adds a ready factory and the way back from a car's height to its lane to the street fixture.
class ObjectCreatorTest : public StreetTest {
protected:
    // A factory with its pools built under the test layer and a speed set.
    RefPtr<ObjectCreator> makeFactory(uint32_t speed = kSpeed)
    {
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. The pools go
        // under m_layer, as does the factory itself, so the layer holds a reference to it beside
        // the one returned.
        RefPtr<ObjectCreator> factory = ObjectCreator::createLayer();
        EXPECT_TRUE(factory);
        factory->preLoader(m_layer.get());
        m_layer->addChild(factory.get());
        factory->setBackgroundSpeed(speed);
        return factory;
    }

    // The lane a traffic car was placed in, from its height.
    static int laneOf(const Sprite* car)
    {
        // Undoes the placement, which is hudFactor * hud height + lane * lane height + half the
        // car's height. Rounding removes the float error before the cast, which would otherwise
        // cut 2.9999 down to lane 2.
        const float base = conf().hudFactor * kHud + kCarHeight / 2.f;
        return static_cast<int>(std::lround((car->getPositionY() - base) / kLane));
    }
};

// Pins the layout the other tests rely on: which index holds which picture, the tags and the
// parent. The pictures have to be installed first, since the pools are built from them.
TEST_F(ObjectCreatorTest, PreLoaderBuildsEveryPoolOnceAsHiddenChildrenOfTheParent)
{
    installStreetPictures();
    RefPtr<ObjectCreator> factory = makeFactory();

    // Every picture twice, in the order n = 1 copy 0, n = 1 copy 1, n = 2 copy 0 ...
    ASSERT_EQ(factory->getCars().size(), 36u);
    for (size_t i = 0; i < 36; ++i) {
        Sprite* car = factory->getCars()[i].get();
        ASSERT_NE(car, nullptr) << i;
        // Neighbouring slots share a picture: i / 2 + 1 gives picture 1 for slots 0 and 1, and
        // picture 18 for slots 34 and 35. The width tells which picture a slot got.
        EXPECT_EQ(car->getContentSize().width, carWidth(static_cast<int>(i / 2) + 1)) << i;
        EXPECT_EQ(car->getTag(), 90);
        EXPECT_FALSE(car->isVisible());
        EXPECT_EQ(car->getParent(), m_layer.get());
    }
    EXPECT_NE(factory->getCars()[0], factory->getCars()[1]);
    // Room for exactly 36 cars is reserved; a vector left to grow by itself would usually end with
    // a larger capacity.
    EXPECT_EQ(factory->getCars().capacity(), 36u);

    ASSERT_EQ(factory->getClouds().size(), 4u);
    for (const auto& cloud : factory->getClouds()) {
        ASSERT_TRUE(cloud);
        EXPECT_EQ(cloud->getTag(), 1);
        EXPECT_EQ(cloud->getLocalZOrder(), 9);
        EXPECT_FALSE(cloud->isVisible());
        EXPECT_EQ(cloud->getParent(), m_layer.get());
    }

    // Two sets of the four people, each with its own walk of 4, 4, 2, 2 frames.
    ASSERT_EQ(factory->getPeople().size(), 8u);
    ASSERT_EQ(factory->getWalks().size(), 8u);
    const size_t frames[4] = {4, 4, 2, 2};
    const float delays[4] = {0.15f, 0.15f, 0.2f, 0.2f};
    std::set<const void*> distinct;
    for (size_t i = 0; i < 8; ++i) {
        const Sprite* person = factory->getPeople()[i].get();
        ASSERT_NE(person, nullptr);
        EXPECT_EQ(person->getTag(), 2);
        EXPECT_FALSE(person->isVisible());
        EXPECT_EQ(person->getParent(), m_layer.get());
        // People and walks run in parallel, so walk i belongs to person i, and i % 4 tells which
        // of the four it is. Slot 5 is the second person again, with 4 frames.
        const engine::Animation* walk = factory->getWalks()[i].get();
        ASSERT_NE(walk, nullptr);
        EXPECT_EQ(walk->getFrames().size(), frames[i % 4]) << i;
        EXPECT_FLOAT_EQ(walk->getDelayPerUnit(), delays[i % 4]) << i;
        // Compares pointers: the walk must use the frame held by the cache and not a copy of it.
        EXPECT_EQ(walk->getFrames().front().get(), engine::SpriteFrameCache::getInstance().getSpriteFrameByName(
                                                       "ig_char" + std::to_string(i % 4 + 1) + "a.png"));
        distinct.insert(person);
    }
    EXPECT_EQ(distinct.size(), 8u);

    ASSERT_NE(factory->getDollar(), nullptr);
    EXPECT_EQ(factory->getDollar()->getTag(), 5);
    EXPECT_FALSE(factory->getDollar()->isVisible());
    ASSERT_NE(factory->getBox(), nullptr);
    EXPECT_EQ(factory->getBox()->getTag(), 4);
    EXPECT_FALSE(factory->getBox()->isVisible());

    // 36 cars, 4 clouds, 8 people, bag, box and the factory itself; the
    // factory keeps no children of its own.
    EXPECT_EQ(m_layer->getChildrenCount(), 36u + 4 + 8 + 1 + 1 + 1);
    EXPECT_EQ(factory->getChildrenCount(), 0u);
    EXPECT_TRUE(logged("oc:init"));
}

// The orders are dealt when the factory is created, so no pictures or pools are needed. Each car
// number occurs once, while the lanes 1 to 4 and the people 0 to 3 occur three times, which makes
// 12 entries each.
TEST_F(ObjectCreatorTest, OrdersHoldTheirNumbersShuffledTheSameAtEveryLaunch)
{
    RefPtr<ObjectCreator> first = ObjectCreator::createLayer();
    ASSERT_TRUE(first);

    std::vector<int32_t> cars = first->getCarOrder();
    std::sort(cars.begin(), cars.end());
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(cars[i], i);
    // The sorted copy is the unshuffled order, so an equal list would mean that no shuffle took
    // place.
    EXPECT_NE(first->getCarOrder(), cars) << "the car order is not shuffled";

    std::map<int32_t, int> lanes, people;
    for (int32_t l : first->getLaneOrder())
        ++lanes[l];
    for (int32_t p : first->getPeopleOrder())
        ++people[p];
    EXPECT_EQ(lanes, (std::map<int32_t, int>{{1, 3}, {2, 3}, {3, 3}, {4, 3}}));
    EXPECT_EQ(people, (std::map<int32_t, int>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));

    // A second factory in the same process draws on from where the first stopped.
    RefPtr<ObjectCreator> second = ObjectCreator::createLayer();
    EXPECT_NE(second->getCarOrder(), first->getCarOrder());

    // A new launch (fresh generators) gives the first factory's orders again.
    conf().reset();
    // The orders match only if nothing else draws between the reset and this creation; one more
    // draw before it would shift the shuffles.
    RefPtr<ObjectCreator> relaunched = ObjectCreator::createLayer();
    EXPECT_EQ(relaunched->getCarOrder(), first->getCarOrder());
    EXPECT_EQ(relaunched->getLaneOrder(), first->getLaneOrder());
    EXPECT_EQ(relaunched->getPeopleOrder(), first->getPeopleOrder());
}

// Runs 300 spawns, many times the length of the car and lane orders, so the rules are also checked
// where an order starts again or a lane has to be redrawn.
TEST_F(ObjectCreatorTest, TrafficStandsOnItsLaneBeyondTheRightEdgeAndNeverRepeatsALane)
{
    installStreetPictures();
    RefPtr<ObjectCreator> factory = makeFactory();

    // Crossing times by lane: r from the lane's range, t = r * 0.01 * W / speed.
    const std::map<int, std::pair<int, int>> ranges = {{1, {59, 63}}, {2, {59, 62}}, {3, {59, 60}}, {4, {60, 63}}};
    // 0 is no lane, so the first car passes the comparison with the previous one.
    int previous = 0;
    std::map<int, int> seen;
    for (int i = 0; i < 300; ++i) {
        // The time comes back through the reference. Starting from -1, a call that does not set it
        // fails the range check below.
        float t = -1;
        Sprite* car = factory->createTraffic(t);
        ASSERT_NE(car, nullptr);
        const int lane = laneOf(car);
        ASSERT_GE(lane, 1);
        ASSERT_LE(lane, 4);
        EXPECT_NE(lane, previous) << "spawn " << i;
        EXPECT_EQ(factory->getLastLane(), lane);
        previous = lane;
        ++seen[lane];

        const float w = car->getContentSize().width;
        // Sprites are placed by their centre, so W + w / 2 puts the car's left edge right at the
        // screen's edge and nothing of it shows yet.
        EXPECT_FLOAT_EQ(car->getPositionX(), W + w / 2);
        EXPECT_FLOAT_EQ(car->getPositionY(), conf().hudFactor * kHud + lane * kLane + kCarHeight / 2.f);
        // Lower lanes are nearer to the viewer and get the higher order: a car in lane 1 has 4 and
        // covers one in lane 4, which has 1.
        EXPECT_EQ(car->getLocalZOrder(), 5 - lane);
        EXPECT_TRUE(car->isVisible());
        EXPECT_EQ(car->getOpacity(), 255);

        // Solves the formula for r to see which number was drawn. W / kSpeed is 5 here, so r = 60
        // means 60 * 0.01 * 5 = 3 seconds, and 3 seconds give 60 again.
        const float r = t * kSpeed / (0.01f * W);
        EXPECT_NEAR(r, std::round(r), 1e-3) << "t is not a whole r: " << t;
        EXPECT_GE(std::lround(r), ranges.at(lane).first) << "lane " << lane;
        EXPECT_LE(std::lround(r), ranges.at(lane).second) << "lane " << lane;
    }
    EXPECT_EQ(seen.size(), 4u);
}

// Two rounds of 36 spawns. The second must repeat the first in the same order: unlike the lanes,
// the cars are not shuffled again when their order runs out.
TEST_F(ObjectCreatorTest, TheCarOrderRunsThroughAll36CarsBeforeItRepeats)
{
    installStreetPictures();
    RefPtr<ObjectCreator> factory = makeFactory();

    std::vector<Sprite*> spawned;
    float t;
    for (int i = 0; i < 72; ++i)
        spawned.push_back(factory->createTraffic(t));
    std::set<Sprite*> firstRound(spawned.begin(), spawned.begin() + 36);
    EXPECT_EQ(firstRound.size(), 36u);
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(spawned[i + 36], spawned[i]) << i;
    EXPECT_EQ(factory->getCarIdx(), 0u);
}

// If the next planned lane equals the last one, the car gets another lane, but the planned entry
// is used up all the same. With 2 just used and 2 planned, the car goes elsewhere and the
// following car takes the entry after it.
TEST_F(ObjectCreatorTest, TheLaneOrderAdvancesByOneEvenWhenARepeatedLaneIsRedrawn)
{
    installStreetPictures();
    RefPtr<ObjectCreator> factory = makeFactory();

    int redraws = 0;
    // A copy is needed, because the factory deals its own list again at the twelfth spawn.
    std::vector<int32_t> dealt = factory->getLaneOrder();
    float t;
    for (uint32_t i = 0; i < 12; ++i) {
        const int32_t planned = dealt[i];
        // Read before the spawn, which overwrites the last lane with the new one.
        const int32_t before = factory->getLastLane();
        Sprite* car = factory->createTraffic(t);
        ASSERT_NE(car, nullptr);
        if (planned == before)
            ++redraws;
        else
            EXPECT_EQ(laneOf(car), planned) << i;
        EXPECT_EQ(factory->getLaneIdx(), (i + 1) % 12);
    }
    // Each redraw logs the new lane and the previous one ("OC: 3 - 2").
    int redrawLines = 0;
    // rfind with position 0 finds only a match at the start of the line. The result of the whole
    // condition is added as 0 or 1.
    for (const std::string& line : m_log)
        redrawLines += line.rfind("OC: ", 0) == 0 && line.find(" - ") != std::string::npos;
    // A lower bound only: a redraw has to leave at least one line, and more than one is accepted.
    EXPECT_GE(redrawLines, redraws);
    if (redraws == 0) {
        EXPECT_EQ(redrawLines, 0);
    }
    // After 12 cars the lanes are dealt anew.
    EXPECT_EQ(factory->getLaneIdx(), 0u);
    std::vector<int32_t> redealt = factory->getLaneOrder();
    // Sorted copies show that the new deal holds the same lanes in the same numbers, while the
    // unsorted lists must differ.
    std::vector<int32_t> a = dealt, b = redealt;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
    EXPECT_NE(redealt, dealt);
}

// The factory only places a car and gives the time; the caller starts the move. A car that comes
// round again may still be moving, so the factory has to stop it, or the old move would drag it
// from its new start.
TEST_F(ObjectCreatorTest, ReArmingACarStopsItsPreviousTrip)
{
    installStreetPictures();
    RefPtr<ObjectCreator> factory = makeFactory();

    float t;
    Sprite* car = factory->createTraffic(t);
    car->runAction(engine::MoveTo::create(t, Vec2(-car->getContentSize().width, car->getPositionY())));
    stepFrames(30);
    EXPECT_LT(car->getPositionX(), W + car->getContentSize().width / 2);

    Sprite* again = nullptr;
    // The car order has 36 entries, so the 36th spawn from here is the first car again.
    for (int i = 0; i < 36; ++i)
        again = factory->createTraffic(t);
    ASSERT_EQ(again, car);
    EXPECT_EQ(car->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(car->getPositionX(), W + car->getContentSize().width / 2);
    // Being back at the start is not enough. A few more frames show that no leftover move takes
    // the car away.
    stepFrames(10);
    EXPECT_FLOAT_EQ(car->getPositionX(), W + car->getContentSize().width / 2) << "the old move still runs";
}

// The order of people has 12 entries with the numbers 0 to 3, so 24 spawns run through it twice
// and end at index 0. The second set of four stays in the pool.
TEST_F(ObjectCreatorTest, PeopleWalkAlongAPavementAndOnlyTheFirstFourAreDealt)
{
    installStreetPictures();
    RefPtr<ObjectCreator> factory = makeFactory();

    std::set<int> rows;
    std::set<const Sprite*> dealt;
    for (int i = 0; i < 24; ++i) {
        Sprite* person = factory->createCharacter();
        ASSERT_NE(person, nullptr);
        dealt.insert(person);
        // Takes hud height and a quarter of the person's height off again, so that rounding gives
        // the row. The exact height is then checked against that row.
        const float y = person->getPositionY() - kHud - kPersonH / 4.f;
        const int row = static_cast<int>(std::lround(y / kLane));
        EXPECT_FLOAT_EQ(person->getPositionY(), static_cast<float>(row * kLane + kHud) + kPersonH / 4.f);
        EXPECT_TRUE(row == 1 || row == 6) << row;
        rows.insert(row);
        // The lower pavement, row 1, gets 6 and lies in front of the traffic, whose orders are 1
        // to 4. Row 6 gets 1.
        EXPECT_EQ(person->getLocalZOrder(), 7 - row);
        EXPECT_FLOAT_EQ(person->getPositionX(), W + kPersonW / 2.f);
        EXPECT_TRUE(person->isVisible());
        // The same four sprites are dealt again and again while they still walk. Two actions at
        // each spawn mean that the former walk and trip were stopped and did not pile up.
        EXPECT_EQ(person->getNumberOfRunningActions(), 2u) << "walk and trip";
    }
    EXPECT_EQ(rows, (std::set<int>{1, 6}));
    std::set<const Sprite*> firstSet;
    for (int i = 0; i < 4; ++i)
        firstSet.insert(factory->getPeople()[i].get());
    EXPECT_EQ(dealt, firstSet);
    EXPECT_EQ(factory->getPeopleIdx(), 0u);
}

// The length of the trip is drawn, so the test looks shortly before the earliest possible end and
// shortly after the latest one.
TEST_F(ObjectCreatorTest, APersonWalksOffTheLeftEdgeInTheTimeOfItsDraw)
{
    installStreetPictures();
    RefPtr<ObjectCreator> factory = makeFactory();

    Sprite* person = factory->createCharacter();
    ASSERT_NE(person, nullptr);
    const float y = person->getPositionY();
    engine::SpriteFrame* standing = person->getSpriteFrame();

    // The trip takes r * 0.015 * W / speed with r from 60 to 63: 4.5 to 4.73 s
    // at this speed, plus the 0.5 s fade-in.
    stepFrames(10);
    EXPECT_NE(person->getSpriteFrame(), standing) << "the person does not walk";
    EXPECT_FLOAT_EQ(person->getPositionX(), W + kPersonW / 2.f) << "moves during the fade-in";
    // That makes 295 frames in all, about 4.92 s at 60 frames a second. The shortest trip ends at
    // 0.5 + 4.5 = 5 s, so the person must still be visible.
    stepFrames(30 + 265 - 10);
    EXPECT_TRUE(person->isVisible()) << "arrived before the shortest trip";
    EXPECT_GT(person->getPositionX(), -kPersonW);
    // 320 frames are about 5.33 s, past the longest trip at 0.5 + 4.73 = 5.23 s.
    stepFrames(25);
    EXPECT_FALSE(person->isVisible()) << "still walking after the longest trip";
    EXPECT_NEAR(person->getPositionX(), -kPersonW, 0.01);
    EXPECT_FLOAT_EQ(person->getPositionY(), y);
}

// There is a single box, which each call places anew. The 40 calls are made without stepping a
// frame, to collect the lanes; the crossing is timed afterwards with a fresh call.
TEST_F(ObjectCreatorTest, TheBoxCrossesInTheTimeTheBackgroundSpeedGives)
{
    installStreetPictures();
    RefPtr<ObjectCreator> factory = makeFactory();

    std::set<int> lanes;
    for (int i = 0; i < 40; ++i) {
        Sprite* box = factory->createBox();
        ASSERT_EQ(box, factory->getBox());
        const float y = box->getPositionY() - kHud - kBoxH / 2.f;
        const int lane = static_cast<int>(std::lround(y / kLane));
        EXPECT_FLOAT_EQ(box->getPositionY(), static_cast<float>(lane * kLane + kHud) + kBoxH / 2.f);
        EXPECT_GE(lane, 1);
        EXPECT_LE(lane, 4);
        EXPECT_EQ(box->getLocalZOrder(), 5 - lane);
        lanes.insert(lane);
    }
    EXPECT_EQ(lanes.size(), 4u);

    // 0.5 s fade-in, then bgspeed * 0.02 s = 5.12 s of travel, then hidden.
    Sprite* box = factory->createBox();
    // 5.12 s are 307.2 frames, so the box arrives in frame 338 counted with the 30 of the fade-in.
    // After 336 frames it is still visible, and the two frames that follow take it past the end.
    stepFrames(30 + 307 - 1);
    EXPECT_TRUE(box->isVisible());
    stepFrames(2);
    EXPECT_FALSE(box->isVisible());
    EXPECT_NEAR(box->getPositionX(), -kBoxW, 0.01);
}

// The cloud is picked from a pool of four, and 60 calls must bring up each of them. The single bag
// is returned as it is, still hidden.
TEST_F(ObjectCreatorTest, CloudsAndTheCoinBagComeFromTheirPools)
{
    installStreetPictures();
    RefPtr<ObjectCreator> factory = makeFactory();

    std::set<const Sprite*> clouds;
    for (int i = 0; i < 60; ++i) {
        Sprite* cloud = factory->createCrashCloud();
        ASSERT_NE(cloud, nullptr);
        clouds.insert(cloud);
    }
    EXPECT_EQ(clouds.size(), 4u);
    EXPECT_EQ(factory->createDollar(), factory->getDollar());
    EXPECT_FALSE(factory->createDollar()->isVisible()) << "the caller shows the bag";
}

// Each channel is multiplied by the grey: 1 * 0.5 * 255 is about 128, 0.5 * 0.5 * 255 is about 64,
// and 0 stays 0. A few steps of tolerance allow for rounding. The pools are not needed for this,
// so preLoader() is left out.
TEST_F(ObjectCreatorTest, ASpriteWithColorIsTheColourMultipliedByTheNoise)
{
    installStreetPictures(); // the noise is a flat 50 % grey
    RefPtr<ObjectCreator> factory = ObjectCreator::createLayer();
    RefPtr<Sprite> sky = factory->spriteWithColor(engine::Color4F(1, 0.5f, 0, 1), 200, 100);
    ASSERT_TRUE(sky);
    EXPECT_EQ(sky->getContentSize(), engine::Size(200, 100));
    // Two opposite corners and the middle, to show that colour and noise cover the whole picture;
    // 199 and 99 are the last column and row.
    for (auto [x, y] : {std::pair{0, 0}, {100, 50}, {199, 99}}) {
        const engine::Color4B c = pixelOf(sky->getTexture(), x, y);
        EXPECT_NEAR(c.r, 128, 3) << x << "," << y;
        EXPECT_NEAR(c.g, 64, 3) << x << "," << y;
        EXPECT_NEAR(c.b, 0, 3) << x << "," << y;
    }
    EXPECT_EQ(logCount("OC: spritewithcolor1"), 1);
    EXPECT_EQ(logCount("OC: spritewithcolor2"), 1);
}

// A missing noise picture is no failure: the colour is drawn as given, so 0.5 * 255 is about 128.
// A width of 0 gives a null pointer instead of a sprite.
TEST_F(ObjectCreatorTest, ASpriteWithColorWithoutTheNoiseIsThePlainColour)
{
    RefPtr<ObjectCreator> factory = ObjectCreator::createLayer();
    RefPtr<Sprite> sky = factory->spriteWithColor(engine::Color4F(1, 0.5f, 0, 1), 64, 32);
    ASSERT_TRUE(sky);
    const engine::Color4B c = pixelOf(sky->getTexture(), 10, 10);
    EXPECT_NEAR(c.r, 255, 2);
    EXPECT_NEAR(c.g, 128, 2);
    EXPECT_NEAR(c.b, 0, 2);

    EXPECT_FALSE(factory->spriteWithColor(engine::Color4F(1, 1, 1, 1), 0, 100)) << "no picture of no size";
}

// Without pictures the pools hold no sprites, so the spawns return null and nothing is added to
// the layer. The caller must be ready for null.
TEST_F(ObjectCreatorTest, WithoutPicturesThereAreNoNodesAndEverySpawnAnswersNothing)
{
    RefPtr<ObjectCreator> factory = makeFactory();
    EXPECT_EQ(m_layer->getChildrenCount(), 1u) << "only the factory";

    float t = -1;
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(factory->createTraffic(t), nullptr);
        EXPECT_EQ(factory->createCharacter(), nullptr);
        EXPECT_EQ(factory->createBox(), nullptr);
        EXPECT_EQ(factory->createCrashCloud(), nullptr);
        EXPECT_EQ(factory->createDollar(), nullptr);
    }
    // The orders go on as if the cars were there.
    EXPECT_EQ(factory->getCarIdx(), 50u % 36);
    // The time is still set when no car comes back, so a caller may use it to plan the next spawn.
    EXPECT_GT(t, 0);
    stepFrames(5);
}

// Picture 5 belongs to the slots (5 - 1) * 2 = 8 and 9, which stay empty so that the other cars
// keep their indices. The frames are removed before the factory is made, because preLoader() looks
// them up.
TEST_F(ObjectCreatorTest, AMissingTrafficPictureLeavesTwoEmptySlotsAndTheRestDrives)
{
    installStreetPictures();
    engine::SpriteFrameCache::getInstance().removeSpriteFrameByName("carset0/car5.png");
    engine::SpriteFrameCache::getInstance().removeSpriteFrameByName("ig_char2c.png");
    RefPtr<ObjectCreator> factory = makeFactory();

    EXPECT_FALSE(factory->getCars()[8]);
    EXPECT_FALSE(factory->getCars()[9]);
    EXPECT_EQ(
        std::count_if(factory->getCars().begin(), factory->getCars().end(), [](const auto& c) { return bool(c); }), 34);
    EXPECT_EQ(factory->getWalks()[1]->getFrames().size(), 3u) << "the walk keeps the frames it has";

    int none = 0;
    float t;
    for (int i = 0; i < 36; ++i)
        none += factory->createTraffic(t) == nullptr;
    // One round of 36 visits each slot once, so it meets the two empty ones exactly twice.
    EXPECT_EQ(none, 2);
}

// Before preLoader() the orders already hold numbers but the pools do not hold nodes yet, so a
// spawn has to check before it uses a number as an index.
TEST_F(ObjectCreatorTest, SpawnsBeforeThePoolsExistAnswerNothing)
{
    RefPtr<ObjectCreator> factory = ObjectCreator::createLayer();
    float t;
    EXPECT_EQ(factory->createTraffic(t), nullptr);
    EXPECT_EQ(factory->createCharacter(), nullptr);
    EXPECT_EQ(factory->createBox(), nullptr);
    EXPECT_EQ(factory->createCrashCloud(), nullptr);
}

// A pooled node is held by the pool and by its parent. When the factory goes, exactly one
// reference must be dropped, and the node lives on under the layer.
TEST_F(ObjectCreatorTest, TheFactoryReleasesItsPoolsWhenItGoes)
{
    installStreetPictures();
    RefPtr<ObjectCreator> factory = makeFactory();
    RefPtr<Sprite> car = factory->getCars()[0];
    const uint32_t held = car->getReferenceCount();

    // The layer holds the factory too, so it has to let go first; reset() then drops the last
    // reference and the destructor runs.
    m_layer->removeChild(factory.get());
    factory.reset();
    EXPECT_EQ(car->getReferenceCount(), held - 1);
    EXPECT_TRUE(logged("~ObjectCreator"));
    EXPECT_EQ(car->getParent(), m_layer.get()) << "the nodes stay with the scene";
}

// Bodies: the factory's nodes in a physics scene and a small probe that
// reports when it starts to touch one of them.
class StreetBodiesTest : public ObjectCreatorTest {
protected:
    // The base SetUp comes first, as it makes the scene and the layer used here. The probe tests
    // against all bits, so whether a contact is reported is up to the factory's bodies. It waits
    // at -500, -500, away from the street.
    void SetUp() override
    {
        ObjectCreatorTest::SetUp();
        m_world = engine::PhysicsWorld::install(m_scene.get());
        ASSERT_NE(m_world, nullptr);
        m_probe = engine::Node::create();
        m_probe->setContentSize(engine::Size(2, 2));
        m_probe->setAnchorPoint(Vec2(0.5f, 0.5f));
        RefPtr<engine::PhysicsBody> body = engine::PhysicsBody::createBox(engine::Size(2, 2));
        body->setContactTestBitmask(engine::PhysicsBody::kAllBits);
        m_probe->setPhysicsBody(body.get());
        m_probe->setPosition(-500, -500);
        m_layer->addChild(m_probe.get());
        m_listener = engine::PhysicsContactListener::create();
        m_listener->onContactBegin = [this](engine::PhysicsContact& c) {
            // The probe may be either node of the pair, so the other one is recorded.
            m_touched.push_back(c.getNodeA() == m_probe.get() ? c.getNodeB() : c.getNodeA());
            return true;
        };
        m_world->addContactListener(m_listener.get(), m_layer.get());
    }

    // Whether the probe, brought in from far away, touches `node` at `p`.
    bool touchesAt(engine::Node* node, Vec2 p)
    {
        // A contact is reported only when it begins. The probe is moved away for one frame to end
        // an earlier touch, and the list is cleared after that, so it holds only what the new
        // position brings. Nodes with running actions would move during these frames.
        m_probe->setPosition(-500, -500);
        stepFrames(1);
        m_touched.clear();
        m_probe->setPosition(p);
        stepFrames(1);
        return std::find(m_touched.begin(), m_touched.end(), node) != m_touched.end();
    }

    engine::PhysicsWorld* m_world = nullptr;
    RefPtr<engine::Node> m_probe;
    RefPtr<engine::PhysicsContactListener> m_listener;
    std::vector<engine::Node*> m_touched;
};

// Idle bodies stay in the pool disabled and with an empty contact mask; a spawn arms them. Gravity
// and rotation are off, since actions move the nodes. Bag and clouds have no body.
TEST_F(StreetBodiesTest, BodiesCarryTheirNodesTagsAndStayOutOfContactsUntilArmed)
{
    installStreetPictures();
    RefPtr<ObjectCreator> factory = makeFactory();

    struct Expect {
        Sprite* node;
        int tag;
        Vec2 offset;
    };
    // Bodies sit below their nodes, at street level: 1.5 lanes for a car, one for a person and
    // half a lane for the box. Persons 0 and 7 stand for both sets.
    const Expect expect[] = {{factory->getCars()[0].get(), 90, {0, -1.5f * kLane}},
                             {factory->getPeople()[0].get(), 2, {0, -kLane}},
                             {factory->getPeople()[7].get(), 2, {0, -kLane}},
                             {factory->getBox(), 4, {0, -0.5f * kLane}}};
    for (const Expect& e : expect) {
        auto* body = e.node->getPhysicsBody();
        ASSERT_NE(body, nullptr) << e.tag;
        EXPECT_EQ(body->getTag(), e.tag);
        EXPECT_EQ(body->getTag(), e.node->getTag());
        EXPECT_EQ(body->getPositionOffset(), e.offset) << e.tag;
        EXPECT_FALSE(body->isEnabled()) << e.tag;
        EXPECT_EQ(body->getContactTestBitmask(), 0u) << e.tag;
        EXPECT_TRUE(body->isDynamic());
        EXPECT_FALSE(body->isGravityEnabled());
        EXPECT_FALSE(body->isRotationEnabled());
    }
    EXPECT_EQ(factory->getDollar()->getPhysicsBody(), nullptr);
    EXPECT_EQ(factory->getClouds()[0]->getPhysicsBody(), nullptr);

    // A pooled car touches nothing, wherever it stands.
    Sprite* idle = factory->getCars()[0].get();
    idle->setPosition(400, 300);
    // The probe goes to the place where the car's body would be, so only the disabled body
    // explains the missing contact.
    EXPECT_FALSE(touchesAt(idle, Vec2(400, 300 - 1.5f * kLane)));
}

// createTraffic() arms the body but starts no move, so the car stays where the test puts it while
// the probe goes round the edges.
TEST_F(StreetBodiesTest, ATrafficBodyIsALaneHighStripUnderTheCar)
{
    installStreetPictures();
    RefPtr<ObjectCreator> factory = makeFactory();
    float t;
    Sprite* car = factory->createTraffic(t);
    ASSERT_NE(car, nullptr);
    EXPECT_TRUE(car->getPhysicsBody()->isEnabled());
    EXPECT_EQ(car->getPhysicsBody()->getContactTestBitmask(), engine::PhysicsBody::kAllBits);
    car->setPosition(600, 300);

    // Box of (w - 1.5 lane) x (lane - lane / 4) = (w - 37.5) x 19, centred 37.5 below the car.
    const float halfW = (car->getContentSize().width - 37.5f) / 2, halfH = 19 / 2.f;
    const Vec2 centre(600, 300 - 37.5f);
    EXPECT_TRUE(touchesAt(car, centre));
    // The probe is 2 x 2 and reaches 1 beyond its centre. At 0.5 past an edge it still overlaps by
    // 0.5; at 1.5 a gap of 0.5 remains.
    EXPECT_TRUE(touchesAt(car, centre + Vec2(halfW + 0.5f, 0)));
    EXPECT_FALSE(touchesAt(car, centre + Vec2(halfW + 1.5f, 0)));
    EXPECT_TRUE(touchesAt(car, centre + Vec2(0, halfH + 0.5f)));
    EXPECT_FALSE(touchesAt(car, centre + Vec2(0, halfH + 1.5f)));
    EXPECT_FALSE(touchesAt(car, centre - Vec2(0, halfH + 1.5f)));
    // The body's upper edge is 37.5 - 9.5 = 28 below the car's centre.
    EXPECT_FALSE(touchesAt(car, Vec2(600, 300))) << "the car's own centre is above its body";
}

TEST_F(StreetBodiesTest, PeopleAndTheBoxTouchWithTheirOwnShapes)
{
    installStreetPictures();
    RefPtr<ObjectCreator> factory = makeFactory();

    // A person is a circle of half its height, one lane below its centre.
    Sprite* person = factory->createCharacter();
    ASSERT_NE(person, nullptr);
    // The trip started by the spawn would carry the person away during the probe's frames. The
    // same holds for the box below.
    person->stopAllActions();
    person->setPosition(300, 400);
    const Vec2 feet(300, 400 - kLane);
    EXPECT_TRUE(touchesAt(person, feet + Vec2(0, kPersonH / 2.f + 0.5f)));
    EXPECT_FALSE(touchesAt(person, feet + Vec2(0, kPersonH / 2.f + 1.5f)));
    // The nearest corner of the probe is 22 to the right and 22 up, about 31 from the centre. That
    // is beyond the circle's radius, though each distance alone would lie inside a box of the same
    // size.
    EXPECT_FALSE(touchesAt(person, feet + Vec2(23, 23))) << "a box would reach the corner, a circle does not";

    // The box: (w - lane / 1.5) x 19, half a lane below its centre.
    Sprite* box = factory->createBox();
    ASSERT_NE(box, nullptr);
    box->stopAllActions();
    box->setPosition(800, 400);
    // The box body is narrower than its picture by lane / 1.5, taken half from each side. Its half
    // height is 19 / 2 = 9.5, the number used in the last two checks.
    const float halfW = (kBoxW - kLane / 1.5f) / 2;
    const Vec2 centre(800, 400 - 0.5f * kLane);
    EXPECT_TRUE(touchesAt(box, centre + Vec2(halfW + 0.5f, 0)));
    EXPECT_FALSE(touchesAt(box, centre + Vec2(halfW + 1.5f, 0)));
    EXPECT_TRUE(touchesAt(box, centre + Vec2(0, 9.5f + 0.5f)));
    EXPECT_FALSE(touchesAt(box, centre + Vec2(0, 9.5f + 1.5f)));
}

} // namespace
