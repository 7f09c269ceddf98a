#pragma once

#include "engine/input/EventListener.h"
#include "engine/render/Label.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Menu.h"

class ShopView;

// The shop's frame: background, veil, the bottom bar with "Exit" and the four
// page buttons, and the page being shown (a ShopView).
class ShopScene : public engine::Layer {
public:
    static constexpr int kPageCount = 4;

    // A new scene showing the shop on `page` (0 cars, 1 upgrades, 2 worlds,
    // 3 free coins). Callers push it with a 0.1 s fade.
    static engine::RefPtr<engine::Scene> createScene(int page);
    static engine::RefPtr<ShopScene> create();
    ~ShopScene() override;
    bool init() override;

    // Shows m_nPage in a new view.
    void ShowPage();
    void menuPageCallback(engine::Node* sender, int page);
    void menuExitCallback(engine::Node* sender);

    // --- read access (tests) -----------------------------------------------------
    int getPage() const { return m_nPage; }
    ShopView* getView() const { return m_pView; }
    engine::Label* getExitLabel() const { return m_pExitLabel; }
    engine::Menu* getPageButtons() const { return m_pPageButtons; }
    engine::Focus* getFocus() const { return m_pFocus; }

private:
    void onTouchesBegan(const engine::TouchList& touches);
    void addFocus();

    engine::Size m_visibleSize;
    int m_nPage = 0;
    ShopView* m_pView = nullptr;
    engine::Label* m_pExitLabel = nullptr;
    engine::Menu* m_pPageButtons = nullptr;
    engine::Focus* m_pFocus = nullptr; // keys and gamepads
};
