// The pause overlay with its sound switches, and the shop of the result panel.
#include "game/run/GameScene.h"
#include "game/shop/ShopScene.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Menu.h"
#include "game/bridge/EasyTracker.h"
#include "game/hud/HUD.h"
#include "game/run/OverlayParts.h"
#include "game/state/Conf.h"

using namespace engine;

using overlay::setShown;

void GameScene::menuPauseCallback(Node*)
{
    const Conf* conf = Conf::getInstance();
    if (!m_bPaused) {
        // 1, 2. Freeze the street.
        log("GS: pause");
        EasyTracker::sendEvent("GameScene", "button_press", "pause", 0);
        pauseChildren();
        // 3. The overlay; it covers the revive question when that is up.
        m_bPaused = true;
        setShown(m_pDimmer, true);
        setShown(m_pHud, false);
        setShown(m_pPauseMenu, false);
        if (m_bShowReviveScreen)
            m_reviveQuestion.show(false);
        // 4. Each switch in its stored state.
        m_pauseOverlay.open(conf->effectsOn, conf->musicOn);
        focusOn(m_pauseOverlay.m_pResumeLabel);
        // 5.
        log("%s\n", TextureCache::getInstance().getCachedTextureInfo().c_str());
        log("GS: Paused");
        return;
    }

    // "Resume".
    EasyTracker::sendEvent("GameScene", "button_press", "unpause", 0);
    m_bPaused = false;
    m_pauseOverlay.close();
    if (m_bShowReviveScreen) {
        // Back to the revive question: the street stays frozen until it is answered.
        m_reviveQuestion.show(true);
        focusOn(m_reviveQuestion.m_pYes);
    } else {
        resumeChildren();
        setShown(m_pDimmer, false);
        setShown(m_pHud, true);
        setShown(m_pPauseMenu, true);
    }
    log("GS: Resumed");
}

void GameScene::menuEffectCallback(Node*)
{
    Conf* conf = Conf::getInstance();
    log("GS: Effect callback");
    if (conf->effectsOn) {
        m_pauseOverlay.showEffects(false);
        EasyTracker::sendEvent("GameScene", "button_press", "effect_dis", 0);
    } else {
        // A sample of what the switch turns on.
        playEffect(m_crashSounds[m_nCrashSound]);
        if (++m_nCrashSound >= m_crashSounds.size())
            m_nCrashSound = 0;
        m_pauseOverlay.showEffects(true);
        EasyTracker::sendEvent("GameScene", "button_press", "effect_ena", 0);
    }
    conf->effectsOn = !conf->effectsOn;
    conf->setEffectDefault();
}

void GameScene::menuMusicCallback(Node*)
{
    Conf* conf = Conf::getInstance();
    log("GS: Music callback");
    AudioEngine& audio = AudioEngine::getInstance();
    if (conf->musicOn) {
        audio.stopBackgroundMusic();
        m_pauseOverlay.showMusic(false);
        EasyTracker::sendEvent("GameScene", "button_press", "music_dis", 0);
    } else {
        audio.playBackgroundMusic("audio/music" + conf->soundExt, true);
        m_pauseOverlay.showMusic(true);
        EasyTracker::sendEvent("GameScene", "button_press", "music_ena", 0);
    }
    conf->musicOn = !conf->musicOn;
    conf->setMusicDefault();
}

void GameScene::menuExitCallback(Node*)
{
    EasyTracker::sendEvent("GameScene", "button_press", "pause_exit_button", 0);
    // Leaving from the overlay keeps none of the run's coins.
    m_bResultShown = true;
    m_bGameOver = true;
    restartCallback(nullptr);
}

void GameScene::menuShopCallback(Node*)
{
    EasyTracker::sendEvent("GameScene", "button_press", "shop_enter", 0);
    // The run stays underneath with its result panel; leaving the shop pops back to it.
    if (RefPtr<Scene> shop = ShopScene::createScene(1))
        Director::getInstance().pushScene(shop, TransitionType::Fade, 0.1f);
}

void GameScene::buy(int item)
{
    Conf* conf = Conf::getInstance();
    if (item < 0 || item > 2)
        return;
    // Coins must exceed the price; a sold-out item is never bought again.
    if (!conf->buyRow(conf->shopItems.at(static_cast<size_t>(item)), Conf::Afford::Exceed, 1500))
        return;
    EasyTracker::sendEvent("GameScene", "button_press", "car upgrade", item);
}

void GameScene::updateShopIcons()
{
    m_resultPanel.updateIcons();
    if (m_pHud)
        m_pHud->updateShop();
}
