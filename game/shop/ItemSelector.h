#pragma once

#include "engine/input/EventListener.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Menu.h"
#include "game/state/ShopItem.h"

#include <string>
#include <vector>

// Picks the player car (page 0) or the world (page 1) of the next run. An
// owned row is chosen with one tap; a locked one offers the shop page that
// sells it.
class ItemSelector : public engine::Layer {
public:
    // A new scene showing `page`. The main screen pushes it with a 0.1 s fade.
    static engine::RefPtr<engine::Scene> createScene(int page);
    static engine::RefPtr<ItemSelector> create();
    ~ItemSelector() override;
    bool init() override;

    void ShowPage();
    void setPlayer();
    void setWorld();
    void setTraffic();
    std::vector<engine::RefPtr<engine::MenuItem>> setItem(const std::vector<ShopItem>& list);
    void setPositions(const std::vector<engine::RefPtr<engine::MenuItem>>& items);
    void menuSelectCallback(engine::Node* sender, int id);
    std::string getName(int id) const;
    void showPopUp(int id);
    void goToShop(bool go);
    void menuExitCallback(engine::Node* sender);
    void exitSelector();

    // --- read access (tests) -----------------------------------------------------
    int getPage() const { return m_nPage; }
    engine::Menu* getRowMenu() const { return m_pRowMenu; }
    engine::Label* getExitLabel() const { return m_pExitLabel; }
    engine::Label* getPopupLabel() const { return m_pPopupLabel; }
    engine::Sprite* getYes() const { return m_pYes; }
    engine::Sprite* getNo() const { return m_pNo; }
    engine::DrawNode* getVeil() const { return m_pVeil; }

    engine::Focus* getFocus() const { return m_pFocus; }

private:
    void addFocus(engine::MenuItem* first);
    void onTouchesBegan(const engine::TouchList& touches);
    void setPopupVisible(bool visible);
    bool isPopupShown() const;

    engine::Size m_visibleSize;
    int m_nPage = 0;
    engine::Label* m_pExitLabel = nullptr;
    engine::Sprite* m_pYes = nullptr;
    engine::Sprite* m_pNo = nullptr;
    engine::DrawNode* m_pVeil = nullptr;
    engine::Label* m_pPopupLabel = nullptr;
    engine::Menu* m_pRowMenu = nullptr; // the page's rows; owned by the layer
    engine::Focus* m_pFocus = nullptr;  // keys and gamepads
    engine::Node* m_pFocusBeforePopup = nullptr;
};
