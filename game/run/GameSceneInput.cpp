// The run's lanes, touches and keys.
#include "game/run/GameScene.h"

#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/render/Label.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "game/bridge/EasyTracker.h"
#include "game/state/Conf.h"

#include <algorithm>

using namespace engine;

void GameScene::changeLane(int direction)
{
    const float lane = static_cast<float>(Conf::getInstance()->lane);
    const Vec2 move(0, lane * static_cast<float>(direction));
    // Moves stack: a change that starts while another runs adds its own lane.
    const float d = static_cast<float>(30.0 / static_cast<double>(std::max(m_nBackgroundSpeed, 1u)));

    m_pPlayer->setLocalZOrder(m_pPlayer->getLocalZOrder() - direction);
    m_pPlayer->runAction(MoveBy::create(d, move));
    if (m_pSmoke)
        m_pSmoke->runAction(MoveBy::create(d, move));
    if (m_pFire) {
        m_pFire->setLocalZOrder(m_pFire->getLocalZOrder() - direction);
        m_pFire->runAction(MoveBy::create(d, move));
    }
    for (Sprite* wheel : {m_pRearWheel, m_pFrontWheel})
        if (wheel)
            wheel->setLocalZOrder(m_pPlayer->getLocalZOrder());
}

bool GameScene::hits(Node* node, const Vec2& worldPoint) const
{
    return node && node->getBoundingBox().containsPoint(convertToNodeSpace(worldPoint));
}

void GameScene::onTouchesBegan(const TouchList& touches)
{
    if (touches.empty())
        return;
    const Vec2 first = touches.front()->getLocation();

    // 1. The pause overlay.
    if (m_bPaused) {
        if (hits(m_pMusicOn, first))
            menuMusicCallback(nullptr);
        else if (hits(m_pEffectsOn, first))
            menuEffectCallback(nullptr);
        else if (hits(m_pResumeLabel, first))
            menuPauseCallback(nullptr);
        else if (hits(m_pExitLabel, first))
            menuExitCallback(nullptr);
        return;
    }

    // 2. The result panel with its shop.
    if (m_bResultShown) {
        for (int i = 0; i < 3; ++i) {
            Sprite* icon = m_pShopIcons[static_cast<size_t>(i)];
            if (icon && icon->isVisible() && hits(icon, first)) {
                buy(i);
                updateShopIcons();
                return;
            }
        }
        if (hits(m_pExitLabel, first)) {
            EasyTracker::sendEvent("GameScene", "button_press", "GameOver_exit_button", 0);
            restartCallback(nullptr);
        }
        return;
    }

    // 3. The end sequence takes no input.
    if (m_bGameOver)
        return;

    // 4. The revive question.
    if (m_bShowReviveScreen) {
        for (Touch* touch : touches) {
            const Vec2 p = touch->getLocation();
            if (hits(m_pYes, p)) {
                resumeGame();
                return;
            }
            if (hits(m_pNo, p)) {
                m_bWon = false;
                GameOver();
                return;
            }
        }
        return;
    }

    // 5. Steering: left half farther, right half nearer.
    if (m_bFinished)
        return;
    for (Touch* touch : touches) {
        const float f = touch->getLocation().x / m_visibleSize.width;
        if (f <= 0.5f)
            steer(+1);
        else if (f <= 1.0f)
            steer(-1);
    }
}

void GameScene::steer(int direction)
{
    if (direction > 0 && m_nLane < 4) {
        m_nLane += 1;
        changeLane(+1);
    } else if (direction < 0 && m_nLane > 1) {
        changeLane(-1);
        m_nLane -= 1;
    }
}

void GameScene::onTouchesEnded(const TouchList&) {}

// Up and Down steer as taps on the two halves do, on the street only; on an
// overlay the menu focus has them. Every other key is a hardware key.
void GameScene::onKeyPressed(KeyCode key)
{
    if (key == kKeyUp || key == kKeyDown) {
        if (!m_bPaused && !m_bResultShown && !m_bGameOver && !m_bShowReviveScreen && !m_bFinished)
            steer(key == kKeyUp ? +1 : -1);
        return;
    }
    EasyTracker::sendEvent("GameScene", "button_press", "hardware_button_press", 0);
}

void GameScene::onKeyReleased(KeyCode key)
{
    if (key == kKeyUp || key == kKeyDown)
        return;
    log("GS: Key");
    EasyTracker::sendEvent("GameScene", "button_press", "hardware_button_release", 0);
    if (!m_bGameOver && !m_bPaused && !m_bResultShown)
        menuPauseCallback(nullptr);
}
