/*
 * Runs the main screen: its buttons, the settings overlay and the ways into the run, tutorial,
 * shop, daily and selector scenes. Conf holds the shared state, and onEnter brings pictures,
 * switches and reward labels back in line with it each time the screen is entered. The overlay is
 * not a scene of its own; one flag tells whether it is open, and menuSettingCallback toggles it by
 * hiding or showing the layer's children. Touch, menu and focus input end in the same callbacks,
 * and other scenes are pushed on top of this one.
 */
#include "game/menus/MainScreen.h"
#include "game/menus/MainScreenParts.h"

#include "engine/actions/Actions.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "game/bridge/EasyTracker.h"
#include "game/bridge/GameSharing.h"
#include "game/bridge/WebAddresses.h"
#include "game/menus/TutorialScene.h"
#include "game/run/GameScene.h"
#include "game/shop/DailyGoodieScene.h"
#include "game/shop/ItemSelector.h"
#include "game/shop/ShopScene.h"
#include "game/shop/WorldSheets.h"
#include "game/state/Conf.h"

using namespace engine;

using namespace mainscreen;

RefPtr<Scene> MainScreen::createScene()
{
    auto scene = Scene::create();
    // If the layer cannot be created, the caller still gets a scene, only an empty one.
    if (auto layer = create())
        scene->addChild(layer);
    return scene;
}

RefPtr<MainScreen> MainScreen::create() { return createNode<MainScreen>(); }

MainScreen::~MainScreen() { log("~MainScreen"); }

void MainScreen::onEnter()
{
    Layer::onEnter();
    // Any world's pictures may be shown next (this screen, the shop, the selector).
    worldsheets::prefetchAll();
    Conf* conf = Conf::getInstance();
    // The selector or the shop may have changed the selection.
    setPictures(m_pCarItem, conf->cars.at(conf->playerCar).shopPicture);
    setPictures(m_pWorldItem, conf->worlds.at(conf->world).shopPicture);
    setSwitchLook(m_pEffectsItem, conf->effectsOn, conf->effectsOnButton, conf->effectsOffButton);
    setSwitchLook(m_pMusicItem, conf->musicOn, conf->musicOnButton, conf->musicOffButton);
    conf->setEffectDefault();
    conf->setMusicDefault();
    // Offers may have been used up since the last visit, so the labels are checked on each entry.
    hideClaimedRewardLabels();
    checkGPG();
}

void MainScreen::setPictures(MenuItemSprite* item, const std::string& picture)
{
    if (!item)
        return;
    // The picture is fetched twice so that the normal and the pressed state each get an image of
    // their own.
    auto n = frame(picture);
    auto s = frame(picture);
    // Both images are replaced or neither, so a missing picture leaves the item's old look intact.
    if (n && s) {
        item->setNormalImage(n);
        item->setSelectedImage(s);
    }
}

// On: the on picture, the off picture while pressed; off: the reverse.
void MainScreen::setSwitchLook(MenuItemSprite* item, bool on, const std::string& onPicture,
                               const std::string& offPicture)
{
    if (!item)
        return;
    // The picture of the opposite state appears while pressed, as a preview of what releasing will
    // switch to.
    auto normal = frame(on ? onPicture : offPicture);
    auto pressed = frame(on ? offPicture : onPicture);
    if (normal && pressed) {
        item->setNormalImage(normal);
        item->setSelectedImage(pressed);
    }
}

void MainScreen::hideClaimedRewardLabels()
{
    // Entry 0 is the Facebook offer and entry 1 the Twitter offer, the same indices the reward
    // callbacks claim. This only hides labels and never shows one again.
    Conf* conf = Conf::getInstance();
    if (m_pFacebookLabel && conf->freeCoins.at(0).count >= conf->freeCoins.at(0).maxCount)
        m_pFacebookLabel->setVisible(false);
    if (m_pTwitterLabel && conf->freeCoins.at(1).count >= conf->freeCoins.at(1).maxCount)
        m_pTwitterLabel->setVisible(false);
}

void MainScreen::menuPlayCallback(Node* sender)
{
    // Closes the overlay whether or not it was open.
    m_bSettingsOpen = true;
    // With the flag forced to true the toggle takes its closing branch. That also sends the "leave
    // settings" event, even when the overlay was shut, and moves the focus to the settings item,
    // which is why the focus is set to Play only afterwards.
    menuSettingCallback(sender);
    if (m_pFocus)
        m_pFocus->setFocus(m_pPlayItem); // where a player coming back wants it
    Director& director = Director::getInstance();
    // pressTutorialLabel relies on this test: it clears the flag and then comes through here to
    // reach the tutorial.
    if (Conf::getInstance()->tutorialWatched) {
        EasyTracker::sendEvent("MainScene", "button_press", "play_game", 0);
        // The run is created before anything is pushed, so a failed start can be reported with
        // this screen still in place.
        if (auto run = GameScene::createScene())
            director.pushScene(run, TransitionType::CrossFade, 0.2f);
        else
            GameScene::showStartFailure(); // and the main screen stays
    } else {
        EasyTracker::sendEvent("MainScene", "button_press", "show_game_tutorial", 0);
        if (auto tutorial = TutorialScene::createScene())
            director.pushScene(tutorial, TransitionType::CrossFade, 0.2f);
    }
}

void MainScreen::menuSettingCallback(Node*)
{
    if (m_bSettingsOpen) {
        EasyTracker::sendEvent("MainScreen", "button_press", "leave settings", 0);
        // The loop walks its own list of child pointers, apart from the layer's.
        for (Node* child : std::vector<Node*>(getChildren())) {
            child->resume();
            child->setVisible(true);
        }
        m_bSettingsOpen = false;
        // The loop above has shown everything, the overlay's parts included, so these are hidden
        // again after it.
        show(m_pDimmer, false);
        show(m_pSettingsMenu, false);
        show(m_pExitLabel, false);
        show(m_pTutorialLabel, false);
        // Showing every child would bring back the text of a claimed offer.
        hideClaimedRewardLabels();
        if (m_pFocus)
            m_pFocus->setFocus(m_pSettingsItem);
        log("MS: leave settings");
    } else {
        log("MS: settings");
        EasyTracker::sendEvent("MainScreen", "button_press", "settings", 0);
        // Everything is paused and hidden first, and the overlay's parts are then brought back one
        // by one. A new node that belongs to the overlay must be added to both branches.
        for (Node* child : std::vector<Node*>(getChildren())) {
            child->pause();
            child->setVisible(false);
        }
        m_bSettingsOpen = true;
        show(m_pDimmer, true);
        show(m_pExitLabel, true);
        show(m_pTutorialLabel, true);
        if (m_pEffectsItem)
            m_pEffectsItem->resume();
        if (m_pMusicItem)
            m_pMusicItem->resume();
        if (m_pSettingsMenu) {
            m_pSettingsMenu->resume();
            m_pSettingsMenu->setVisible(true);
        }
        // The focus is itself a child of this layer, so the loop has paused and hidden it too;
        // without this the overlay could not be steered by it.
        if (m_pFocus) {
            m_pFocus->resume();
            m_pFocus->setVisible(true);
            m_pFocus->setFocus(m_pMusicItem);
        }
    }
}

void MainScreen::onTouchesBegan(const TouchList& touches)
{
    // The two labels react only while the overlay is open.
    if (!m_bSettingsOpen)
        return;
    for (Touch* touch : touches) {
        Vec2 p = touch->getLocation();
        if (m_pExitLabel && m_pExitLabel->getBoundingBox().containsPoint(p)) {
            menuSettingCallback(this);
            // Handling stops at the first hit. Going on would let a second finger on the same
            // label toggle the overlay open again.
            return;
        }
        if (m_pTutorialLabel && m_pTutorialLabel->getBoundingBox().containsPoint(p)) {
            pressTutorialLabel();
            return;
        }
    }
}

void MainScreen::pressTutorialLabel()
{
    EasyTracker::sendEvent("MainScene", "button_press", "show_settings_tutorial", 0);
    // In memory only: the stored value keeps the tutorial as watched.
    Conf::getInstance()->tutorialWatched = false;
    // Closes the overlay and, with the flag now false, takes the tutorial branch.
    menuPlayCallback(this);
}

// Play first; then the buttons around it; the overlay's switches, social
// buttons and texts show only while it is open.
void MainScreen::addFocus()
{
    auto focus = Focus::create();
    // The member is a plain pointer; adding the focus as a child keeps it alive once the local
    // reference is gone.
    m_pFocus = focus.get();
    addChild(focus, Conf::getInstance()->zOrder + 10);
    for (MenuItem* item : std::initializer_list<MenuItem*>{
             m_pPlayItem, m_pShopItem, m_pGameServiceItem, m_pAchievementsItem, m_pLeaderboardItem, m_pDailyItem,
             m_pSettingsItem, m_pCarItem, m_pWorldItem, m_pTwitterRewardItem, m_pFacebookRewardItem, m_pMusicItem,
             m_pEffectsItem, m_pFacebookItem, m_pTwitterItem})
        m_pFocus->addMenuItem(item);
    // The two texts are not menu items, so they bring their own actions, the same ones
    // onTouchesBegan starts.
    m_pFocus->addItem(m_pExitLabel, [this] { menuSettingCallback(this); });
    m_pFocus->addItem(m_pTutorialLabel, [this] { pressTutorialLabel(); });
    m_pFocus->setFocus(m_pPlayItem);
}

void MainScreen::menuMusicCallback(Node*)
{
    Conf* conf = Conf::getInstance();
    AudioEngine& audio = AudioEngine::getInstance();
    // musicOn still holds the old state here: on means this press turns the music off.
    if (conf->musicOn) {
        audio.stopBackgroundMusic(false);
        setSwitchLook(m_pMusicItem, false, conf->musicOnButton, conf->musicOffButton);
        EasyTracker::sendEvent("MainScene", "button_press", "music_dis", 0);
    } else {
        audio.playBackgroundMusic(std::string(kMusic) + conf->soundExt, true);
        setSwitchLook(m_pMusicItem, true, conf->musicOnButton, conf->musicOffButton);
        EasyTracker::sendEvent("MainScene", "button_press", "music_ena", 0);
    }
    // The flag flips only after both branches have read it, and setMusicDefault follows so that it
    // runs with the new value.
    conf->musicOn = !conf->musicOn;
    conf->setMusicDefault();
}

void MainScreen::menuEffectCallback(Node*)
{
    Conf* conf = Conf::getInstance();
    if (conf->effectsOn) {
        setSwitchLook(m_pEffectsItem, false, conf->effectsOnButton, conf->effectsOffButton);
        EasyTracker::sendEvent("MainScene", "button_press", "effect_dis", 0);
    } else {
        // Switching effects on plays one crash sound as a sample; n = 2 gives audio/crash2 plus
        // the sound extension. It goes straight to the audio engine while effectsOn is still
        // false.
        uint32_t n = Conf::randomValueBetween(1, 3);
        AudioEngine::getInstance().playEffect("audio/crash" + std::to_string(n) + conf->soundExt, false, 1.0f, 0.0f,
                                              1.0f);
        setSwitchLook(m_pEffectsItem, true, conf->effectsOnButton, conf->effectsOffButton);
        EasyTracker::sendEvent("MainScene", "button_press", "effect_ena", 0);
    }
    // Flipped after the branches, as for the music, and before setEffectDefault.
    conf->effectsOn = !conf->effectsOn;
    conf->setEffectDefault();
}

namespace {
// Pays a social offer once.
void claimOffer(size_t k)
{
    Conf* conf = Conf::getInstance();
    // Nothing here touches the reward label; it is hidden at the next onEnter or when the settings
    // close.
    conf->claimOffer(conf->freeCoins.at(k));
}
} // namespace

void MainScreen::menuTwitCallback2(Node*)
{
    EasyTracker::sendEvent("MainSceene", "button_press", "go_to_twitter_reward", 0);
    openURL(web::kTwitterPage);
    // Index 1 must stay the Twitter entry of freeCoins, as in hideClaimedRewardLabels.
    claimOffer(1);
}

void MainScreen::menuFbookCallback2(Node*)
{
    EasyTracker::sendEvent("MainSceene", "button_press", "go_to_facebook_reward", 0);
    openURL(web::kFacebookPage);
    claimOffer(0);
}

// Opens the same page as the reward button but claims nothing; the Facebook pair is split in the
// same way.
void MainScreen::menuTwitCallback(Node*)
{
    EasyTracker::sendEvent("MainSceene", "button_press", "go_to_twitter", 0);
    openURL(web::kTwitterPage);
}

void MainScreen::menuFbookCallback(Node*)
{
    EasyTracker::sendEvent("MainSceene", "button_press", "go_to_facebook", 0);
    openURL(web::kFacebookPage);
}

void MainScreen::menuGooglePlayCallback(Node*)
{
    EasyTracker::sendEvent("MainSceene", "button_press", "GooglePlay", 0);
    GameSharing::UserLogIn();
    // UserLogIn returns no result, so the availability is asked again one second later. A sign-in
    // that takes longer shows at the next onEnter.
    runAction(Sequence::create({DelayTime::create(1.0f), CallFunc::create([this] { checkGPG(); })}));
}

void MainScreen::menuGooglePlayACallback(Node*)
{
    EasyTracker::sendEvent("MainSceene", "button_press", "GooglePlayA", 0);
    // No check is needed here, as GameSharing tests the availability itself and does nothing
    // without the service.
    GameSharing::ShowAchievementsUI();
}

void MainScreen::menuGooglePlayLCallback(Node*)
{
    EasyTracker::sendEvent("MainSceene", "button_press", "GooglePlayL", 0);
    GameSharing::ShowLeaderboards(0);
}

void MainScreen::checkGPG()
{
    Conf* conf = Conf::getInstance();
    // The sign-in button and the pair for achievements and leaderboard exclude each other, so each
    // branch sets all three.
    if (GameSharing::getGPG()) {
        show(m_pGameServiceItem, false);
        show(m_pAchievementsItem, true);
        show(m_pLeaderboardItem, true);
        // Runs on every check that finds the service, so each entry to this screen also passes on
        // the achievements and the high score.
        conf->updateAchievmentsOnline();
        conf->checkLeaderboard(conf->highScore);
    } else {
        show(m_pGameServiceItem, true);
        show(m_pAchievementsItem, false);
        show(m_pLeaderboardItem, false);
    }
}

void MainScreen::menuShopCallback(Node*)
{
    EasyTracker::sendEvent("MainSceene", "button_press", "shop_enter", 0);
    // A scene that cannot be created is not pushed, and the main screen stays; the daily and
    // selector callbacks work alike.
    if (auto shop = ShopScene::createScene(0))
        Director::getInstance().pushScene(shop, TransitionType::Fade, 0.1f);
}

void MainScreen::menuDailyGoodCallback(Node*)
{
    EasyTracker::sendEvent("MainSceene", "button_press", "DailyGoodie", 0);
    if (auto daily = DailyGoodieScene::createScene())
        Director::getInstance().pushScene(daily, TransitionType::Fade, 0.1f);
}

// kind is passed on unchanged and picks what the selector offers.
void MainScreen::menuSelectCallback(Node*, int32_t kind)
{
    if (auto selector = ItemSelector::createScene(kind))
        Director::getInstance().pushScene(selector, TransitionType::Fade, 0.1f);
}

void MainScreen::openURL(const char* url) { Conf::getInstance()->openURL(url); }
