// The generated pictures and the bodies laid out by the game's own formulas:
// what meets the car in which lane as the street goes by.
#include "GameSceneTestFixture.h"

#include "engine/actions/Actions.h"

using namespace engine;

namespace {

enum class Kind { Traffic, Customer, Box };

struct MeetingCase {
    Kind kind;
    int where;      // traffic and box: their lane; customer: pavement row 1 (near) or 6 (far)
    int playerLane; // where the car waits
    bool meets;
};

std::string caseName(const ::testing::TestParamInfo<MeetingCase>& info)
{
    const MeetingCase& c = info.param;
    const char* kind = c.kind == Kind::Traffic ? "Traffic" : c.kind == Kind::Customer ? "Customer" : "Box";
    return std::string(kind) + std::to_string(c.where) + "CarInLane" + std::to_string(c.playerLane) +
           (c.meets ? "Meets" : "Passes");
}

} // namespace

class RunGeometryTest : public RunTest, public ::testing::WithParamInterface<MeetingCase> {
protected:
    void steerTo(int lane)
    {
        while (run()->getLane() < lane)
            steerFarther();
        while (run()->getLane() > lane)
            steerNearer();
        step(20);
    }

    // The street object as the factory sends it, in the lane or on the pavement of the case.
    Sprite* send(const MeetingCase& c)
    {
        const float lane = static_cast<float>(conf().lane);
        const float street = conf().hudFactor * static_cast<float>(conf().hud);
        if (c.kind == Kind::Customer) {
            arrangeDraw(0, 1, c.where == 1 ? 1 : 0); // 0 picks the far pavement
            Sprite* person = factory()->createCharacter();
            EXPECT_FLOAT_EQ(person->getPositionY(), static_cast<float>(c.where) * lane +
                                                        static_cast<float>(conf().hud) +
                                                        person->getContentSize().height / 4);
            return person;
        }
        if (c.kind == Kind::Box) {
            arrangeDraw(1, 4, static_cast<uint32_t>(c.where));
            Sprite* box = factory()->createBox();
            EXPECT_FLOAT_EQ(box->getPositionY(), static_cast<float>(c.where) * lane + static_cast<float>(conf().hud) +
                                                     box->getContentSize().height / 2);
            return box;
        }
        float t = 0;
        Sprite* car = factory()->createTraffic(t);
        const float h = car->getContentSize().height;
        // The factory's own lane lies on the same lines.
        const float lanes = (car->getPositionY() - h / 2 - street) / lane;
        EXPECT_NEAR(lanes, std::round(lanes), 1e-3);
        car->setPositionY(street + static_cast<float>(c.where) * lane + h / 2);
        car->runAction(MoveTo::create(t, Vec2(-car->getContentSize().width, car->getPositionY())));
        return car;
    }
};

TEST_P(RunGeometryTest, WhatMeetsTheCarAsTheStreetGoesBy)
{
    const MeetingCase& c = GetParam();
    startDriving();
    steerTo(c.playerLane);
    Sprite* other = send(c);
    ASSERT_NE(other, nullptr);

    auto met = [&] { return run()->getLives() != 3u || run()->getCoins() != 0u || loggedPrefix("GS: box"); };
    // Until it is well past the car (or gone after meeting it).
    const float past = car()->getPositionX() - car()->getContentSize().width;
    for (int frame = 0; frame < 450 && !met() && other->getPositionX() > past; ++frame)
        step(1);
    EXPECT_EQ(met(), c.meets);
    if (c.meets) {
        switch (c.kind) {
        case Kind::Traffic: EXPECT_EQ(run()->getLives(), 2u); break;
        case Kind::Customer: EXPECT_EQ(run()->getCoins(), 50u); break;
        case Kind::Box: EXPECT_TRUE(loggedPrefix("GS: box")); break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lanes, RunGeometryTest,
    ::testing::Values(MeetingCase{Kind::Traffic, 1, 1, true}, MeetingCase{Kind::Traffic, 2, 2, true},
                      MeetingCase{Kind::Traffic, 3, 3, true}, MeetingCase{Kind::Traffic, 4, 4, true},
                      MeetingCase{Kind::Traffic, 2, 1, false}, MeetingCase{Kind::Traffic, 1, 2, false},
                      MeetingCase{Kind::Traffic, 3, 2, false}, MeetingCase{Kind::Traffic, 2, 3, false},
                      MeetingCase{Kind::Traffic, 4, 3, false}, MeetingCase{Kind::Traffic, 3, 4, false},
                      MeetingCase{Kind::Customer, 1, 1, true}, MeetingCase{Kind::Customer, 1, 2, false},
                      MeetingCase{Kind::Customer, 6, 4, true}, MeetingCase{Kind::Customer, 6, 3, false},
                      MeetingCase{Kind::Box, 1, 1, true}, MeetingCase{Kind::Box, 3, 3, true},
                      MeetingCase{Kind::Box, 2, 3, false}, MeetingCase{Kind::Box, 4, 3, false}),
    caseName);
