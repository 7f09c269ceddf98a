#include "game/shop/DailyGoodieScene.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/store/SettingsStore.h"
#include "game/bridge/EasyTracker.h"
#include "game/shop/ShopFrame.h"
#include "game/state/Conf.h"

#include <algorithm>

using namespace engine;

namespace {

constexpr int kDaysPerRow = 7;
constexpr size_t kMotorOilRow = 3;

std::string amountText(const RewardItem& reward)
{
    const std::string amount = std::to_string(reward.amount);
    return reward.type == RewardItem::Coins ? "$" + amount : amount;
}

const std::string& rewardPicture(const RewardItem& reward)
{
    Conf* conf = Conf::getInstance();
    switch (reward.type) {
    case RewardItem::MotorOil: return conf->oilCan;
    case RewardItem::NewCar: return conf->questBox;
    default: return conf->dollarBag;
    }
}

// The first car not owned yet gets unlocked; with all owned, nothing changes
// and the first one is named.
size_t unlockNextCar()
{
    Conf* conf = Conf::getInstance();
    for (size_t i = 1; i <= 3 && i < conf->cars.size(); ++i) {
        if (conf->cars[i].count < conf->cars[i].maxCount) {
            conf->cars[i].count += 1;
            return i;
        }
    }
    return 1;
}

} // namespace

RefPtr<Scene> DailyGoodieScene::createScene()
{
    auto scene = Scene::create();
    if (auto layer = create())
        scene->addChild(layer);
    return scene;
}

RefPtr<DailyGoodieScene> DailyGoodieScene::create() { return createNode<DailyGoodieScene>(); }

DailyGoodieScene::~DailyGoodieScene() { log("~DailyGoodieScene"); }

bool DailyGoodieScene::init()
{
    // 1. The base layer.
    if (!Layer::init()) {
        log("dgs: super init failed");
        return false;
    }
    m_nBoxCount = 0;
    Conf* conf = Conf::getInstance();
    const float h = static_cast<float>(conf->hud);

    // 2. Touches for "Exit" and the popup; the back key does nothing here.
    EventDispatcher& dispatcher = Director::getInstance().getEventDispatcher();
    auto touch = EventListenerTouchAllAtOnce::create();
    touch->onTouchesBegan = [this](const TouchList& touches) { onTouchesBegan(touches); };
    dispatcher.addEventListenerWithSceneGraphPriority(touch.get(), this);
    auto keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [](KeyCode) {};
    dispatcher.addEventListenerWithFixedPriority(keys.get(), 1, this);
    m_visibleSize = Director::getInstance().getVisibleSize();
    const float W = m_visibleSize.width, H = m_visibleSize.height;

    // 3. The frame.
    shopframe::addBackdrop(this, "MS: city");

    // 4 to 7. Popup veil and text, "Exit", yes and the unused no.
    m_pVeil = shopframe::addPopupVeil(this, 4);
    m_pPopupLabel = shopframe::addPopupLabel(this);
    m_pExitLabel = shopframe::addExitLabel(this);
    m_pYes = shopframe::addYesButton(this);
    m_pNo = shopframe::addNoButton(this);

    // 8. The board's rewards.
    initRewards();

    // 9. Whether today's reward is taken is read from the stored date on every
    // visit, so a game left open past midnight offers the next one.
    const int32_t lastDay = conf->lastGoodieDay();
    const bool takenToday = lastDay != Conf::kNoGoodieDay && lastDay == Conf::now_dayNumber();
    conf->goodieTaken = takenToday;
    if (conf->goodieNr < 0 || conf->goodieNr > kBoardDays) {
        log(LogLevel::Warn, "dgs: streak %d out of range, starting again", conf->goodieNr);
        conf->goodieNr = 0;
    }

    // 10. A missed day starts the board again; a reward taken today is no
    // missed day.
    if (!takenToday && !checkYesterdayTaken())
        conf->goodieNr = 0;

    // 11. The days collected, today's included, then the days to come.
    const int collected = std::clamp(takenToday ? conf->goodieNr : conf->goodieNr + 1, 0, kBoardDays);
    for (int day = 1; day <= kBoardDays; ++day)
        DrawRectangle(day <= collected);
    fitBoard();

    // 12. The explanation in a narrow column at the right edge.
    if (auto text =
            Label::createWithTTF("Get your daily reward! The more often you get it the better your reward will be!",
                                 conf->titleFont, 0.3f * h, Size::ZERO, TextHAlignment::CENTER)) {
        const float lineHeight = text->getContentSize().height;
        text->setPosition(W - h, H / 2 - lineHeight);
        text->setDimensions(h, H - lineHeight);
        addChild(text, 3);
    }

    // 13. The first visit of the day grants at once.
    if (!conf->goodieTaken)
        showPopUp();

    // Keys and gamepads: the popup's OK while it shows, then "Exit".
    auto focus = Focus::create();
    m_pFocus = focus.get();
    focus->addItem(m_pYes, [this] { dismissPopUp(); });
    focus->addItem(m_pExitLabel, [this] { menuExitCallback(this); });
    addChild(focus, 10);

    // 14.
    EasyTracker::sendView("DailyGoodieScene");
    return true;
}

void DailyGoodieScene::initRewards()
{
    m_rewards.clear();
    auto add = [this](int32_t type, int32_t amount, int days) {
        for (int i = 0; i < days; ++i)
            m_rewards.push_back({type, amount});
    };
    add(RewardItem::Coins, 200, 6);  // days 1-6
    add(RewardItem::MotorOil, 3, 1); // day 7
    add(RewardItem::Coins, 200, 6);  // days 8-13
    add(RewardItem::Coins, 2000, 1); // day 14
    add(RewardItem::Coins, 250, 6);  // days 15-20
    add(RewardItem::MotorOil, 5, 1); // day 21
    add(RewardItem::Coins, 300, 6);  // days 22-27
    add(RewardItem::NewCar, 1, 1);   // day 28
}

bool DailyGoodieScene::checkYesterdayTaken()
{
    Conf* conf = Conf::getInstance();

    // 1. After the whole board the next visit starts again.
    if (conf->goodieNr >= kBoardDays)
        return false;

    // 2 to 4. The day before today, by the whole date: across the end of a
    // month and of a year as a calendar goes, never across a missed month.
    const int32_t lastDay = conf->lastGoodieDay();
    return lastDay != Conf::kNoGoodieDay && static_cast<int64_t>(lastDay) + 1 == Conf::now_dayNumber();
}

void DailyGoodieScene::DrawRectangle(bool collected)
{
    if (m_nBoxCount >= kBoardDays)
        return;
    Conf* conf = Conf::getInstance();
    const int hud = conf->hud;
    const float h = static_cast<float>(hud);
    const float s = static_cast<float>(static_cast<int>(h * 1.5f));
    const int b = m_nBoxCount;

    // 1, 2. Row r from the top, column c.
    const int r = b / kDaysPerRow;
    const int c = b % kDaysPerRow;
    auto box = Node::create();
    box->setPosition(c * s, (4 - r) * s - h / 2);
    addChild(box, 1);
    m_boxes.push_back(box.get());
    ++m_nBoxCount;
    if (collected)
        ++m_nCollectedBoxes;

    // 3. Background, reward picture, amount and day number.
    if (auto background = shopframe::picture(collected ? conf->yesPicture : conf->noPicture)) {
        background->setPosition(s / 2, s / 2);
        box->addChild(background, 2);
    }
    const RewardItem& reward = m_rewards.at(static_cast<size_t>(b));
    if (auto picture = shopframe::picture(rewardPicture(reward))) {
        picture->setPosition(s / 2, s / 3);
        box->addChild(picture, 3);
    }
    if (auto amount =
            Label::createWithTTF(amountText(reward), conf->titleFont, 0.3f * h, Size::ZERO, TextHAlignment::CENTER)) {
        const Size t = amount->getContentSize();
        amount->setPosition(s - t.width, 0.5f * t.height);
        box->addChild(amount, 3);
    }
    if (auto day = Label::createWithTTF(std::to_string(b + 1), conf->titleFont, 0.3f * h, Size::ZERO,
                                        TextHAlignment::CENTER)) {
        const Size t = day->getContentSize();
        day->setPosition(t.width, s - 0.7f * t.height);
        box->addChild(day, 3);
    }
}

// The board's formula reaches 5s - h/2 above the bottom: on phones wider than
// about 16:9 its top rows would lie off the screen. There the board is scaled
// as a whole about the centre the formula gives it, so that all 28 boxes lie
// inside the screen with a margin; where it fits it stays exactly as placed.
void DailyGoodieScene::fitBoard()
{
    const float h = static_cast<float>(Conf::getInstance()->hud);
    const float s = static_cast<float>(static_cast<int>(h * 1.5f));
    const float W = m_visibleSize.width, H = m_visibleSize.height;
    const float left = 0, right = kDaysPerRow * s, bottom = s - h / 2, top = 5 * s - h / 2;
    if (s <= 0 || (left >= 0 && bottom >= 0 && right <= W && top <= H))
        return;
    const Vec2 centre((left + right) / 2, (bottom + top) / 2);
    const float margin = h / 8;
    const float roomX = std::min(centre.x, W - centre.x) - margin;
    const float roomY = std::min(centre.y, H - centre.y) - margin;
    const float k = std::clamp(std::min(roomX / ((right - left) / 2), roomY / ((top - bottom) / 2)), 0.1f, 1.f);
    for (Node* box : m_boxes) {
        box->setPosition(centre + (box->getPosition() - centre) * k);
        box->setScale(k);
    }
    log("dgs: board scaled by %.3f to fit %.0fx%.0f", k, W, H);
}

void DailyGoodieScene::showPopUp()
{
    for (Node* part : {static_cast<Node*>(m_pYes), static_cast<Node*>(m_pVeil), static_cast<Node*>(m_pPopupLabel)})
        if (part)
            part->setVisible(true);
    const std::string text = "Congratulations you received your reward\n" + GetGoodie();
    if (m_pPopupLabel)
        m_pPopupLabel->setString(text);
}

std::string DailyGoodieScene::GetGoodie()
{
    Conf* conf = Conf::getInstance();
    if (conf->goodieNr < 0 || conf->goodieNr >= kBoardDays) {
        log(LogLevel::Warn, "dgs: no reward for day %d", conf->goodieNr + 1);
        return "";
    }

    // 1. Today's row.
    const RewardItem reward = m_rewards.at(static_cast<size_t>(conf->goodieNr));

    // 2.
    EasyTracker::sendEvent("DailyGoodieScene", "button_press", "Get_Goodie", reward.type);

    // 3. The reward itself, stored with the day it was taken: a kill never
    // records the day without what it gave.
    std::string text;
    const int32_t coins = reward.type == RewardItem::Coins ? reward.amount : 0;
    conf->moveMoney(coins, Conf::kRows | Conf::kStreak, [&] {
        conf->goodieNr += 1;
        conf->goodieTaken = true;
        conf->setGoodies();
        switch (reward.type) {
        case RewardItem::Coins: text = "$" + std::to_string(reward.amount); break;
        case RewardItem::MotorOil:
            text = std::to_string(reward.amount) + " cans of Motoroil";
            conf->shopItems.at(kMotorOilRow).count += static_cast<uint32_t>(reward.amount);
            break;
        case RewardItem::NewCar: text = "New Car: " + conf->cars.at(unlockNextCar()).name + " has been unlocked"; break;
        default: break;
        }
    });
    if (reward.type == RewardItem::Coins && conf->effectsOn)
        AudioEngine::getInstance().playEffect("audio/cash" + conf->soundExt);

    // 4.
    return text;
}

void DailyGoodieScene::dismissPopUp()
{
    for (Node* part : {static_cast<Node*>(m_pYes), static_cast<Node*>(m_pVeil), static_cast<Node*>(m_pPopupLabel)})
        if (part)
            part->setVisible(false);
}

void DailyGoodieScene::menuExitCallback(Node*)
{
    EasyTracker::sendEvent("DailyGoodieScene", "button_press", "DailyGoodieScene_exit_button", 0);
    exitSelector();
}

void DailyGoodieScene::exitSelector()
{
    Director& director = Director::getInstance();
    if (director.getRunningScene() == getScene())
        director.popScene();
}

void DailyGoodieScene::onTouchesBegan(const TouchList& touches)
{
    for (Touch* touch : touches) {
        const Vec2 p = touch->getLocation();
        if (shopframe::hits(m_pExitLabel, p)) {
            menuExitCallback(this);
            return;
        }
        if (shopframe::hits(m_pYes, p)) {
            dismissPopUp();
            return;
        }
        if (shopframe::hits(m_pNo, p))
            return; // never shown, does nothing
    }
}
