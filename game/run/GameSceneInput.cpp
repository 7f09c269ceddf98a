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

void GameScene::onTouchesBegan(const TouchList& touches)
{
    if (touches.empty())
        return;
    const Vec2 first = touches.front()->getLocation();
    switch (phase()) {
    case Phase::Paused: m_pauseOverlay.tap(first); return;
    case Phase::ResultPanel: m_resultPanel.tap(first); return;
    case Phase::ReviveQuestion: m_reviveQuestion.tap(touches); return;
    case Phase::Ending: // the end sequence and the drive-off take no input
    case Phase::Won: return;
    case Phase::Driving: break;
    }
    // Steering: left half farther, right half nearer.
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
        if (phase() == Phase::Driving)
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
    // A key never closes the overlay, nor opens it over the end of the run.
    const Phase p = phase();
    if (p != Phase::Paused && p != Phase::ResultPanel && p != Phase::Ending)
        menuPauseCallback(nullptr);
}
