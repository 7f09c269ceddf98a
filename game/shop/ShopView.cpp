/*
 * Shows one shop page as a scrolling list and carries a purchase from the tap to the stored
 * result. showPage builds a node for each row of the page's Conf list, and the table fetches them
 * through the cell callbacks. A tapped cell passes its tag to showPopUp, which decides whether the
 * row can be bought; buy then pays through Conf, and reset replaces the whole scene so that the
 * list is built afresh. Page and selected tag identify the row between these steps, m_bBuyOffered
 * lets buy spend coins, and m_bTapsEnabled blocks the list while an answer is awaited.
 */
#include "game/shop/ShopView.h"

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/store/SettingsStore.h"
#include "game/bridge/EasyTracker.h"
#include "game/bridge/WebAddresses.h"
#include "game/shop/ShopFrame.h"
#include "game/shop/ShopScene.h"
#include "game/state/Conf.h"

#include <string>

using namespace engine;

namespace {

struct PageInfo {
    const char* title;
    const char* eventLabel;
};

// Indexed by page number, so the order must match the cases of listForPage.
const PageInfo kPages[ShopScene::kPageCount] = {
    {"Player Cars", "car"},
    {"Car upgrades", "car upgrade"},
    {"Worlds", "world"},
    {"Get Free Coins", "freeCoins"},
};

constexpr int kFreeCoinPage = 3;
constexpr int kUpgradePage = 1;
// The one row of the upgrade page that buy hands on with a price step of 0; the other rows there
// get kUpgradePriceStep.
constexpr int kMotorOilRow = 3;
constexpr uint32_t kUpgradePriceStep = 1500;

// A page outside the table gets the first entry, so the lookup stays within the array.
const PageInfo& pageInfo(int page) { return kPages[page >= 0 && page < ShopScene::kPageCount ? page : 0]; }

// Coins that a player can spend; a damaged negative balance buys nothing.
} // namespace

RefPtr<ShopView> ShopView::createLayer() { return createNode<ShopView>(); }

ShopView::~ShopView() { log("~ShopView"); }

bool ShopView::init()
{
    // 1. The base layer.
    log("Shopview: Main");
    if (!Layer::init()) {
        log("Shopview: super init failed");
        return false;
    }

    // 2. Browsing, nothing offered.
    m_bTapsEnabled = true;
    // While this is false, buy(true) spends nothing and only closes the popup.
    m_bBuyOffered = false;
    m_nPage = 0;
    m_nSelectedTag = 0;
    m_visibleSize = Director::getInstance().getVisibleSize();

    // 3 to 5. The popup: yes, no, veil and text, all hidden.
    m_pYes = shopframe::addYesButton(this);
    m_pNo = shopframe::addNoButton(this);
    m_pVeil = shopframe::addPopupVeil(this, 2);
    m_pPopupLabel = shopframe::addPopupLabel(this);

    // 6. The popup's answers come from ending touches.
    auto touch = EventListenerTouchAllAtOnce::create();
    touch->onTouchesEnded = [this](const TouchList& touches) { onTouchesEnded(touches); };
    Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(touch.get(), this);
    return true;
}

// Returns Conf's own list and not a copy, so callers work on the live rows. Page 3 is served by
// the default case.
std::vector<ShopItem>& ShopView::listForPage(int page)
{
    Conf* conf = Conf::getInstance();
    switch (page) {
    case 0: return conf->cars;
    case 1: return conf->shopItems;
    case 2: return conf->worlds;
    default: return conf->freeCoins;
    }
}

// The two leading line breaks put the amount on the third line of the label.
std::string ShopView::coinsText() const { return "\n\nTotal Coins $" + std::to_string(Conf::getInstance()->cash); }

void ShopView::showPage(int page)
{
    Conf* conf = Conf::getInstance();
    const float h = static_cast<float>(conf->hud);
    const float W = m_visibleSize.width, H = m_visibleSize.height;

    // 1. The page.
    log("Shopview: showpage");
    // Taps, popup and purchase all look up their list by this number later.
    m_nPage = page;

    // 2. The coin balance at the top right.
    if (auto coins = Label::createWithTTF(coinsText(), conf->titleFont, static_cast<float>(conf->hud / 4), Size::ZERO,
                                          TextHAlignment::LEFT)) {
        coins->setAnchorPoint(Vec2::ZERO);
        // Aligns the right end of the text with 90% of the width: on a screen 960 wide, a text 200
        // wide starts at 664 and ends at 864. buy changes the text later without moving the label.
        coins->setPosition(0.9f * W - coins->getContentSize().width, 0.8f * H);
        coins->setVisible(true);
        addChild(coins, conf->zOrder + 1);
        m_pCoinsLabel = coins.get();
    }

    // 3. The rows of the page's list.
    log("Shopview: showpage switch");
    // Must be filled before reloadData below, because the cell callbacks take both the count and
    // the nodes from it. The vector also keeps alive the rows that no cell is showing.
    m_pItemNodes = preLoader(listForPage(page));

    // 4. The title.
    const std::string title = std::string("Shop: ") + pageInfo(page).title;
    if (auto label = Label::createWithTTF(title, conf->titleFont, static_cast<float>(conf->hud / 2), Size::ZERO,
                                          TextHAlignment::LEFT)) {
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(W / 15, H - 2 * label->getContentSize().height);
        addChild(label, conf->zOrder + 1);
        m_pTitleLabel = label.get();
    }

    // 5, 6. The list, top row first.
    m_nNextItem = 0;
    // On a 960 by 540 screen the list measures 576 by 378. It starts one HUD unit up, just above
    // the bottom bar.
    auto table = TableView::create(this, Size(0.6f * W, 0.7f * H));
    table->setDirection(TableView::Direction::VERTICAL);
    table->setPosition(W / 15, h);
    table->setDelegate(this);
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    addChild(table);
    m_pTable = table.get();
    // Comes after the delegate and fill order are set, so the cells are laid out with them.
    m_pTable->reloadData();
}

std::vector<RefPtr<Node>> ShopView::preLoader(const std::vector<ShopItem>& list)
{
    Conf* conf = Conf::getInstance();
    const int hud = conf->hud;
    const float h = static_cast<float>(hud);
    // The division is done in whole numbers: a HUD unit of 110 gives a font size of 27, not 27.5.
    const float fontSize = static_cast<float>(hud / 4);

    std::vector<RefPtr<Node>> nodes;
    nodes.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const ShopItem& row = list[i];
        // One test decides both the dollar bag and the price text, so a sold-out row shows neither
        // bag nor price.
        const bool available = row.count < row.maxCount;
        auto node = Node::create();

        // 1, 2. The row's picture, with a dollar bag while it can be had.
        Size pictureSize;
        if (auto picture = shopframe::picture(row.shopPicture)) {
            pictureSize = picture->getContentSize();
            if (available) {
                if (auto bag = shopframe::picture(conf->dollarBag)) {
                    bag->setPosition(0.8f * pictureSize.width, 0.2f * pictureSize.height);
                    picture->addChild(bag);
                }
            }
            node->addChild(picture);
        }

        // 3, 4. Name and price in boxes as high as the picture.
        const Size box(static_cast<float>(static_cast<int>(2 * h)),
                       static_cast<float>(static_cast<int>(pictureSize.height)));
        if (auto name = Label::createWithTTF(row.name, conf->titleFont, fontSize, box, TextHAlignment::LEFT,
                                             TextVAlignment::TOP)) {
            name->setPosition(pictureSize.width + h, 0);
            node->addChild(name);
        }
        const std::string price = available ? std::to_string(row.price) + " Coins" : "Sold Out!";
        if (auto label = Label::createWithTTF(price, conf->titleFont, fontSize, box, TextHAlignment::LEFT,
                                              TextVAlignment::TOP)) {
            // With a picture 120 wide and a HUD unit of 100 the name is placed at x 220 and the
            // price at 445. The boxes are 200 wide, which leaves a gap of 25 between the columns.
            label->setPosition(pictureSize.width + 3 * h + h / 4, 0);
            node->addChild(label);
        }

        // 5. The row node carries the row's id.
        node->setTag(row.id);
        nodes.push_back(node);
        log("Shopview: preloader %i", static_cast<int>(i));
    }
    return nodes;
}

Size ShopView::cellSizeForTable(TableView*)
{
    // A square of one and a half HUD units: with a unit of 100, a list 378 high shows about two
    // and a half rows.
    const float side = 1.5f * static_cast<float>(Conf::getInstance()->hud);
    return Size(side, side);
}

ssize_t ShopView::numberOfCellsInTableView(TableView*) { return static_cast<ssize_t>(m_pItemNodes.size()); }

// A cell always shows the row of the index asked for: a reused cell gives up
// the row it showed before, so a scrolled list never shows (or sells) the
// wrong row.
RefPtr<TableViewCell> ShopView::tableCellAtIndex(TableView* table, ssize_t idx)
{
    // A new cell is made only when the table has none to reuse; m_nNextItem counts the cells made,
    // not the rows shown.
    RefPtr<TableViewCell> cell(table->dequeueCell());
    if (!cell) {
        cell = TableViewCell::create();
        ++m_nNextItem;
    }
    // The old row is only detached, without cleanup, because m_pItemNodes still holds it for the
    // next time it scrolls into view.
    cell->removeAllChildren(false);
    // Stays in place if the index is out of range; tableCellTouched ignores a cell with this tag.
    cell->setTag(Node::kInvalidTag);
    if (idx < 0 || idx >= static_cast<ssize_t>(m_pItemNodes.size()))
        return cell;

    Node* row = m_pItemNodes[static_cast<size_t>(idx)].get();
    // The row may still hang in another cell that showed it earlier, and a node can have only one
    // parent.
    if (row->getParent())
        row->removeFromParent(false);
    const float h = static_cast<float>(Conf::getInstance()->hud);
    row->setAnchorPoint(Vec2::ZERO);
    row->setPosition(0.75f * h, 0.5f * h);
    cell->addChild(row);
    // The touch callback receives the cell and not the row, so the cell has to carry the id.
    cell->setTag(row->getTag());
    return cell;
}

void ShopView::tableCellTouched(TableView*, TableViewCell* cell)
{
    // A tap that arrives while a popup is open must not change the selected tag under it.
    if (!m_bTapsEnabled || !cell || cell->getTag() == Node::kInvalidTag)
        return;
    showPopUp(cell->getTag());
}

void ShopView::setPopupVisible(bool visible)
{
    for (Node* part : {static_cast<Node*>(m_pYes), static_cast<Node*>(m_pNo), static_cast<Node*>(m_pVeil),
                       static_cast<Node*>(m_pPopupLabel)})
        if (part)
            part->setVisible(visible);
    // The list lies partly under the popup's buttons; it must not take their taps.
    if (m_pTable)
        m_pTable->setTouchEnabled(!visible);
}

void ShopView::showPopUp(int tag)
{
    // 1. The popup takes over.
    m_bTapsEnabled = false;
    // buy and its helpers take no row argument; they read the choice from here.
    m_nSelectedTag = tag;
    log("Shop popup: page: %i,tag %i", m_nPage, tag);

    // 2. A free-coin offer is claimed at once.
    if (m_nPage == kFreeCoinPage) {
        // No question is asked on this page. The flag is set first because buy acts only on an
        // open offer, and buy itself clears it and turns the taps back on.
        m_bBuyOffered = true;
        buy(true);
        return;
    }

    // 3. The wording for the row.
    std::vector<ShopItem>& list = listForPage(m_nPage);
    if (tag < 0 || tag >= static_cast<int>(list.size())) {
        log(LogLevel::Warn, "Shop popup: no row %d on page %d", tag, m_nPage);
        // No popup opens on this path, so no answer would ever turn the taps on again.
        m_bTapsEnabled = true;
        return;
    }
    const ShopItem& row = list[static_cast<size_t>(tag)];
    const bool upgrades = m_nPage == kUpgradePage;
    std::string text;
    // Tested before the coins, so a row that is already owned says so whatever the balance is.
    if (row.count >= row.maxCount) {
        text = std::string(upgrades ? "\n" : "The \n") + row.name + "\n" + "is already unlocked!\n";
        m_bBuyOffered = false;
    } else if (!Conf::affords(Conf::getInstance()->cash, row.price, Conf::Afford::Reach)) {
        text = "You don't have enough Coins\n";
        // The popup still opens to give the reason, but with nothing offered its yes only closes
        // it.
        m_bBuyOffered = false;
    } else {
        text = std::string(upgrades ? "Do you want to unlock \n" : "Do you want to unlock the \n") + row.name + "\n";
        m_bBuyOffered = true;
    }

    // 4. Yes (OK on a refusal), veil and text; no only when something is offered.
    setPopupVisible(true);
    // Has to follow setPopupVisible(true), which shows all four parts, no included.
    if (m_pNo)
        m_pNo->setVisible(m_bBuyOffered);
    if (m_pPopupLabel)
        m_pPopupLabel->setString(text);
}

void ShopView::onTouchesEnded(const TouchList& touches)
{
    for (Touch* touch : touches) {
        // hits ignores visibility. Without a popup m_bBuyOffered is false, so a touch on the
        // hidden button spends nothing and merely sets the browsing state again.
        if (shopframe::hits(m_pYes, touch->getLocation())) {
            buy(true);
            return;
        }
        if (shopframe::hits(m_pNo, touch->getLocation())) {
            buy(false);
            return;
        }
    }
}

void ShopView::buy(bool confirm)
{
    // 1. A confirmed offer: pay, take and store it as one change.
    if (confirm && m_bBuyOffered) {
        Conf* conf = Conf::getInstance();
        log("Shop: page: %i,tag %i", m_nPage, m_nSelectedTag);
        switch (m_nPage) {
        case kFreeCoinPage:
            freeCoins(conf->freeCoins);
            EasyTracker::sendEvent("ShopView", "button_press", "freeCoins", m_nSelectedTag);
            // freeCoins reports no result, so the page is reloaded even when the offer brought no
            // new coins.
            reset();
            break;
        case 2:
            // The step that makes the bought world the current one is handed to Conf::buyRow along
            // with the payment, so that both belong to one change. The event and the reload follow
            // only if that call returns true.
            if (checkTransaction(conf->worlds, 0, [conf, this] {
                    conf->world = m_nSelectedTag;
                    conf->setWorld();
                })) {
                EasyTracker::sendEvent("ShopView", "button_press", "world", m_nSelectedTag);
                reset();
            }
            break;
        case kUpgradePage:
            // Row 3 passes a step of 0, the other rows 1500. No selection function is given, since
            // an upgrade does not become the current car or world.
            if (checkTransaction(conf->shopItems, m_nSelectedTag == kMotorOilRow ? 0 : kUpgradePriceStep)) {
                EasyTracker::sendEvent("ShopView", "button_press", "car upgrade", m_nSelectedTag);
                reset();
            }
            break;
        // Page 0, the cars, ends up here; it works like the worlds, but selects the player car.
        default:
            if (checkTransaction(conf->cars, 0, [conf, this] {
                    conf->playerCar = m_nSelectedTag;
                    conf->setPlayer();
                })) {
                EasyTracker::sendEvent("ShopView", "button_press", "car", m_nSelectedTag);
                reset();
            }
            break;
        }
        // After a failed purchase the scene is not replaced, so the balance is brought up to date
        // in place.
        if (m_pCoinsLabel)
            m_pCoinsLabel->setString(coinsText());
        conf->setShopItems();
    }

    // 2. Back to browsing.
    setPopupVisible(false);
    // Reached after yes, no and a refusal alike, so each answer leaves the list ready for the next
    // tap.
    m_bBuyOffered = false;
    m_bTapsEnabled = true;
}

bool ShopView::checkTransaction(std::vector<ShopItem>& list, uint32_t priceStep, const std::function<void()>& select)
{
    // The tag comes from a cell, so it is checked against this list before it serves as an index.
    if (m_nSelectedTag < 0 || m_nSelectedTag >= static_cast<int>(list.size()))
        return false;
    ShopItem& row = list[static_cast<size_t>(m_nSelectedTag)];
    // row refers to the entry in Conf's list, so buyRow works on the real row. An empty select
    // counts as false and picks kNoGoods, a given one picks kSelection.
    return Conf::getInstance()->buyRow(row, Conf::Afford::Reach, priceStep, select ? Conf::kSelection : Conf::kNoGoods,
                                       select);
}

void ShopView::freeCoins(std::vector<ShopItem>& list)
{
    log("Shop: free Coins");

    // The offer's page opens on every tap.
    switch (m_nSelectedTag) {
    case 0:
        EasyTracker::sendEvent("ShopView", "button_press", "go_to_facebook", 0);
        openURL(web::kFacebookPage);
        break;
    case 1:
        EasyTracker::sendEvent("ShopView", "button_press", "go_to_twitter", 0);
        openURL(web::kTwitterPage);
        break;
    case 2:
        EasyTracker::sendEvent("ShopView", "button_press", "go_to_store", 0);
        openURL(web::kRateStorePage);
        break;
    // An offer without a page of its own opens nothing, but can still be claimed below.
    default: break;
    }

    // The coins come only once.
    if (m_nSelectedTag < 0 || m_nSelectedTag >= static_cast<int>(list.size()))
        return;
    // Gets the row itself and not its index, so the claim applies to the entry in the list that
    // buy passed in.
    Conf::getInstance()->claimOffer(list[static_cast<size_t>(m_nSelectedTag)]);
}

void ShopView::reset()
{
    // The row nodes are built once and never updated, so a new scene on the same page is what
    // brings the bags, prices and "Sold Out!" texts up to date.
    Director::getInstance().replaceScene(ShopScene::createScene(m_nPage), TransitionType::CrossFade, 0.05f);
}

void ShopView::openURL(const char* url) { Conf::getInstance()->openURL(url); }
