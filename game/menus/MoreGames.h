#pragma once

#include "engine/input/KeyCode.h"
#include "engine/scene/Scene.h"

// A one-picture page advertising one of the maker's other games: a tap opens
// its store page, a sideways swipe goes back to the main screen. Enter (or
// Space) is the tap, Left and Right the swipes.
class MoreGames : public engine::Layer {
public:
    static engine::RefPtr<engine::Scene> createScene(int32_t page);
    static engine::RefPtr<MoreGames> create();
    ~MoreGames() override;
    bool init() override;
    void update(float dt) override;

    void loadBG();
    void swipeSceneLeft();
    void swipeSceneRight();

    int32_t getPage() const { return m_nPage; }

private:
    void openStorePage() const;
    void onKeyReleased(engine::KeyCode key);
    bool m_bTouching = false;
    engine::Vec2 m_touchStart;
    engine::Vec2 m_touchNow;
    engine::Size m_visibleSize;
    int32_t m_nPage = 0;
};
