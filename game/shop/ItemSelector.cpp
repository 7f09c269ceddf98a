/*
 * Lets the player switch to another car or world, or sends them to the shop for one that is still
 * locked. createScene stores the page number and calls ShowPage, which turns a list in Conf into
 * menu items, places them and sets up the focus. A tap on a row ends in menuSelectCallback: an
 * owned row is written to Conf and the scene is popped, a locked one opens the popup. Its yes
 * answer replaces the scene with the shop, its no answer returns to the rows. The index of a row
 * in the Conf list is its id along this whole path.
 */
#include "game/shop/ItemSelector.h"

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/ui/Focus.h"
#include "engine/ui/MenuItem.h"
#include "game/bridge/EasyTracker.h"
#include "game/shop/ShopFrame.h"
#include "game/shop/ShopScene.h"
#include "game/shop/WorldSheets.h"
#include "game/state/Conf.h"

using namespace engine;

namespace {
// setPositions repeats 1.25 and 0.75 as plain numbers when it spaces the places, so a new scale
// here needs the same change there to keep the gaps in proportion.
constexpr float kRaisedScale = 1.25f;
constexpr float kRowScale = 0.75f;
} // namespace

RefPtr<Scene> ItemSelector::createScene(int page)
{
    auto scene = Scene::create();
    auto layer = create();
    // A layer that could not be made still yields a scene, only an empty one.
    if (!layer)
        return scene;
    log("IS create %i", page);
    scene->addChild(layer);
    // The page has to be stored before ShowPage, which picks the list by it; setPositions, getName
    // and the tap handlers read it later as well. init has already run by then and must not depend
    // on it.
    layer->m_nPage = page;
    layer->ShowPage();
    return scene;
}

RefPtr<ItemSelector> ItemSelector::create() { return createNode<ItemSelector>(); }

ItemSelector::~ItemSelector() { log("~ItemSelector"); }

bool ItemSelector::init()
{
    // 1. The base layer.
    log("Shop: Main");
    if (!Layer::init()) {
        log("Shop: super init failed");
        return false;
    }
    // Every world's picture is shown (already decoded when the main screen came first).
    worldsheets::prefetchAll();

    // 2. Touches for "Exit" and the popup; keys only log.
    EventDispatcher& dispatcher = Director::getInstance().getEventDispatcher();
    auto touch = EventListenerTouchAllAtOnce::create();
    touch->onTouchesBegan = [this](const TouchList& touches) { onTouchesBegan(touches); };
    dispatcher.addEventListenerWithSceneGraphPriority(touch.get(), this);
    auto keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [](KeyCode) { log("MS key released"); };
    dispatcher.addEventListenerWithFixedPriority(keys.get(), 1, this);
    m_visibleSize = Director::getInstance().getVisibleSize();

    // 3. The frame.
    shopframe::addBackdrop(this, "MS: city");

    // 4 to 7. Popup veil and text, "Exit", yes and no.
    m_pVeil = shopframe::addPopupVeil(this, 2);
    // Text and buttons can be nullptr, so setPopupVisible and shopframe::hits test for that before
    // they use them.
    m_pPopupLabel = shopframe::addPopupLabel(this);
    m_pExitLabel = shopframe::addExitLabel(this);
    m_pYes = shopframe::addYesButton(this);
    m_pNo = shopframe::addNoButton(this);
    return true;
}

void ItemSelector::ShowPage()
{
    EasyTracker::sendView("ItemSelector" + std::to_string(m_nPage));
    // A number other than 0, 1 or 2 only leaves a warning; the screen then still gets its focus
    // below and can be left.
    switch (m_nPage) {
    case 0: setPlayer(); break;
    case 1: setWorld(); break;
    case 2: setTraffic(); break;
    default: log(LogLevel::Warn, "IS no page %d", m_nPage); break;
    }
    if (!m_pFocus)
        addFocus(nullptr); // no rows: "Exit" alone
}

// setItem returns one entry for each list row in list order, which setPositions needs to recognise
// the current choice by its index.
void ItemSelector::setPlayer() { setPositions(setItem(Conf::getInstance()->cars)); }

void ItemSelector::setWorld() { setPositions(setItem(Conf::getInstance()->worlds)); }

// The traffic set has no rows to choose from.
void ItemSelector::setTraffic() {}

std::vector<RefPtr<MenuItem>> ItemSelector::setItem(const std::vector<ShopItem>& list)
{
    Conf* conf = Conf::getInstance();
    std::vector<RefPtr<MenuItem>> items;
    items.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const ShopItem& row = list[i];
        // The callback captures this index by value, so each item goes on reporting its own row
        // after the loop has ended.
        const int id = static_cast<int>(i);

        // 1. The row's picture, tappable. A missing picture leaves an empty
        // item, so the places still match the rows.
        RefPtr<Sprite> normal = shopframe::picture(row.shopPicture);
        // The item takes one sprite for each of its two states, hence the same frame is made
        // twice.
        RefPtr<Sprite> selected = shopframe::picture(row.shopPicture);
        if (!normal)
            normal = Sprite::create();
        if (!selected)
            selected = Sprite::create();
        auto item =
            MenuItemSprite::create(normal, selected, [this, id](MenuItem* sender) { menuSelectCallback(sender, id); });

        // 2. A dollar bag on a row not owned yet.
        if (item && row.count < row.maxCount) {
            // The bag sits near the lower right corner: on a picture of 200 by 100 it is centred
            // at (160, 20). As a child of the item it follows the scale that setPositions applies
            // later.
            if (auto bag = shopframe::picture(conf->dollarBag)) {
                const Size s = item->getContentSize();
                bag->setPosition(0.8f * s.width, 0.2f * s.height);
                item->addChild(bag);
            }
        }
        items.push_back(item);
    }
    return items;
}

void ItemSelector::setPositions(const std::vector<RefPtr<MenuItem>>& items)
{
    Conf* conf = Conf::getInstance();
    const float h = static_cast<float>(conf->hud);
    const float W = m_visibleSize.width, H = m_visibleSize.height;

    // 1. One raised place and three row places.
    const Vec2 raised(W / 2, H / 3 + 1.5f * h * 1.25f);
    // With a HUD unit of 100 on a 960 by 540 screen the raised place is (480, 367.5) and the row
    // places are at x 367.5, 480 and 592.5, all at y 180.
    const Vec2 places[3] = {
        Vec2(W / 2 - 1.5f * h * 0.75f, H / 3),
        Vec2(W / 2, H / 3),
        Vec2(W / 2 + 1.5f * h * 0.75f, H / 3),
    };

    // 2. The row that is chosen now.
    int selected = -1;
    if (m_nPage == 0)
        selected = conf->playerCar;
    else if (m_nPage == 1)
        selected = conf->world;
    else if (m_nPage == 2)
        selected = conf->carSet;

    // 3. The chosen row goes up, the others take the row places in order.
    auto menu = Menu::create();
    MenuItem* chosen = nullptr;
    size_t next = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        MenuItem* item = items[i].get();
        // An empty entry is passed over without closing the gap, so i still equals the row id.
        if (!item)
            continue;
        if (static_cast<int>(i) == selected) {
            chosen = item;
            item->setPosition(raised);
            item->setScale(kRaisedScale);
        } else if (next < 3) {
            // The place index moves on only for rows that are not chosen. With row 1 chosen out of
            // four, rows 0, 2 and 3 take places 0, 1 and 2.
            item->setPosition(places[next++]);
            item->setScale(kRowScale);
        } else {
            // Three places and the raised one hold four rows. A further row is not added to the
            // menu and so cannot be picked here.
            log(LogLevel::Warn, "IS no place for row %d", static_cast<int>(i));
            continue;
        }
        menu->addChild(item);
    }

    // 4. The menu at the origin.
    menu->setPosition(Vec2::ZERO);
    addChild(menu);
    // addFocus reads this pointer, so it is set first. chosen stays nullptr when the current
    // choice matches no row.
    m_pRowMenu = menu.get();
    addFocus(chosen);
}

// The chosen row first; the popup's answers while it shows; "Exit".
void ItemSelector::addFocus(MenuItem* first)
{
    auto focus = Focus::create();
    m_pFocus = focus.get();
    // The focus entries call the same handlers as the touches, so both kinds of input have the
    // same effect.
    focus->addItem(m_pYes, [this] { goToShop(true); });
    focus->addItem(m_pNo, [this] { goToShop(false); });
    focus->addMenu(m_pRowMenu);
    focus->addItem(m_pExitLabel, [this] { menuExitCallback(this); });
    focus->setFocus(first);
    addChild(focus, 10);
}

void ItemSelector::menuSelectCallback(Node*, int id)
{
    Conf* conf = Conf::getInstance();
    log("IS page,id %i,%i", m_nPage, id);
    if (m_nPage == 0) {
        if (conf->checkPlayerCar(id)) {
            // setPlayer is called without the id, so the field is assigned before it. exitSelector
            // comes last because the scene is given up there.
            conf->playerCar = id;
            conf->setPlayer();
            exitSelector();
        } else {
            showPopUp(id);
        }
    } else if (m_nPage == 1) {
        if (conf->checkWorld(id)) {
            conf->world = id;
            conf->setWorld();
            exitSelector();
        } else {
            showPopUp(id);
        }
    }
}

std::string ItemSelector::getName(int id) const
{
    Conf* conf = Conf::getInstance();
    const std::vector<ShopItem>* list = m_nPage == 0 ? &conf->cars : m_nPage == 1 ? &conf->worlds : nullptr;
    // A page without a list, or an id outside it, gives the text "0" instead of reading past the
    // end.
    if (!list || id < 0 || id >= static_cast<int>(list->size()))
        return "0";
    return (*list)[static_cast<size_t>(id)].name;
}

void ItemSelector::setPopupVisible(bool visible)
{
    // The casts give the four different pointer types one common type, which the braced list
    // needs.
    for (Node* part : {static_cast<Node*>(m_pYes), static_cast<Node*>(m_pNo), static_cast<Node*>(m_pVeil),
                       static_cast<Node*>(m_pPopupLabel)})
        if (part)
            part->setVisible(visible);
}

// The veil stands for the whole popup, since setPopupVisible switches all parts together and the
// veil needs neither a picture nor a font to exist.
bool ItemSelector::isPopupShown() const { return m_pVeil && m_pVeil->isVisible(); }

void ItemSelector::showPopUp(int id)
{
    setPopupVisible(true);
    if (m_pFocus) {
        // The focused node is read before the focus moves to yes; goToShop(false) puts it back.
        m_pFocusBeforePopup = m_pFocus->getFocusedNode();
        m_pFocus->setFocus(m_pYes);
    }
    if (m_pPopupLabel)
        m_pPopupLabel->setString("You need to unlock the\n" + getName(id) + "\nin the store\n");
}

void ItemSelector::goToShop(bool go)
{
    if (!go) {
        setPopupVisible(false);
        if (m_pFocus)
            m_pFocus->setFocus(m_pFocusBeforePopup);
        return;
    }
    // Sent before the running-scene test, so it counts the press and not the change of scene.
    EasyTracker::sendEvent("ItemSeclector", "button_press", "shop_enter", 0);
    // The world page leads to the shop's world page; the shop's Exit then
    // returns to the scene below the selector.
    const int shopPage = m_nPage == 0 ? 0 : m_nPage + 1;
    Director& director = Director::getInstance();
    if (director.getRunningScene() == getScene())
        director.replaceScene(ShopScene::createScene(shopPage), TransitionType::Fade, 0.1f);
}

void ItemSelector::menuExitCallback(Node*)
{
    // Only a press on "Exit" sends this event; picking an owned row calls exitSelector directly.
    EasyTracker::sendEvent("ItemSelector", "button_press", "ItemSelector_exit_button", 0);
    exitSelector();
}

void ItemSelector::exitSelector()
{
    Director& director = Director::getInstance();
    // Once another scene is running, a second call does nothing; without the test it could pop
    // that scene too.
    if (director.getRunningScene() == getScene())
        director.popScene();
}

void ItemSelector::onTouchesBegan(const TouchList& touches)
{
    // The popup's hidden buttons answer only while it is shown.
    const bool popup = isPopupShown();
    for (Touch* touch : touches) {
        const Vec2 p = touch->getLocation();
        // "Exit" is tested first and works with the popup open as well. The first hit ends the
        // loop, so one event triggers at most one action.
        if (shopframe::hits(m_pExitLabel, p)) {
            menuExitCallback(this);
            return;
        }
        if (popup && shopframe::hits(m_pYes, p)) {
            goToShop(true);
            return;
        }
        if (popup && shopframe::hits(m_pNo, p)) {
            goToShop(false);
            return;
        }
    }
}
