// The run's lanes, touches and keys.
#include "game/run/GameScene.h"

#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/render/Label.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Menu.h"
#include "game/bridge/EasyTracker.h"
#include "game/state/Conf.h"
#include "game/street/StreetNumbers.h"

#include <algorithm>

using namespace engine;

void GameScene::changeLane(int direction)
{
    const float lane = static_cast<float>(Conf::getInstance()->lane);
    const Vec2 move(0, lane * static_cast<float>(direction));
    // Moves stack: a change that starts while another runs adds its own lane.
    const float d = street::laneChangeSeconds(m_nBackgroundSpeed);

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

// Each item presses as a tap on it does: through its overlay's press. Only
// the overlays' items are in it (not the pause button), so on the street it
// has nothing to show and Up and Down reach the run. The order is the one it
// falls back on: the revive question's "Yes" first, then "Resume", then "Exit".
void GameScene::addFocus()
{
    auto focus = Focus::create();
    m_pFocus = focus.get();
    addChild(focus, Conf::getInstance()->zOrder + 10);
    using Revive = ReviveQuestion::Button;
    using Pause = PauseOverlay::Button;
    focus->addItem(m_reviveQuestion.m_pYes, [this] { m_reviveQuestion.press(Revive::Yes); });
    focus->addItem(m_reviveQuestion.m_pNo, [this] { m_reviveQuestion.press(Revive::No); });
    focus->addItem(m_pauseOverlay.m_pResumeLabel, [this] { m_pauseOverlay.press(Pause::Resume); });
    // "Exit" is the pause overlay's and the result panel's.
    focus->addItem(m_pauseOverlay.m_pExitLabel, [this] {
        if (phase() == Phase::Paused)
            m_pauseOverlay.press(Pause::Exit);
        else if (phase() == Phase::ResultPanel)
            m_resultPanel.press(ResultPanel::kExit);
    });
    // A switch stays focused as it flips between its two pictures.
    for (Sprite* music : {m_pauseOverlay.m_pMusicOn, m_pauseOverlay.m_pMusicOff})
        focus->addItem(music, [this] {
            m_pauseOverlay.press(Pause::Music);
            focusOn(Conf::getInstance()->musicOn ? m_pauseOverlay.m_pMusicOn : m_pauseOverlay.m_pMusicOff);
        });
    for (Sprite* effects : {m_pauseOverlay.m_pEffectsOn, m_pauseOverlay.m_pEffectsOff})
        focus->addItem(effects, [this] {
            m_pauseOverlay.press(Pause::Effects);
            focusOn(Conf::getInstance()->effectsOn ? m_pauseOverlay.m_pEffectsOn : m_pauseOverlay.m_pEffectsOff);
        });
    for (int i = 0; i < ResultPanel::kItems; ++i)
        focus->addItem(m_resultPanel.m_pShopIcons[static_cast<size_t>(i)], [this, i] {
            if (phase() == Phase::ResultPanel)
                m_resultPanel.press(i);
        });
    focus->addMenu(m_pShopMenu);
}

void GameScene::focusOn(Node* node)
{
    if (m_pFocus)
        m_pFocus->setFocus(node);
}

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
