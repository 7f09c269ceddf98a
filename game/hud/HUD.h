#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteBatchNode.h"
#include "engine/scene/Scene.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The display over the street in a run and in the tutorial: coins, distance,
// hearts, the touch arrows, a flashing message line and, at the end of a run,
// the result panel with the in-run shop's price tags. It only draws; its owner
// calls it. Any node whose picture or font is missing is simply absent.
class HUD : public engine::Layer {
public:
    // A set-up HUD: black, 800 x 40, anchored at (0, 0).
    static engine::RefPtr<HUD> createLayer();

    HUD() = default;
    ~HUD() override;
    bool init() override;

    // The two arrows and the bottom strip; called once by the set-up.
    void initTouchControl();
    // Renders every character the run's changing texts can show (`messages`
    // for the message line besides counts), so that a new count or message in
    // the middle of a run renders and allocates nothing. The texts stay as they were.
    void warmUpTexts(const std::string& messages);
    // Flashes one message in the centre; a new one cuts the previous one short.
    void updateIntel(const std::string& text);
    void setMoney(const std::string& text);
    void setMeter(const std::string& text);
    // Shows exactly n hearts alive (0 <= n <= the lives bought); lost ones dim
    // from the right.
    void setLife(int32_t n);
    // The result panel's total coins and the three price tags.
    void updateShop();
    // The names of the three in-run shop items under their price tags.
    void shopInfo();
    // The result panel's texts; hides the top row and the arrows.
    void GameOver(const std::string& title, const std::string& firstText, const std::string& secondText);

    // --- read access (owners and tests) ------------------------------------------
    engine::Label* getMoneyLabel() const { return m_pMoneyLabel; }
    engine::Label* getIntelLabel() const { return m_pIntelLabel; }
    engine::Label* getMeterLabel() const { return m_pMeterLabel; }
    const std::vector<engine::RefPtr<engine::Sprite>>& getHearts() const { return m_pHearts; }
    engine::Sprite* getMoneyBag() const { return m_pMoneyBag; }
    engine::Label* getTotalLabel() const { return m_pTotalLabel; }
    engine::SpriteBatchNode* getBatchNode() const { return m_pBatchNode; }
    engine::Sprite* getLeftArrow() const { return m_pLeftArrow; }
    engine::Sprite* getRightArrow() const { return m_pRightArrow; }
    engine::Label* getPriceLabel(int k) const { return m_pPriceLabels.at(k); }
    int32_t getLives() const { return m_nLives; }

private:
    // Adds a sprite under the batch node when there is one, else to the layer.
    void addSprite(engine::Sprite* sprite, int z);

    engine::Label* m_pMoneyLabel = nullptr;
    engine::Label* m_pIntelLabel = nullptr;
    engine::Label* m_pMeterLabel = nullptr;
    std::vector<engine::RefPtr<engine::Sprite>> m_pHearts; // leftmost first; empty slots for a missing picture
    engine::Sprite* m_pMoneyBag = nullptr;
    engine::Label* m_pTotalLabel = nullptr;
    engine::SpriteBatchNode* m_pBatchNode = nullptr;
    engine::Sprite* m_pLeftArrow = nullptr;
    engine::Sprite* m_pRightArrow = nullptr;
    engine::Size m_visibleSize;
    int32_t m_nLives = 0;
    std::array<engine::Label*, 3> m_pPriceLabels{};
};
