#pragma once

#include "engine/input/EventListener.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/ui/TableView.h"
#include "game/state/ShopItem.h"

#include <functional>
#include <vector>

// One page of the shop: title, coin balance, the scrolling list of catalog
// rows and the confirmation popup. Buys through buy().
class ShopView : public engine::Layer, public engine::TableViewDataSource, public engine::TableViewDelegate {
public:
    static engine::RefPtr<ShopView> createLayer();
    ~ShopView() override;
    bool init() override;

    void showPage(int page);
    // One prepared row node per catalog row, in list order, tagged with the row's id.
    std::vector<engine::RefPtr<engine::Node>> preLoader(const std::vector<ShopItem>& list);
    void showPopUp(int tag);
    void buy(bool confirm);
    // Buys the selected row of `list` (its price then rises by `priceStep`);
    // `select` makes it the chosen car or world in the same store batch.
    bool checkTransaction(std::vector<ShopItem>& list, uint32_t priceStep = 0,
                          const std::function<void()>& select = {});
    void freeCoins(std::vector<ShopItem>& list);
    // Rebuilds the shop on the same page.
    void reset();
    void openURL(const char* url);

    // --- table view ------------------------------------------------------------------
    engine::Size cellSizeForTable(engine::TableView* table) override;
    engine::RefPtr<engine::TableViewCell> tableCellAtIndex(engine::TableView* table, ssize_t idx) override;
    ssize_t numberOfCellsInTableView(engine::TableView* table) override;
    void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) override;
    void scrollViewDidScroll(engine::TableView*) override {}
    void scrollViewDidZoom(engine::TableView*) override {}

    // --- read access (tests) ---------------------------------------------------------
    int getPage() const { return m_nPage; }
    int getSelectedTag() const { return m_nSelectedTag; }
    bool isTapsEnabled() const { return m_bTapsEnabled; }
    bool isBuyOffered() const { return m_bBuyOffered; }
    const std::vector<engine::RefPtr<engine::Node>>& getItemNodes() const { return m_pItemNodes; }
    engine::Label* getCoinsLabel() const { return m_pCoinsLabel; }
    engine::Label* getTitleLabel() const { return m_pTitleLabel; }
    engine::Label* getPopupLabel() const { return m_pPopupLabel; }
    engine::Sprite* getYes() const { return m_pYes; }
    engine::Sprite* getNo() const { return m_pNo; }
    engine::DrawNode* getVeil() const { return m_pVeil; }
    engine::TableView* getTable() const { return m_pTable; }

private:
    // The catalog list of a page (the free-coin list for anything past 2).
    static std::vector<ShopItem>& listForPage(int page);
    void onTouchesEnded(const engine::TouchList& touches);
    void setPopupVisible(bool visible);
    std::string coinsText() const;

    engine::Size m_visibleSize;
    int m_nPage = 0;
    int m_nSelectedTag = 0;
    std::vector<engine::RefPtr<engine::Node>> m_pItemNodes; // kept alive while the view lives
    int m_nNextItem = 0;                                    // cells made since the page was shown
    engine::Label* m_pCoinsLabel = nullptr;
    engine::Label* m_pTitleLabel = nullptr;
    engine::Label* m_pPopupLabel = nullptr;
    engine::Sprite* m_pYes = nullptr;
    engine::Sprite* m_pNo = nullptr;
    engine::DrawNode* m_pVeil = nullptr;
    engine::TableView* m_pTable = nullptr;
    bool m_bTapsEnabled = true;
    bool m_bBuyOffered = false;
};
