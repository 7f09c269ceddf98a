// Contacts of the player's car: pizza sales, surprise boxes and crashes.
#include "game/run/GameScene.h"

#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/DrawNode.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "game/hud/HUD.h"
#include "game/state/Conf.h"
#include "game/street/ObjectCreator.h"
#include "game/street/StreetNumbers.h"

#include <algorithm>

using namespace engine;

namespace {
constexpr int kCustomerTag = 2;
constexpr int kBoxTag = 4;
} // namespace

uint32_t GameScene::saleCoins() const
{
    const Conf* conf = Conf::getInstance();
    return static_cast<uint32_t>(conf->pizzaCoins) + 10u * conf->shopItems.at(2).count;
}

bool GameScene::onCollisionBegin(PhysicsContact& contact)
{
    // 1. Overlays and the end take no contacts; the drive-off after the goal
    // and the frozen street under the revive question do.
    const Phase p = phase();
    if (p == Phase::Paused || p == Phase::ResultPanel || p == Phase::Ending)
        return false;

    // 2. Only contacts of the player's car count.
    const int a = contact.getTagA(), b = contact.getTagB();
    if (a != kPlayerTag && b != kPlayerTag)
        return false;
    Node* other = a == kPlayerTag ? contact.getNodeB() : contact.getNodeA();
    if (!other)
        return false;
    Conf* conf = Conf::getInstance();
    const float lane = static_cast<float>(conf->lane);

    // 3. A customer buys a pizza.
    if (a == kCustomerTag || b == kCustomerTag) {
        const uint32_t s = saleCoins();
        m_nCoins += s;
        m_nPizzas += 1;
        m_nStreak += 1;
        m_nBestStreak = std::max(m_nBestStreak, m_nStreak);
        updateMoney();
        if (m_pHud)
            m_pHud->updateIntel(m_text.format("+ $%u", s));
        removeNode(other);
        return true;
    }

    // 4. A surprise box.
    if (a == kBoxTag || b == kBoxTag) {
        removeNode(other);
        m_pPlayer->runAction(
            Sequence::create({ScaleTo::create(0.1f, 1.0f), ScaleTo::create(0.1f, 0.2f), ScaleTo::create(0.1f, 1.0f)}));
        receivedBox();
        return true;
    }

    // 5. A crash with traffic.
    if (Sprite* cloud = m_pFactory->createCrashCloud()) {
        cloud->setPosition(other->getPositionX() - 0.5f * lane, other->getPositionY());
        cloud->setVisible(true);
        cloud->runAction(Sequence::create({FadeIn::create(0.1f), FadeOut::create(0.4f), Hide::create()}));
    }
    removeNode(other);
    if (m_bHit)
        return false; // immune: the other car is wrecked, nothing else
    if (!m_bAttack) {
        if (m_pCrashFlash) {
            m_pCrashFlash->setVisible(true);
            m_pCrashFlash->runAction(Sequence::create({FadeIn::create(0.01f), FadeOut::create(0.01f),
                                                       FadeIn::create(0.01f), FadeOut::create(0.01f), Hide::create()}));
        }
        m_pPlayer->runAction(Sequence::create({FadeOut::create(0.2f), FadeIn::create(0.2f)}));
        m_nStreak = 0;
    }
    if (conf->effectsOn) {
        playEffect(m_crashSounds[m_nCrashSound]);
        if (++m_nCrashSound >= m_crashSounds.size())
            m_nCrashSound = 0;
    }
    if (m_bAttack) {
        const uint32_t s = saleCoins();
        m_nCoins += s;
        updateMoney();
        if (m_pHud)
            m_pHud->updateIntel(m_text.format("+ $%u", s));
        return false;
    }
    m_bHit = true;
    m_pPlayer->runAction(
        Sequence::create({DelayTime::create(street::kImmunitySeconds), CallFunc::create([this] { setVincible(); })}));
    m_nLives -= std::min(m_nLives, 1u);
    setLife();
    if (m_nLives == 0) {
        // The pending end of immunity goes too: the car stays safe until the answer.
        m_pPlayer->stopAllActions();
        runAction(CallFunc::create([this] { revive(); }));
    }
    return true;
}

void GameScene::removeNode(Node* node)
{
    const float width = node->getContentSize().width;
    node->runAction(
        Sequence::create({FadeOut::create(0.05f), CallFunc::create([node, width] { node->setPosition(-width / 2, 0); }),
                          CallFunc::create([this, node] { disablePhysics(node); }), Hide::create()}));
}

void GameScene::receivedBox()
{
    Conf* conf = Conf::getInstance();
    const uint32_t r = Conf::randomValueBetween(0, 7);
    log("GS: box%d", r);
    const uint32_t coins = static_cast<uint32_t>(conf->pizzaCoins);
    switch (r) {
    case 0: // one life, never above the lives bought
        m_nLives += 1;
        setLife();
        if (m_pHud)
            m_pHud->updateIntel(conf->oneUpText);
        break;
    case 1:
    case 3:
    case 4:
    case 5:
        m_nCoins += coins;
        updateMoney();
        if (m_pHud)
            m_pHud->updateIntel(m_text.format("+ $%u", coins));
        break;
    case 6:
        m_nCoins += 10 * coins;
        updateMoney();
        if (m_pHud)
            m_pHud->updateIntel(m_text.format("+ $%u", 10 * coins));
        break;
    case 2: {
        // Attack mode: crashes pay until the screen pulses and the car blinks.
        m_bAttack = true;
        if (m_pFire)
            m_pFire->setVisible(true);
        const float d = street::attackSeconds(conf->screenWidth, m_nBackgroundSpeed);
        runAction(Sequence::create({DelayTime::create(d), ScaleTo::create(0.1f, 0.95f), ScaleTo::create(0.1f, 1.05f),
                                    ScaleTo::create(0.1f, 0.95f), ScaleTo::create(0.1f, 1.05f),
                                    ScaleTo::create(0.1f, 0.95f), ScaleTo::create(0.1f, 1.0f)}));
        m_pPlayer->runAction(
            Sequence::create({DelayTime::create(d), ScaleTo::create(0.1f, 1.0f), ScaleTo::create(0.1f, 0.2f),
                              ScaleTo::create(0.1f, 1.0f), FadeOut::create(0.2f), FadeIn::create(0.2f),
                              CallFunc::create([this] { setVincible(); })}));
        break;
    }
    case 7: // two more cars at once
        spawnTraffic();
        spawnTraffic();
        if (m_pHud)
            m_pHud->updateIntel("Attack");
        break;
    default: break;
    }
}

void GameScene::updateMoney()
{
    Conf* conf = Conf::getInstance();
    if (m_pHud)
        m_pHud->setMoney(m_text.format("$%u", m_nCoins));
    if (Sprite* bag = m_pFactory->createDollar()) {
        // One bag for every sale: a new one cuts the last one's flight short.
        bag->stopAllActions();
        bag->setPosition(m_pPlayer->getPosition());
        bag->setLocalZOrder(10);
        bag->setVisible(true);
        bag->runAction(Sequence::create(
            {FadeIn::create(0.1f),
             MoveTo::create(0.2f, Vec2(bag->getPositionX(), bag->getPositionY() + static_cast<float>(conf->lane))),
             FadeOut::create(0.4f), Hide::create()}));
    }
    m_pPlayer->runAction(
        Sequence::create({ScaleTo::create(0.1f, 1.2f), ScaleTo::create(0.1f, 0.2f), ScaleTo::create(0.1f, 1.0f)}));
    if (conf->effectsOn)
        playEffect(m_cashSound);
}

void GameScene::setLife()
{
    const Conf* conf = Conf::getInstance();
    // 1. The car smokes on its last life.
    if (m_pSmoke)
        m_pSmoke->setVisible(m_nLives < 2);
    // 2. A life from a box never goes above the lives bought.
    m_nLives = std::min(m_nLives, conf->shopItems.at(0).count);
    // 3.
    if (m_pHud)
        m_pHud->setLife(static_cast<int32_t>(m_nLives));
}

void GameScene::setVincible()
{
    const Conf* conf = Conf::getInstance();
    if (m_pFire)
        m_pFire->setVisible(false);
    for (Sprite* wheel : {m_pRearWheel, m_pFrontWheel})
        if (wheel) {
            wheel->stopAllActions();
            spinWheel(wheel);
        }
    m_bHit = false;
    m_bAttack = false;
    // Ends the pulse of attack mode.
    stopAllActions();
    setScale(1.0f);

    // Nodes parked under the tags 630 to 668 drive off the left edge, sooner the
    // farther left they are. Nothing in the run carries these tags today.
    const float W = m_visibleSize.width;
    const float base = conf->screenWidth * 0.3f / static_cast<float>(std::max(m_nBackgroundSpeed, 1u));
    for (int tag = 630; tag <= 668; ++tag) {
        Node* node = getChildByTag(tag);
        if (!node)
            continue;
        node->setTag(700);
        const float x = node->getPositionX();
        float seconds = base;
        if (x >= 0.75f * W)
            seconds *= 0.75f;
        else if (x >= 0.5f * W)
            seconds *= 0.5f;
        else if (x >= 0.25f * W)
            seconds *= 0.25f;
        node->runAction(
            Sequence::create({MoveTo::create(seconds, Vec2(-node->getContentSize().width / 2, node->getPositionY())),
                              CallFunc::create([this, node] { disablePhysics(node); })}));
    }
}

void GameScene::disablePhysics(Node* node)
{
    if (PhysicsBody* body = node ? node->getPhysicsBody() : nullptr)
        body->setEnabled(false);
}

void GameScene::enablePhysics(Node* node)
{
    if (PhysicsBody* body = node ? node->getPhysicsBody() : nullptr)
        body->setEnabled(true);
}
