#pragma once

#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"

class ObjectCreator;

// The game's home: the hour-tinted skyline, the title, play, the shop, the
// daily reward, settings, the game service, the selected car and world, and
// two social buttons with a one-time reward.
class MainScreen : public engine::Layer {
public:
    static engine::RefPtr<engine::Scene> createScene();
    static engine::RefPtr<MainScreen> create();
    ~MainScreen() override;
    bool init() override;
    void onEnter() override;

    void menuPlayCallback(engine::Node* sender);
    void menuShopCallback(engine::Node* sender);
    void menuSettingCallback(engine::Node* sender);
    void menuDailyGoodCallback(engine::Node* sender);
    void menuMusicCallback(engine::Node* sender);
    void menuEffectCallback(engine::Node* sender);
    void menuTwitCallback2(engine::Node* sender);
    void menuFbookCallback2(engine::Node* sender);
    void menuTwitCallback(engine::Node* sender);
    void menuFbookCallback(engine::Node* sender);
    void menuGooglePlayCallback(engine::Node* sender);
    void menuGooglePlayACallback(engine::Node* sender);
    void menuGooglePlayLCallback(engine::Node* sender);
    void menuSelectCallback(engine::Node* sender, int32_t kind);
    void checkGPG();
    void openURL(const char* url);

    bool isSettingsOpen() const { return m_bSettingsOpen; }

    engine::Size m_visibleSize;
    engine::Label* m_pTitleLabel = nullptr;
    engine::Label* m_pFacebookLabel = nullptr;
    engine::Label* m_pTwitterLabel = nullptr;
    engine::MenuItemSprite* m_pEffectsItem = nullptr;
    engine::MenuItemSprite* m_pMusicItem = nullptr;
    engine::MenuItemSprite* m_pShopItem = nullptr;
    engine::MenuItemSprite* m_pGameServiceItem = nullptr;
    engine::MenuItemSprite* m_pAchievementsItem = nullptr;
    engine::MenuItemSprite* m_pLeaderboardItem = nullptr;
    engine::MenuItemSprite* m_pCarItem = nullptr;
    engine::MenuItemSprite* m_pWorldItem = nullptr;
    ObjectCreator* m_pFactory = nullptr;
    bool m_bSettingsOpen = false;
    engine::Label* m_pExitLabel = nullptr;
    engine::Label* m_pTutorialLabel = nullptr;
    engine::DrawNode* m_pDimmer = nullptr;
    engine::Menu* m_pSettingsMenu = nullptr;
    engine::Menu* m_pRewardMenu = nullptr;

    // The items of the main menu, play and the rewards, for tests and tools.
    engine::MenuItemSprite* m_pPlayItem = nullptr;
    engine::MenuItemSprite* m_pSettingsItem = nullptr;
    engine::MenuItemSprite* m_pDailyItem = nullptr;
    engine::MenuItemSprite* m_pFacebookRewardItem = nullptr;
    engine::MenuItemSprite* m_pTwitterRewardItem = nullptr;
    engine::MenuItemSprite* m_pFacebookItem = nullptr;
    engine::MenuItemSprite* m_pTwitterItem = nullptr;
    // Keys and gamepads: the focused button.
    engine::Focus* m_pFocus = nullptr;

    // What a driving tool taps on this screen: the button that starts a run,
    // and the label that closes the settings overlay.
    engine::Node* playButton() const { return m_pPlayItem; }
    engine::Node* settingsExit() const { return m_pExitLabel; }

private:
    struct Buttons;
    // The steps of init(), in their order.
    void addBackground();
    void addTitleAndPlay(Buttons& buttons);
    void addOverlayTexts();
    void addSwitches(Buttons& buttons);
    void addRewards(Buttons& buttons);
    void addButtons(Buttons& buttons);
    void addMenus(const Buttons& buttons);
    void addInput();
    void addFocus();
    // The overlay's texts, answered by touches and the focus alike.
    void pressTutorialLabel();
    void onTouchesBegan(const engine::TouchList& touches);
    void setSwitchLook(engine::MenuItemSprite* item, bool on, const std::string& onPicture,
                       const std::string& offPicture);
    void hideClaimedRewardLabels();
    void setPictures(engine::MenuItemSprite* item, const std::string& picture);
};
