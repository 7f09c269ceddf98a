#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/render/Animation.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Scene.h"

#include <cstdint>
#include <string>
#include <vector>

// The pools of street objects: traffic, roadside people, the surprise box, the
// coin bag and the crash clouds. Every node is made once by preLoader as a
// hidden child of the given parent with a disabled body; the spawn calls only
// re-arm the next node of a shuffled order. A picture missing from the sheets
// leaves an empty slot: the spawn that lands on it returns nullptr, so callers
// check what they get.
class ObjectCreator : public engine::Layer {
public:
    // A set-up factory, or nullptr when the layer cannot be initialised.
    static engine::RefPtr<ObjectCreator> createLayer();

    ObjectCreator();
    ~ObjectCreator() override;
    bool init() override;

    // Builds all pools as children of `parent`; once per scene, before the first spawn.
    void preLoader(engine::Node* parent);

    // One traffic car from the picture `name`: tag kind * 10, hidden, with its
    // (disabled) body, added to `parent`. `picture` and `copy` only name the
    // node in the caller's loop. nullptr when the picture is missing.
    engine::Sprite* PrepareCar(int32_t picture, int32_t copy, int32_t kind, const std::string& name,
                               engine::Node* parent);

    // The next traffic car, armed just beyond the right edge in a lane other
    // than the previous car's. `t` receives the seconds the caller gives its
    // move across the screen (meaningful once a speed was set).
    engine::Sprite* createTraffic(float& t);
    // The next roadside person on one of the pavements, armed and walking left.
    engine::Sprite* createCharacter();
    // The surprise box in a random lane, armed and moving left.
    engine::Sprite* createBox();
    // The coin bag; the caller places and animates it.
    engine::Sprite* createDollar();
    // One of the four crash clouds at random; the caller places and animates it.
    engine::Sprite* createCrashCloud();

    // A new width x height sprite of `colour` multiplied by the noise picture
    // (Conf::noisePicture). nullptr when the size is not positive.
    engine::RefPtr<engine::Sprite> spriteWithColor(const engine::Color4F& colour, float width, float height);

    // The scrolling speed in points per second that spawn times are based on.
    void setBackgroundSpeed(uint32_t speed) { m_nSpeed = speed; }

    // --- read access (the run, the tutorial and tests) ---------------------------
    const std::vector<engine::RefPtr<engine::Sprite>>& getCars() const { return m_cars; }
    const std::vector<engine::RefPtr<engine::Sprite>>& getClouds() const { return m_clouds; }
    const std::vector<engine::RefPtr<engine::Sprite>>& getPeople() const { return m_people; }
    const std::vector<engine::RefPtr<engine::Animation>>& getWalks() const { return m_walks; }
    engine::Sprite* getDollar() const { return m_pDollar.get(); }
    engine::Sprite* getBox() const { return m_pBox.get(); }
    const std::vector<int32_t>& getCarOrder() const { return m_carOrder; }
    const std::vector<int32_t>& getLaneOrder() const { return m_laneOrder; }
    const std::vector<int32_t>& getPeopleOrder() const { return m_peopleOrder; }
    uint32_t getCarIdx() const { return m_nCarIdx; }
    uint32_t getLaneIdx() const { return m_nLaneIdx; }
    uint32_t getPeopleIdx() const { return m_nPeopleIdx; }
    uint32_t getSpeed() const { return m_nSpeed; }
    int32_t getLastLane() const { return m_nLastLane; }

private:
    void arm(engine::Sprite* node, const engine::Vec2& position);

    // Pools; empty slots where a picture was missing.
    std::vector<engine::RefPtr<engine::Sprite>> m_cars;     // 36 traffic cars
    std::vector<engine::RefPtr<engine::Sprite>> m_clouds;   // 4 crash clouds
    std::vector<engine::RefPtr<engine::Sprite>> m_people;   // 8 people, two sets of four
    std::vector<engine::RefPtr<engine::Animation>> m_walks; // one walk per person
    engine::RefPtr<engine::Sprite> m_pDollar;
    engine::RefPtr<engine::Sprite> m_pBox;

    std::vector<int32_t> m_carOrder;    // 0..35 shuffled
    std::vector<int32_t> m_laneOrder;   // 1..4 three times, shuffled
    std::vector<int32_t> m_peopleOrder; // 0..3 three times, shuffled
    uint32_t m_nCarIdx = 0;
    uint32_t m_nLaneIdx = 0;
    uint32_t m_nPeopleIdx = 0;
    uint32_t m_nSpeed = 0;   // points per second, 0 until set
    int32_t m_nLastLane = 0; // lane of the previous traffic car
    engine::Size m_visibleSize;
};
