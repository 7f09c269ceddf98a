// The end of a run: the revive question, the end sequence and the result panel.
#include "game/run/GameScene.h"

#include "engine/actions/Actions.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Menu.h"
#include "game/bridge/EasyTracker.h"
#include "game/hud/HUD.h"
#include "game/run/ParticleScale.h"
#include "game/state/Conf.h"
#include "game/street/StreetNumbers.h"

using namespace engine;

namespace {
ShopItem& motorOil() { return Conf::getInstance()->shopItems.at(3); }
} // namespace

void GameScene::pauseChildren()
{
    for (Node* child : getChildren())
        child->pause();
    // The focus keeps following the overlays on the frozen street.
    if (m_pFocus)
        m_pFocus->resume();
}

void GameScene::resumeChildren()
{
    for (Node* child : getChildren())
        child->resume();
}

void GameScene::placeCarOnLane()
{
    // A lane change tapped just before the question was frozen with the street;
    // resumed, it would carry the car a lane past the lane it counts.
    m_pPlayer->stopAllActions();
    m_pPlayer->setPosition(m_pPlayer->getPositionX(), laneHeight(m_nLane));
    m_pPlayer->setLocalZOrder(5 - m_nLane);
    // A crash on the last life stops the car's actions wherever they were.
    m_pPlayer->setScale(1.0f);
    m_pPlayer->setOpacity(255);
}

void GameScene::revive()
{
    // 1. Without oil the run is over.
    const uint32_t oil = motorOil().count;
    if (oil == 0) {
        GameOver();
        return;
    }
    // 2. Freeze the street.
    pauseChildren();
    stopAllActions();
    setScale(1.0f); // in case the pulse of attack mode was cut short
    unscheduleUpdate();
    // 3.
    if (m_pDimmer)
        m_pDimmer->setVisible(true);
    if (m_pHud)
        m_pHud->setVisible(false);
    if (m_pPauseMenu)
        m_pPauseMenu->setVisible(false);
    // 4. The question with the cans left.
    m_reviveQuestion.setCans(oil);
    // 5. A question that came due under the pause overlay waits beneath it.
    m_reviveQuestion.show(!m_bPaused);
    if (!m_bPaused)
        focusOn(m_reviveQuestion.m_pYes);
    m_bShowReviveScreen = true;
    log("GS !m_bShowReviveScreen");
}

void GameScene::resumeGame()
{
    // 1, 2. One can, stored at once.
    ShopItem& oil = motorOil();
    if (oil.count == 0)
        return;
    Conf::getInstance()->moveMoney(0, Conf::kRows, [&oil] { oil.count -= 1; });
    // 3.
    resumeChildren();
    scheduleUpdate();
    // 4.
    m_reviveQuestion.show(false);
    if (m_pDimmer)
        m_pDimmer->setVisible(false);
    m_bShowReviveScreen = false;
    if (m_pHud)
        m_pHud->setVisible(true);
    if (m_pPauseMenu)
        m_pPauseMenu->setVisible(true);
    // 5. One life; the car keeps smoking.
    m_nLives += 1;
    setLife();
    // 6. Back on its lane.
    placeCarOnLane();
    // 7. A moment of immunity.
    m_bHit = true;
    m_pPlayer->runAction(
        Sequence::create({DelayTime::create(street::kImmunitySeconds), CallFunc::create([this] { setVincible(); })}));
}

void GameScene::GameOver()
{
    // 1. Only once.
    if (m_bGameOver || m_bResultShown)
        return;
    // 2. The end can come while the pause overlay is up (a revive without oil
    // queued just before it opened); the panel replaces the overlay.
    m_bGameOver = true;
    m_bPaused = false;
    // 3. Everything but the car and the crash clouds disappears.
    for (Node* child : getChildren())
        if (child->getTag() != kPlayerTag) {
            child->pause();
            child->setVisible(false);
        }
    // 4. The HUD carries the result panel, so it must keep running.
    if (m_pHud) {
        m_pHud->setVisible(true);
        m_pHud->resume();
    }
    // So must the focus, which takes the panel's keys.
    if (m_pFocus) {
        m_pFocus->setVisible(true);
        m_pFocus->resume();
    }
    unscheduleUpdate();
    if (m_pDimmer)
        m_pDimmer->setVisible(true);
    stopAllActions();
    setScale(1.0f); // the goal can come in the middle of the pulse of attack mode
    // 5.
    prepareShop();
}

void GameScene::prepareShop()
{
    Conf* conf = Conf::getInstance();

    // 1. A lost run burns and offers the shop.
    if (!m_bWon) {
        if (m_pSmoke) {
            m_pSmoke->resume();
            m_pSmoke->setGravity(Vec2::ZERO);
            m_pSmoke->setVisible(true);
        }
        const Size car = m_pPlayer->getContentSize();
        if (RefPtr<ParticleSystem> fire = ParticleSystem::createFire()) {
            fire->setPosition(m_pPlayer->getPosition() - Vec2(car.width / 4, car.height / 4));
            fire->setScale(particleScale(1));
            addChild(fire, m_pPlayer->getLocalZOrder() + 1);
        }
        if (m_pShopMenu) {
            m_pShopMenu->setVisible(true);
            m_pShopMenu->resume();
        }
        if (conf->effectsOn)
            playEffect("audio/fire" + conf->soundExt);
    }

    // 2. The coins, doubled.
    std::string first = "\nCoins $" + std::to_string(m_nCoins);
    m_nCoins *= 2;
    first += " x" + std::to_string(2) + " = $" + std::to_string(m_nCoins);

    // 3. The distance; the results settle the high score and achievements.
    // The coins are the player's in the same batch (step 5), so a kill never
    // keeps the high score without the coins or the other way round.
    // A win is counted and reported here rather than on the goal's frame, so
    // that the drive-off, still a frame of driving, allocates nothing.
    std::string second = "\n\nDistance  " + std::to_string(m_nDistance) + "m";
    if (m_bWon) {
        conf->setVictoryAchievement();
        EasyTracker::sendEvent("GameScene", "Game Win", "", 0);
    }
    bool best = false;
    conf->moveMoney(m_nCoins, Conf::kNoGoods, [&] {
        best = conf->checkAchievements(static_cast<int32_t>(m_nDistance), static_cast<int32_t>(m_nCoins),
                                       static_cast<int32_t>(m_nPizzas), static_cast<int32_t>(m_nBestStreak));
    });
    if (best)
        second += "\nNew Highscore!";
    else
        second += "\nHighscore " + std::to_string(conf->highScore) + "m";

    // 4.
    if (m_pHud) {
        m_pHud->GameOver(m_bWon ? "You Won!!!" : "Game Over", first, second);
        m_pHud->shopInfo();
    }
    // 6 to 8.
    updateShopIcons();
    m_bResultShown = true;
    m_bGameOver = false;
    if (m_pHud)
        m_pHud->updateShop();
    m_resultPanel.showExit();
    focusOn(getExitLabel());
}

void GameScene::restartCallback(Node*)
{
    if (!m_bGameOver && !m_bResultShown)
        return;
    if (m_bLeft)
        return;
    m_bLeft = true;
    log("GS: new game");
    AudioEngine::getInstance().stopAllEffects();
    Director::getInstance().popScene();
}
