#include "game/shop/ShopScene.h"

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/ui/MenuItem.h"
#include "game/bridge/EasyTracker.h"
#include "game/shop/ShopFrame.h"
#include "game/shop/ShopView.h"
#include "game/shop/WorldSheets.h"
#include "game/state/Conf.h"

#include <string>

using namespace engine;

RefPtr<Scene> ShopScene::createScene(int page)
{
    auto scene = Scene::create();
    auto layer = create();
    if (!layer)
        return scene;
    if (page < 0 || page >= kPageCount) {
        log(LogLevel::Warn, "SS: no page %d, showing page 0", page);
        page = 0;
    }
    scene->addChild(layer);
    layer->m_nPage = page;
    layer->ShowPage();
    return scene;
}

RefPtr<ShopScene> ShopScene::create() { return createNode<ShopScene>(); }

ShopScene::~ShopScene() { log("~ShopScene"); }

bool ShopScene::init()
{
    // 1. The base layer.
    log("Shop: Main");
    if (!Layer::init()) {
        log("Shop: super init failed");
        return false;
    }
    // Every world's picture is shown (already decoded when the main screen came first).
    worldsheets::prefetchAll();

    // 2. Touches for "Exit"; keys only log.
    EventDispatcher& dispatcher = Director::getInstance().getEventDispatcher();
    auto touch = EventListenerTouchAllAtOnce::create();
    touch->onTouchesBegan = [this](const TouchList& touches) { onTouchesBegan(touches); };
    dispatcher.addEventListenerWithSceneGraphPriority(touch.get(), this);
    auto keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [](KeyCode) { log("SS key released"); };
    dispatcher.addEventListenerWithFixedPriority(keys.get(), 1, this);

    // 3 to 7. Sky, city, veil and bottom bar.
    m_visibleSize = Director::getInstance().getVisibleSize();
    shopframe::addBackdrop(this, "SS: city");

    // 8. "Exit".
    m_pExitLabel = shopframe::addExitLabel(this);

    // 9. The page buttons along the right of the bar.
    Conf* conf = Conf::getInstance();
    const float h = static_cast<float>(conf->hud);
    const std::string pictures[kPageCount] = {conf->shopCarButton, conf->shopUpgradeButton, conf->shopWorldButton,
                                              conf->shopBagButton};
    auto menu = Menu::create();
    for (int k = 0; k < kPageCount; ++k) {
        auto normal = shopframe::picture(pictures[k]);
        auto selected = shopframe::picture(pictures[k]);
        if (!normal || !selected)
            continue;
        auto item =
            MenuItemSprite::create(normal, selected, [this, k](MenuItem* sender) { menuPageCallback(sender, k); });
        if (!item)
            continue;
        item->setPosition(m_visibleSize.width - (5 - k) * h, item->getContentSize().height / 2);
        menu->addChild(item);
    }
    menu->setPosition(Vec2::ZERO);
    addChild(menu);
    m_pPageButtons = menu.get();
    return true;
}

void ShopScene::ShowPage()
{
    // 1. The screen view of the page.
    EasyTracker::sendView("ShopScene" + std::to_string(m_nPage));

    // 2. A new view in place of the old one.
    if (m_pView) {
        m_pView->removeFromParent(true);
        m_pView = nullptr;
    }
    auto view = ShopView::createLayer();
    if (!view)
        return;
    addChild(view);
    m_pView = view.get();

    // 3. Its page.
    m_pView->showPage(m_nPage);
    addFocus();
}

// The first row's buy first; the popup's answers while it shows; the page
// buttons and "Exit" along the bottom.
void ShopScene::addFocus()
{
    if (!m_pFocus) {
        auto focus = Focus::create();
        m_pFocus = focus.get();
        addChild(focus, 100);
    }
    m_pFocus->removeAllItems();
    ShopView* view = m_pView;
    m_pFocus->addItem(view->getYes(), [view] { view->buy(true); });
    m_pFocus->addItem(view->getNo(), [view] { view->buy(false); });
    m_pFocus->addList(view->getTable());
    m_pFocus->addMenu(m_pPageButtons);
    m_pFocus->addItem(m_pExitLabel, [this] { menuExitCallback(this); });
    m_pFocus->setFocusOnRow(view->getTable(), 0);
}

void ShopScene::menuPageCallback(Node*, int page)
{
    log("SS: page %d", page);
    m_nPage = page;
    ShowPage();
}

void ShopScene::menuExitCallback(Node*)
{
    EasyTracker::sendEvent("ShopScene", "button_press", "pause_exit_button", 0);
    Director& director = Director::getInstance();
    if (director.getRunningScene() == getScene())
        director.popScene();
}

void ShopScene::onTouchesBegan(const TouchList& touches)
{
    for (Touch* touch : touches) {
        if (shopframe::hits(m_pExitLabel, touch->getLocation())) {
            menuExitCallback(this);
            return; // the other touches of the event go nowhere
        }
    }
}
