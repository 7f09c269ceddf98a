#pragma once

#include "engine/input/EventListener.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Focus.h"
#include "game/shop/RewardItem.h"

#include <string>
#include <vector>

// The 28-day reward board. The first visit of a day grants that day's reward
// at once; consecutive days move along the board, a missed day starts it
// again at day 1.
class DailyGoodieScene : public engine::Layer {
public:
    static constexpr int kBoardDays = 28;

    // A new scene with the board. The main screen pushes it with a 0.1 s fade.
    static engine::RefPtr<engine::Scene> createScene();
    static engine::RefPtr<DailyGoodieScene> create();
    ~DailyGoodieScene() override;
    bool init() override;

    void initRewards();
    // Whether the streak goes on: the last reward was taken yesterday.
    bool checkYesterdayTaken();
    // Draws the next day's box, as collected or still to come.
    void DrawRectangle(bool collected);
    // Scales the board about its centre where it would run off the screen.
    void fitBoard();
    // Grants today's reward and says so.
    void showPopUp();
    // Grants the reward of row Conf::goodieNr; returns its text.
    std::string GetGoodie();
    void dismissPopUp();
    void menuExitCallback(engine::Node* sender);
    void exitSelector();

    // --- read access (tests) -----------------------------------------------------
    const std::vector<RewardItem>& getRewards() const { return m_rewards; }
    int getBoxCount() const { return m_nBoxCount; }
    // The day boxes in day order; each holds its background picture first.
    const std::vector<engine::Node*>& getBoxes() const { return m_boxes; }
    int getCollectedBoxCount() const { return m_nCollectedBoxes; }
    engine::Label* getExitLabel() const { return m_pExitLabel; }
    engine::Label* getPopupLabel() const { return m_pPopupLabel; }
    engine::Sprite* getYes() const { return m_pYes; }
    engine::Sprite* getNo() const { return m_pNo; }
    engine::DrawNode* getVeil() const { return m_pVeil; }

    engine::Focus* getFocus() const { return m_pFocus; }

private:
    void onTouchesBegan(const engine::TouchList& touches);

    engine::Size m_visibleSize;
    std::vector<RewardItem> m_rewards;
    int m_nBoxCount = 0;
    int m_nCollectedBoxes = 0;
    std::vector<engine::Node*> m_boxes; // children of the layer
    engine::Label* m_pExitLabel = nullptr;
    engine::Focus* m_pFocus = nullptr; // keys and gamepads: the popup's OK, then "Exit"
    engine::Sprite* m_pYes = nullptr;
    engine::Sprite* m_pNo = nullptr; // made but never shown
    engine::DrawNode* m_pVeil = nullptr;
    engine::Label* m_pPopupLabel = nullptr;
};
