// The main screen's set-up: every node in the order init() makes them.
#include "game/menus/MainScreen.h"
#include "game/menus/MainScreenParts.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "game/bridge/EasyTracker.h"
#include "game/bridge/GameSharing.h"
#include "game/state/Conf.h"
#include "game/state/TextOutline.h"
#include "game/street/ObjectCreator.h"

using namespace engine;
using namespace mainscreen;

// Buttons made by one step of init() and put into their menus by a later one;
// holding them here keeps them alive in between.
struct MainScreen::Buttons {
    // button() gives null when a picture is missing, so each of these may be null; place(),
    // sizeOf() and menuOf() all accept that.
    RefPtr<MenuItemSprite> shop, music, effects, twitterReward, facebookReward, facebook, twitter, settings, daily,
        gameService, achievements, leaderboard, car, world;
};

// The steps lean on each other: addBackground() measures the screen that the later steps lay out
// by, and addMenus() collects the items through plain pointers, which are still valid because the
// local Buttons holds them. Only a failing base layer makes this return false; a missing picture
// or font just leaves its node out.
bool MainScreen::init()
{
    // 1. The base layer.
    log("MS: Main");
    if (!Layer::init()) {
        log("MS: super init failed");
        return false;
    }
    // 2 to 4.
    addBackground();
    // 5 to 16.
    Buttons buttons;
    addTitleAndPlay(buttons);
    addOverlayTexts();
    addSwitches(buttons);
    addRewards(buttons);
    addButtons(buttons);
    addMenus(buttons);

    // 17. The music.
    log("MS: music");
    // The switch in Conf decides whether the music starts here at all. The file name is the shared
    // stem plus the configured ending, so an ending of ".ogg" would give "audio/music.ogg".
    const Conf* conf = Conf::getInstance();
    if (conf->musicOn)
        AudioEngine::getInstance().playBackgroundMusic(std::string(kMusic) + conf->soundExt, true);

    // 18. Input.
    addInput();
    addFocus();

    // 19. The game service and the screen view.
    GameSharing::initGameSharing();
    EasyTracker::sendView("MainScreen");
    return true;
}

void MainScreen::addBackground()
{
    Conf* conf = Conf::getInstance();
    // 2. The object factory, only for the tinted sky.
    if (auto factory = ObjectCreator::createLayer()) {
        // A plain pointer: addChild() below keeps the factory alive after the local reference
        // ends. Without a factory it stays null and the tint is skipped.
        m_pFactory = factory.get();
        addChild(factory);
    }
    log("MS: config ms ncash,%d", conf->cash);
    // Measured once here; the later steps of init() read the member, so this step has to run
    // before them.
    m_visibleSize = Director::getInstance().getVisibleSize();
    const float W = m_visibleSize.width, H = m_visibleSize.height;

    // 3. The sky by the hour: A at noon, B at midnight.
    int hour = Conf::now_hour();
    // The squared distance from noon over 144, so the tint grows slowly around midday and fast
    // towards midnight: hour 12 gives 0, hours 6 and 18 give 0.25, hour 0 gives 1. The cast comes
    // before the division, which would otherwise drop the fraction.
    float t = static_cast<float>((hour - 12) * (hour - 12)) / 144;
    const Color4F a{0.5f, 0.15f, 0.4f, 0.1f}, b{1, 1, 1, 0.9f};
    // A straight mix of a and b, channel by channel. At 18 o'clock t is 0.25, which gives r 0.625,
    // g 0.3625, b 0.55 and alpha 0.3.
    Color4F sky{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    log("MS time %i color: r%f g%f b%f a%f", hour, sky.r, sky.g, sky.b, sky.a);
    if (m_pFactory)
        if (auto tinted = m_pFactory->spriteWithColor(sky, W, H)) {
            Size s = tinted->getContentSize();
            tinted->setPosition(s.width / 2, s.height / 2);
            // Order -3 puts the tint over the sky picture at -5 and behind the city at -1. Its
            // alpha runs from 0.1 at noon to 0.9 at midnight, so the picture shows through less
            // and less.
            addChild(tinted, -3);
        }

    // 4. World 0's sky and city, whatever world is selected.
    if (auto sky1 = frame("world0/bg_sky1.png")) {
        Size s = sky1->getContentSize();
        sky1->setPosition(s.width / 2, s.height / 2);
        addChild(sky1, -5);
    }
    log("MS: city");
    if (auto city = frame("world0/bg_city.png")) {
        Size s = city->getContentSize();
        // Black turns the city into a silhouette against the tinted sky.
        city->setColor(Color3B::BLACK);
        // Dividing by 2.1 instead of 2 sets the city slightly lower than the sky picture's rule
        // would, by about 2.4% of its own height.
        city->setPosition(s.width / 2, s.height / 2.1f);
        addChild(city, -1);
    }
}

void MainScreen::addTitleAndPlay(Buttons& buttons)
{
    const Conf* conf = Conf::getInstance();
    const float W = m_visibleSize.width, H = m_visibleSize.height;
    const int u = conf->hud;

    // 5. The title.
    log("MS: label");
    if (auto title = Label::createWithTTF("Dravello", conf->titleFont, 0.75f * u)) {
        m_pTitleLabel = title.get();
        title->setHorizontalAlignment(TextHAlignment::CENTER);
        // With the anchor in the lower-left corner the label has to be centred by hand, by taking
        // off half its width below.
        title->setAnchorPoint({0, 0});
        textoutline::darkRim(title.get());
        title->setPosition(W / 2 - title->getContentSize().width / 2, 0.7f * H);
        addChild(title, 1);
    }

    // 6. Play, in a menu of its own.
    log("MS: play");
    if (auto play = button(conf->playButton, conf->playButtonSelected, [this](MenuItem* s) { menuPlayCallback(s); })) {
        // Stays null when a picture is missing; then there is no play menu either.
        m_pPlayItem = play.get();
        play->setPosition(W / 2, H / 2);
        auto menu = Menu::create({play});
        // A menu at the origin makes the item's own position its place on the screen.
        menu->setPosition(0, 0);
        addChild(menu);
    }

    // 7. The shop button.
    log("MS: shop");
    // The same picture serves both states, so a press doesn't change the look. The item joins a
    // menu only in addMenus(); until then the Buttons reference is what keeps it alive.
    buttons.shop = button(conf->cartButton, conf->cartButton, [this](MenuItem* s) { menuShopCallback(s); });
    m_pShopItem = buttons.shop.get();
    // u / 2 is a whole-number division: a u of 75 gives 37, not 37.5. The other bottom-row buttons
    // use the same value and so line up with this one.
    place(m_pShopItem, W - u, static_cast<float>(u / 2));
}

void MainScreen::addOverlayTexts()
{
    const Conf* conf = Conf::getInstance();
    const float W = m_visibleSize.width, H = m_visibleSize.height;
    const int u = conf->hud;

    // 8. The overlay's dimmer.
    auto dimmer = DrawNode::create();
    // Black at 80% over the whole screen. It starts hidden, and its order 0 keeps it below the
    // title, which is at 1.
    dimmer->drawSolidRect({0, 0}, {W, H}, {0, 0, 0, 0.8f});
    dimmer->setAnchorPoint({0.5f, 0.5f});
    dimmer->setVisible(false);
    m_pDimmer = dimmer.get();
    addChild(dimmer, 0);

    // 9. The overlay's two texts.
    if (auto exit = Label::createWithTTF("Exit", conf->titleFont, 0.75f * u)) {
        m_pExitLabel = exit.get();
        exit->setHorizontalAlignment(TextHAlignment::CENTER);
        exit->setAnchorPoint({0, 0});
        exit->setVisible(false);
        // The left edge is 5% of the screen width in, and the bottom is a quarter of the text's
        // height up.
        exit->setPosition(0.05f * W, exit->getContentSize().height / 4);
        addChild(exit, conf->zOrder);
    }
    if (auto tutorial = Label::createWithTTF("Show Tutorial", conf->titleFont, 0.7f * u)) {
        m_pTutorialLabel = tutorial.get();
        tutorial->setHorizontalAlignment(TextHAlignment::CENTER);
        tutorial->setAnchorPoint({0, 0});
        tutorial->setVisible(false);
        Size s = tutorial->getContentSize();
        // Centred by hand because of the corner anchor. The height is counted from H / 3, the line
        // of the sound switches, so the text stands two of its own heights above it.
        tutorial->setPosition(W / 2 - s.width / 2, H / 3 + 2 * s.height);
        addChild(tutorial, conf->zOrder);
    }
}

void MainScreen::addSwitches(Buttons& buttons)
{
    const Conf* conf = Conf::getInstance();
    const float W = m_visibleSize.width, H = m_visibleSize.height;

    // 10. The sound switches, in their current looks.
    log("MS: Music");
    // The "on" picture is the normal one and the "off" picture the selected one, whatever the
    // setting is. setSwitchLook() must follow, or a switch that is off would start out looking on.
    buttons.music = button(conf->musicOnButton, conf->musicOffButton, [this](MenuItem* s) { menuMusicCallback(s); });
    m_pMusicItem = buttons.music.get();
    setSwitchLook(m_pMusicItem, conf->musicOn, conf->musicOnButton, conf->musicOffButton);
    // One button width right of the middle, with the effects switch one width left. Two switches
    // 100 wide therefore have their centres 200 apart.
    place(m_pMusicItem, W / 2 + sizeOf(m_pMusicItem).width, H / 3);
    log("MS: effects");
    buttons.effects =
        button(conf->effectsOnButton, conf->effectsOffButton, [this](MenuItem* s) { menuEffectCallback(s); });
    m_pEffectsItem = buttons.effects.get();
    setSwitchLook(m_pEffectsItem, conf->effectsOn, conf->effectsOnButton, conf->effectsOffButton);
    place(m_pEffectsItem, W / 2 - sizeOf(m_pEffectsItem).width, H / 3);
}

void MainScreen::addRewards(Buttons& buttons)
{
    const Conf* conf = Conf::getInstance();
    const float W = m_visibleSize.width, H = m_visibleSize.height;
    const int u = conf->hud;
    const float halfU = static_cast<float>(u / 2);

    // 11. The reward buttons.
    log("MS: twitter");
    // The reward buttons share their pictures with the overlay's social buttons but call the
    // callbacks ending in 2, so the two pairs can act differently.
    buttons.twitterReward =
        button(conf->twitterButton, conf->twitterButton, [this](MenuItem* s) { menuTwitCallback2(s); });
    m_pTwitterRewardItem = buttons.twitterReward.get();
    // Half a unit below the middle, with the Facebook button half a unit above: for H = 720 and u
    // = 80 they stand at 320 and 400.
    place(m_pTwitterRewardItem, W - u, H / 2 - halfU);
    log("MS: fbook");
    buttons.facebookReward =
        button(conf->facebookButton, conf->facebookButton, [this](MenuItem* s) { menuFbookCallback2(s); });
    m_pFacebookRewardItem = buttons.facebookReward.get();
    place(m_pFacebookRewardItem, W - u, H / 2 + halfU);

    // 12. Their texts, left of the buttons.
    const float rewardFont = 0.25f * u;
    // Entry 1 of freeCoins belongs to Twitter and entry 0 to Facebook. Both must exist, as at()
    // throws on a missing one.
    if (auto label = Label::createWithTTF("Follow us on Twitter\nto get " +
                                              std::to_string(conf->freeCoins.at(1).price) + " Coins",
                                          conf->titleFont, rewardFont)) {
        m_pTwitterLabel = label.get();
        textoutline::darkRim(m_pTwitterLabel);
        label->setColor(Color3B::WHITE);
        label->setAnchorPoint({0, 0});
        if (m_pTwitterRewardItem) {
            Vec2 p = m_pTwitterRewardItem->getPosition();
            Size s = m_pTwitterRewardItem->getContentSize();
            // The text ends 0.6 button widths left of the button's position. For a centred button
            // 100 wide that is 60 from its middle, which leaves a gap of 10 to its edge.
            label->setPosition(p.x - 0.6f * s.width - label->getContentSize().width, p.y - s.height / 4);
        }
        addChild(label, 1);
    }
    if (auto label = Label::createWithTTF("Like us on Facebook\nto get " + std::to_string(conf->freeCoins.at(0).price) +
                                              " Coins",
                                          conf->titleFont, rewardFont)) {
        m_pFacebookLabel = label.get();
        textoutline::darkRim(m_pFacebookLabel);
        label->setColor(Color3B::WHITE);
        label->setAnchorPoint({0, 0});
        // Taking over the Twitter text's x makes both texts start on the same line at the left, so
        // that label has to be placed first. Without it x falls back to 0.
        float x = m_pTwitterLabel ? m_pTwitterLabel->getPositionX() : 0;
        if (m_pFacebookRewardItem) {
            Vec2 p = m_pFacebookRewardItem->getPosition();
            label->setPosition(x, p.y - m_pFacebookRewardItem->getContentSize().height / 4);
        }
        addChild(label, 1);
    }

    // 13. Claimed offers show no text; the reward menu.
    hideClaimedRewardLabels();
    // Missing buttons are left out. The menu is made even if the list stays empty, so
    // m_pRewardMenu is set in either case.
    std::vector<RefPtr<MenuItem>> rewardItems;
    if (buttons.facebookReward)
        rewardItems.emplace_back(buttons.facebookReward);
    if (buttons.twitterReward)
        rewardItems.emplace_back(buttons.twitterReward);
    auto rewardMenu = Menu::createWithArray(rewardItems);
    rewardMenu->setPosition(0, 0);
    m_pRewardMenu = rewardMenu.get();
    addChild(rewardMenu);
}

void MainScreen::addButtons(Buttons& b)
{
    const Conf* conf = Conf::getInstance();
    const float W = m_visibleSize.width, H = m_visibleSize.height;
    const int u = conf->hud;
    const float halfU = static_cast<float>(u / 2);

    // 14. Overlay social buttons, settings, daily reward, game service, car and world.
    b.facebook = button(conf->facebookButton, conf->facebookButton, [this](MenuItem* s) { menuFbookCallback(s); });
    m_pFacebookItem = b.facebook.get();
    // The same spot as the settings button, just as Twitter below shares the shop's. The pairs go
    // into different menus, and the overlay's menu starts hidden.
    place(m_pFacebookItem, W - 2 * u, halfU);
    b.twitter = button(conf->twitterButton, conf->twitterButton, [this](MenuItem* s) { menuTwitCallback(s); });
    m_pTwitterItem = b.twitter.get();
    place(m_pTwitterItem, W - u, halfU);
    b.settings = button(conf->settingsButton, conf->settingsButton, [this](MenuItem* s) { menuSettingCallback(s); });
    m_pSettingsItem = b.settings.get();
    place(m_pSettingsItem, W - 2 * u, halfU);
    b.daily = button(conf->calendarButton, conf->calendarButton, [this](MenuItem* s) { menuDailyGoodCallback(s); });
    m_pDailyItem = b.daily.get();
    // The bottom row runs from the right in steps of u: for W = 1280 and u = 80 the shop is at
    // 1200, settings at 1120 and this button at 1040.
    place(m_pDailyItem, W - 3 * u, halfU);
    log("MS: googleplay");
    b.gameService =
        button(conf->gameServiceButton, conf->gameServiceButton, [this](MenuItem* s) { menuGooglePlayCallback(s); });
    m_pGameServiceItem = b.gameService.get();
    // Raised by its own height, since the achievements button takes the place below it in the same
    // column.
    place(m_pGameServiceItem, static_cast<float>(u), halfU + sizeOf(m_pGameServiceItem).height);
    log("MS: googleplay achievments");
    b.achievements =
        button(conf->achievementsButton, conf->achievementsButton, [this](MenuItem* s) { menuGooglePlayACallback(s); });
    m_pAchievementsItem = b.achievements.get();
    place(m_pAchievementsItem, static_cast<float>(u), halfU);
    log("MS: googleplay leaderbord");
    b.leaderboard =
        button(conf->leaderboardButton, conf->leaderboardButton, [this](MenuItem* s) { menuGooglePlayLCallback(s); });
    m_pLeaderboardItem = b.leaderboard.get();
    place(m_pLeaderboardItem, 2.f * u, halfU);
    log("MS: carselection");
    // playerCar must be a valid index into cars, and world one into worlds further down; at()
    // throws otherwise.
    const std::string& carPicture = conf->cars.at(conf->playerCar).shopPicture;
    // The number tells the shared callback which choice was pressed: 0 for the car, 1 for the
    // world.
    b.car = button(carPicture, carPicture, [this](MenuItem* s) { menuSelectCallback(s, 0); });
    m_pCarItem = b.car.get();
    // Kept because the world button is placed by the car's width too. Two pictures of equal width
    // then meet at the middle of the screen; without a car picture the size is zero and the world
    // button is centred.
    Size carSize = sizeOf(m_pCarItem);
    place(m_pCarItem, W / 2 - carSize.width / 2, H / 2 - carSize.height);
    log("MS: world selection");
    const std::string& worldPicture = conf->worlds.at(conf->world).shopPicture;
    b.world = button(worldPicture, worldPicture, [this](MenuItem* s) { menuSelectCallback(s, 1); });
    m_pWorldItem = b.world.get();
    place(m_pWorldItem, W / 2 + carSize.width / 2, H / 2 - sizeOf(m_pWorldItem).height);
}

namespace {
// A menu at the origin of the items that exist, in this order.
RefPtr<Menu> menuOf(std::initializer_list<MenuItem*> items)
{
    // The items come in as plain pointers and each one present gets a counted reference here, so
    // the caller must keep them alive up to this call.
    std::vector<RefPtr<MenuItem>> present;
    for (MenuItem* item : items)
        if (item)
            present.emplace_back(item);
    auto menu = Menu::createWithArray(present);
    menu->setPosition(0, 0);
    return menu;
}
} // namespace

// The parameter needs no name because the items are reached through the members. It must still be
// alive during the call, since nothing else holds those items until the menus take them.
void MainScreen::addMenus(const Buttons&)
{
    // 15. The main menu, in its order.
    addChild(menuOf({m_pShopItem, m_pGameServiceItem, m_pAchievementsItem, m_pLeaderboardItem, m_pSettingsItem,
                     m_pDailyItem, m_pCarItem, m_pWorldItem}));

    // 16. The overlay's menu, hidden.
    auto settingsMenu = menuOf({m_pMusicItem, m_pEffectsItem, m_pFacebookItem, m_pTwitterItem});
    // Hidden from the start, like the dimmer and the two overlay texts.
    settingsMenu->setVisible(false);
    m_pSettingsMenu = settingsMenu.get();
    addChild(settingsMenu);
}

void MainScreen::addInput()
{
    EventDispatcher& dispatcher = Director::getInstance().getEventDispatcher();
    auto touch = EventListenerTouchAllAtOnce::create();
    // The start of a touch is what counts on this screen; moving and lifting have handlers that do
    // nothing.
    touch->onTouchesBegan = [this](const TouchList& touches) { onTouchesBegan(touches); };
    touch->onTouchesMoved = [](const TouchList&) {};
    touch->onTouchesEnded = [](const TouchList&) {};
    dispatcher.addEventListenerWithSceneGraphPriority(touch.get(), this);
    auto keys = EventListenerKeyboard::create();
    // A released key is only logged here; moving between buttons by key is set up separately in
    // addFocus().
    keys->onKeyReleased = [](KeyCode) { log("MS key released"); };
    dispatcher.addEventListenerWithFixedPriority(keys.get(), 1, this);
}
