// The run scene: making it, its set-up and the frame update.
#include "game/run/GameScene.h"

#include "engine/actions/Actions.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/MessageBox.h"
#include "game/bridge/EasyTracker.h"
#include "game/hud/HUD.h"
#include "game/run/OverlayParts.h"
#include "game/run/ParticleScale.h"
#include "game/shop/WorldSheets.h"
#include "game/state/Conf.h"
#include "game/state/TextOutline.h"
#include "game/street/ObjectCreator.h"
#include "game/street/ParallaxNodeExtras.h"
#include "game/street/PlayerCar.h"
#include "game/street/StreetNumbers.h"

#include <algorithm>

using namespace engine;

namespace {

using overlay::framePicture;

// The rectangle starts hidden. addOverlays() uses it for the crash flash and the dimmer, so both
// are already in the tree and only need to be made visible.
RefPtr<DrawNode> fullScreenRect(const Size& size, const Color4F& colour)
{
    auto rect = DrawNode::create();
    rect->drawSolidRect(Vec2::ZERO, Vec2(size.width, size.height), colour);
    rect->setAnchorPoint({0.5f, 0.5f});
    rect->setVisible(false);
    return rect;
}

} // namespace

// --- making the scene ------------------------------------------------------------------

RefPtr<Scene> GameScene::createScene()
{
    RefPtr<Scene> scene = PhysicsWorld::createScene(Vec2::ZERO);
    scene->setTag(kSceneTag);
    RefPtr<GameScene> layer = create();
    // On this return the RefPtr releases the physics scene made above, so the caller gets either a
    // complete scene or nothing at all.
    if (!layer) {
        log(LogLevel::Error, "GS: the run could not be set up");
        return nullptr;
    }
    layer->setTag(kLayerTag);
    scene->addChild(layer);
    return scene;
}

RefPtr<GameScene> GameScene::create() { return createNode<GameScene>(); }

void GameScene::showStartFailure() { messageBox(kStartFailedMessage, kStartFailedTitle); }

// Prepares whatever needs no node tree: counters, screen size, sounds and the factory. init()
// relies on it, since it takes the speed from m_nDistance and gives up when m_pFactory is null.
GameScene::GameScene()
{
    Conf* conf = Conf::getInstance();
    // 1. Counters from the bought head start and lives.
    m_nDistance = 2000u * conf->shopItems.at(1).count;
    // The division drops the fraction. With startInterval 65, intervalStep 6 and 4000 bought
    // metres, 24000 / 2500 gives 9 and the interval starts at 56 frames. The cast keeps the
    // product signed and wide, as m_nDistance is unsigned.
    m_nInterval =
        static_cast<uint32_t>(conf->startInterval - (conf->intervalStep * static_cast<int64_t>(m_nDistance)) / 2500);
    m_nLives = conf->shopItems.at(0).count;
    // 2. The screen.
    m_visibleSize = Director::getInstance().getVisibleSize();
    // 3. The sounds, each list twice over, shuffled once.
    for (int round = 0; round < 2; ++round)
        for (int n = 1; n <= 5; ++n)
            m_passSounds.push_back("audio/pass" + std::to_string(n) + ".mp3");
    for (int round = 0; round < 2; ++round)
        for (int n = 1; n <= 3; ++n)
            m_crashSounds.push_back("audio/crash" + std::to_string(n) + ".mp3");
    // Each name is in its list twice, so the pass list has ten entries for five files. update()
    // walks it by index and wraps at the end, which repeats the same shuffled order.
    conf->randomIdx(m_passSounds);
    conf->randomIdx(m_crashSounds);
    m_cashSound = "audio/cash" + conf->soundExt;
    // Loaded now, so that no sound is first read in the middle of the run.
    AudioEngine& audio = AudioEngine::getInstance();
    for (const std::vector<std::string>* sounds : {&m_passSounds, &m_crashSounds})
        for (const std::string& sound : *sounds)
            audio.preloadEffect(sound);
    audio.preloadEffect(m_cashSound);
    // 4. The object factory.
    m_pFactory = ObjectCreator::createLayer();
    m_pBackgroundTiles.reserve(ParallaxNodeExtras::kTileCount);
}

GameScene::~GameScene() { log("~GameScene"); }

// Before preLoader() has set m_pPlayer the car height counts as 0, so a lane height asked for
// earlier can differ from the one the car really drives at.
float GameScene::laneHeight(int k) const
{
    return PlayerCar::laneHeight(k, m_pPlayer ? m_pPlayer->getContentSize().height : 0.f);
}

// --- set-up -----------------------------------------------------------------------------

bool GameScene::init()
{
    if (!Layer::init()) {
        log("GS: super init failed");
        return false;
    }
    Conf* conf = Conf::getInstance();
    // Other worlds' pictures are not shown in this run.
    worldsheets::keepOnly(conf->world);

    // 1. Touches, keys and contacts.
    log("GS: touch ");
    // The handlers only forward to methods of this layer. Touch and key listeners are registered
    // at once, but the contact listener is merely built here and waits in m_pContactListener for
    // onEnter().
    EventDispatcher& dispatcher = Director::getInstance().getEventDispatcher();
    auto touches = EventListenerTouchAllAtOnce::create();
    touches->onTouchesBegan = [this](const TouchList& list) { onTouchesBegan(list); };
    touches->onTouchesEnded = [this](const TouchList& list) { onTouchesEnded(list); };
    dispatcher.addEventListenerWithSceneGraphPriority(touches.get(), this);
    auto keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [this](KeyCode key) { onKeyPressed(key); };
    keys->onKeyReleased = [this](KeyCode key) { onKeyReleased(key); };
    dispatcher.addEventListenerWithSceneGraphPriority(keys.get(), this);
    m_pContactListener = PhysicsContactListener::create();
    m_pContactListener->onContactBegin = [this](PhysicsContact& contact) { return onCollisionBegin(contact); };

    // 2. The street's pools, as children of this layer.
    if (!m_pFactory) {
        log(LogLevel::Error, "GS: no object factory");
        return false;
    }
    // The factory has to exist before setBackgroundSpeed() below, which hands it the speed as
    // well.
    m_pFactory->preLoader(this);
    addChild(m_pFactory.get());

    // 3, 4. Speed, then the road and the car; no car, no run.
    setBackgroundSpeed();
    // The wheel spin is worked out from m_nBackgroundSpeed, so the speed must be set before this
    // call. It also makes the parallax node and the car, which later steps use without a null
    // check.
    if (!preLoader())
        return false;

    // 5 to 11. Everything else on screen.
    addBackground();
    addHud();
    addButtons();
    // Overlays come after the HUD and the buttons, but what covers what is settled by the z orders
    // given to addChild(), not by this sequence.
    addOverlays();
    addHighscoreMarker();
    addFocus();

    // 12. The engine starts.
    AudioEngine& audio = AudioEngine::getInstance();
    // Stopping has to come before the engine sound starts, or it would silence that sound too.
    audio.stopAllEffects();
    if (conf->effectsOn)
        playEffect("audio/carengine" + conf->soundExt);

    // 13 to 15.
    if (m_pHud) {
        m_pHud->warmUpTexts("GO Attack " + conf->oneUpText);
        m_pHud->updateIntel("GO");
    }
    // Frame updates are asked for only now, because update() uses the factory and the player
    // without checking them. Each failing path above has returned by this point.
    scheduleUpdate();
    log("GS: schedule done ");
    EasyTracker::sendView("GameScene");
    return true;
}

void GameScene::onEnter()
{
    Layer::onEnter();
    // This cannot be done in init(): createScene() puts the layer into the physics scene only
    // after create() has returned.
    PhysicsWorld::addContactListenerFor(this, m_pContactListener.get());
}

// On failure the parallax node is already a child, but the car pointers are still null. init()
// then returns false before any step that needs the car.
bool GameScene::preLoader()
{
    Conf* conf = Conf::getInstance();

    // 1. The background's node.
    RefPtr<ParallaxNodeExtras> parallax = ParallaxNodeExtras::create();
    m_pParallax = parallax.get();
    addChild(parallax, 1);

    // 2 to 5. The car with its body and turning wheels, in lane 2 off the left edge.
    log("GS: Player");
    PlayerCar built = PlayerCar::build(this, "GS", street::wheelSpinDegrees(m_nBackgroundSpeed));
    if (!built.body) {
        Director::getInstance().purgeCachedData();
        log("GS: Error!!");
        return false;
    }
    // These pointers must be set before laneHeight(2) is called below, since it reads the car's
    // height through m_pPlayer.
    m_pPlayer = built.body;
    m_pRearWheel = built.rearWheel;
    m_pFrontWheel = built.frontWheel;
    m_nLane = 2;
    const Size car = m_pPlayer->getContentSize();
    const float lane = static_cast<float>(conf->lane);
    const float y2 = laneHeight(2);

    // 6. The drive-in (started by the car) ends at the resting place P.
    const Vec2 rest(car.width, y2);

    // 7. Smoke of a damaged car.
    if (RefPtr<ParticleSystem> smoke = ParticleSystem::createSmoke()) {
        m_pSmoke = smoke.get();
        // The smoke sits a quarter of the car behind and below the resting place. For a car of 200
        // by 100 resting at x 200, that is x 150 and 25 below the lane height. Its gravity pulls
        // it left, against the driving direction.
        m_pSmoke->setPosition(rest - Vec2(car.width / 4, car.height / 4));
        m_pSmoke->setVisible(false);
        m_pSmoke->setScale(particleScale(0.6f));
        m_pSmoke->setGravity(Vec2(-25, 0));
        addChild(smoke, 5);
    }

    // 8. The flame of attack mode.
    if (RefPtr<ParticleSystem> fire = ParticleSystem::createMeteor()) {
        m_pFire = fire.get();
        m_pFire->setPosition(rest.x + car.width / 3, rest.y - car.height / 4);
        // Both sizes follow the lane height, and the flame shrinks to a tenth over a particle's
        // life. With lane 60 and scale 2 it goes from 150 to 15.
        m_pFire->setStartSize(5 * lane / conf->scale);
        m_pFire->setEndSize(0.5f * lane / conf->scale);
        m_pFire->setScale(particleScale(1));
        m_pFire->setStartColor(Color4F(0, 0, 1, 1));
        m_pFire->setEndColor(Color4F(1, 1, 1, 1));
        m_pFire->setGravity(Vec2(-90, 0));
        m_pFire->setSpeed(0.02f);
        m_pFire->setVisible(false);
        addChild(fire, m_pPlayer->getLocalZOrder());
    }
    return true;
}

void GameScene::addBackground()
{
    // The tiles are owned by this local array until addTiles() passes them on. The members are raw
    // pointers, so they depend on the parallax node holding the tiles after this method returns.
    ParallaxNodeExtras::Tiles tiles = ParallaxNodeExtras::makeTiles();
    using P = ParallaxNodeExtras;
    m_pStreet1 = tiles[P::kStreet1].get();
    m_pStreet2 = tiles[P::kStreet2].get();
    m_pCityFront1 = tiles[P::kCityFront1].get();
    m_pCityFront2 = tiles[P::kCityFront2].get();
    m_pCityBack1 = tiles[P::kCityBack1].get();
    m_pCityBack2 = tiles[P::kCityBack2].get();
    m_pSky1 = tiles[P::kSky1].get();
    m_pSky2 = tiles[P::kSky2].get();
    // A missing tile is left out, so positions in m_pBackgroundTiles match the tile constants only
    // when all the tiles were made.
    for (const RefPtr<Sprite>& tile : tiles)
        if (tile)
            m_pBackgroundTiles.push_back(tile.get());
    log("GS: pre paral ");
    m_pParallax->addTiles(tiles);
    ParallaxNodeExtras::addSky(this, m_pFactory.get());
}

void GameScene::addHud()
{
    Conf* conf = Conf::getInstance();
    log("GS: hud ");
    RefPtr<HUD> hud = HUD::createLayer();
    // A run goes on without a HUD. m_pHud then stays null, which is why init() and update() test
    // it before each use.
    if (!hud) {
        log(LogLevel::Warn, "GS: no HUD");
        return;
    }
    m_pHud = hud.get();
    addChild(hud, conf->zOrder);
    m_pHud->setMoney(m_text.format("$%u", m_nCoins));
    // Whole kilometres only: a head start of 4000 metres shows as "4km/25km".
    m_pHud->setMeter(m_text.format("%ukm/25km", m_nDistance / 1000));
}

void GameScene::addButtons()
{
    Conf* conf = Conf::getInstance();
    const float W = m_visibleSize.width, H = m_visibleSize.height;

    // 7. Pause, top right.
    RefPtr<Menu> pauseMenu = Menu::create();
    RefPtr<Sprite> normal = framePicture(conf->pauseButton);
    RefPtr<Sprite> selected = framePicture(conf->pauseButtonSelected);
    // If either picture is missing the menu is still added, only empty, and m_pPauseItem stays
    // null.
    if (normal && selected) {
        RefPtr<MenuItemSprite> item =
            MenuItemSprite::create(normal, selected, [this](MenuItem* sender) { menuPauseCallback(sender); });
        const Size s = item->getContentSize();
        // Half the item's size in from the corner keeps the whole button on screen. On 800 by 480
        // with a 60 by 60 button that is 770, 450. The menu itself is set to 0, 0 so that these
        // are layer coordinates.
        item->setPosition(W - s.width / 2, H - s.height / 2);
        log("GS: Pausebutton %f,%f", item->getPositionX(), item->getPositionY());
        pauseMenu->addChild(item, conf->zOrder + 1);
        m_pPauseItem = item.get();
    }
    pauseMenu->setPosition(0, 0);
    m_pPauseMenu = pauseMenu.get();
    addChild(pauseMenu, conf->zOrder + 1);

    // 8. The cart of the result panel; over the dimmer like the other panel buttons.
    log("MS: shop");
    RefPtr<Menu> shopMenu = Menu::create();
    RefPtr<Sprite> cart = framePicture(conf->cartButton);
    // The same picture is made twice because the item takes two separate sprites, one for each of
    // its states.
    RefPtr<Sprite> cartSelected = framePicture(conf->cartButton);
    if (cart && cartSelected) {
        RefPtr<MenuItemSprite> item =
            MenuItemSprite::create(cart, cartSelected, [this](MenuItem* sender) { menuShopCallback(sender); });
        item->setPosition(W - static_cast<float>(conf->hud), 2.f * static_cast<float>(conf->hud));
        shopMenu->addChild(item);
    }
    shopMenu->setPosition(0, 0);
    shopMenu->setVisible(false);
    m_pShopMenu = shopMenu.get();
    addChild(shopMenu, conf->zOrder + 1);
}

void GameScene::addOverlays()
{
    Conf* conf = Conf::getInstance();
    // At z 3 the flash lies below the smoke at z 5. The dimmer goes one below conf->zOrder, so it
    // darkens the street but not the HUD, the overlays or the buttons.
    RefPtr<DrawNode> flash = fullScreenRect(m_visibleSize, Color4F(1, 0, 0, 0.4f));
    m_pCrashFlash = flash.get();
    addChild(flash, 3);
    RefPtr<DrawNode> dimmer = fullScreenRect(m_visibleSize, Color4F(0, 0, 0, 0.8f));
    m_pDimmer = dimmer.get();
    addChild(dimmer, conf->zOrder - 1);

    const int z = conf->zOrder;
    // The callbacks are matched by position: music, effects, resume, exit. Resume is the same
    // method the pause button calls.
    m_pauseOverlay =
        PauseOverlay::build(this, m_visibleSize, z,
                            {[this] { menuMusicCallback(nullptr); }, [this] { menuEffectCallback(nullptr); },
                             [this] { menuPauseCallback(nullptr); }, [this] { menuExitCallback(nullptr); }});
    // The first answer resumes the run. The second clears m_bWon before GameOver(), so the run
    // ends as lost.
    m_reviveQuestion = ReviveQuestion::build(this, m_visibleSize, z,
                                             {[this] { resumeGame(); },
                                              [this] {
                                                  m_bWon = false;
                                                  GameOver();
                                              }});
    // It is given the pause overlay's exit label, so the pause overlay has to be built first.
    // After a purchase the icons are refreshed at once to show the new state.
    m_resultPanel =
        ResultPanel::build(this, m_visibleSize, z, m_pauseOverlay.m_pExitLabel,
                           {[this](int item) {
                                buy(item);
                                updateShopIcons();
                            },
                            [this] {
                                EasyTracker::sendEvent("GameScene", "button_press", "GameOver_exit_button", 0);
                                restartCallback(nullptr);
                            }});
}

void GameScene::addHighscoreMarker()
{
    Conf* conf = Conf::getInstance();
    RefPtr<Label> marker = Label::createWithTTF("Highscore", conf->textFont, static_cast<float>(conf->hud / 4),
                                                Size::ZERO, TextHAlignment::LEFT);
    if (!marker)
        return;
    m_pHighscoreLabel = marker.get();
    marker->setTextColor(Color4B(0, 0, 255, 255));
    textoutline::lightRim(marker.get());
    marker->setAnchorPoint({0.5f, 0.5f});
    marker->setPosition(m_visibleSize.width + 1, m_visibleSize.height / 2 + marker->getContentSize().height);
    marker->setVisible(false);
    // The blink, 0.4 seconds a cycle, runs from the start even while the label is hidden. update()
    // only switches visibility and position.
    marker->runAction(RepeatForever::create(Sequence::create({FadeIn::create(0.2f), FadeOut::create(0.2f)})));
    addChild(marker, conf->zOrder);
}

void GameScene::setBackgroundSpeed()
{
    const Conf* conf = Conf::getInstance();
    // Multiplying before dividing keeps steps that would otherwise round to 0. With bgspeed 9,
    // speedStep 3 and 4000 metres the result is 9 + 12000 / 2000 = 15. The speed is replaced
    // outright, so kilometre steps added by update() are not kept.
    m_nBackgroundSpeed = conf->bgspeed + (static_cast<uint32_t>(conf->speedStep) * m_nDistance) / 2000u;
    if (m_pFactory)
        m_pFactory->setBackgroundSpeed(m_nBackgroundSpeed);
}

void GameScene::spinWheel(Sprite* wheel)
{
    if (!wheel)
        return;
    // The angle is fixed when the action is made. A wheel that is already turning keeps its pace
    // when m_nBackgroundSpeed changes later.
    wheel->runAction(RepeatForever::create(RotateBy::create(0.2f, street::wheelSpinDegrees(m_nBackgroundSpeed))));
}

void GameScene::playEffect(const std::string& file)
{
    // The effects setting is not looked at here; init() and update() check conf->effectsOn before
    // they call.
    AudioEngine::getInstance().playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

GameScene::Phase GameScene::phase() const
{
    // Several flags can be set at once, so the order of these tests decides. With both m_bGameOver
    // and m_bFinished set, for instance, the answer is Ending and not Won.
    if (m_bPaused)
        return Phase::Paused;
    if (m_bResultShown)
        return Phase::ResultPanel;
    if (m_bGameOver)
        return Phase::Ending;
    if (m_bShowReviveScreen)
        return Phase::ReviveQuestion;
    if (m_bFinished)
        return Phase::Won;
    return Phase::Driving;
}

void GameScene::goingToBackground()
{
    // Only a run on the street is paused; every other screen already waits.
    const Phase p = phase();
    if (p != Phase::Driving && p != Phase::Won)
        return;
    log("GS: going to background, pausing");
    // The pause overlay's resume is wired to this same callback, so the phase test above also
    // keeps it from being called on an overlay that is already open.
    menuPauseCallback(nullptr);
}

void GameScene::comingToForeground() { log("GS: back in the foreground"); }

// --- the frame update ---------------------------------------------------------------------

void GameScene::spawnTraffic()
{
    float t = 0;
    // createTraffic() fills in t, which becomes the duration of the car's move below.
    Sprite* car = m_pFactory->createTraffic(t);
    if (!car)
        return;
    car->setTag(static_cast<int>(m_nTrafficTag));
    // The car tagged 469 raises the counter to 470, which sets it back to 430. Forty cars in a row
    // therefore have different tags.
    if (++m_nTrafficTag > 469)
        m_nTrafficTag = 430;
    // The target is a full car width past the left edge at the same height, so the car stays in
    // its lane and is out of sight before its physics is switched off.
    car->runAction(Sequence::create({MoveTo::create(t, Vec2(-car->getContentSize().width, car->getPositionY())),
                                     CallFunc::create([this, car] { disablePhysics(car); })}));
}

void GameScene::update(float dt)
{
    // 1. Nothing moves at the end, on an overlay, or after the goal (the
    // revive question stops the update itself).
    const Phase p = phase();
    if (p != Phase::Driving && p != Phase::ReviveQuestion)
        return;
    Conf* conf = Conf::getInstance();

    // 2. One metre a frame.
    m_nDistance += 1;

    // 3. Past the first kilometre the street gets its real pace.
    if (m_nDistance > 1000 && m_bWarmUp) {
        // Clearing the flag makes this happen once per run, at 1001 metres, or on the first frame
        // after a head start. The new values go into the shared Conf, which setBackgroundSpeed()
        // and the constructor read.
        m_bWarmUp = false;
        conf->startInterval = 65;
        conf->intervalStep = 6;
        conf->bgspeed = 9;
        conf->setSpeed();
        setBackgroundSpeed();
        m_nInterval = static_cast<uint32_t>(conf->startInterval -
                                            (conf->intervalStep * static_cast<int64_t>(m_nDistance)) / 2500);
    }

    // 4. The marker of the best distance enters from the right once.
    if (m_pHighscoreLabel) {
        const float W = m_visibleSize.width;
        // x is a lead in metres that grows with the speed. With W 800, hud 40, speed 200 and a
        // label 50 wide it is 20 * 200 * 0.05 - 25 = 175.
        const float x = (W / static_cast<float>(conf->hud)) * static_cast<float>(m_nBackgroundSpeed) * 0.05f -
                        m_pHighscoreLabel->getContentSize().width / 2;
        const float distance = static_cast<float>(m_nDistance);
        const float best = static_cast<float>(conf->highScore);
        // Hiding is tested first because the condition for showing stays true beyond it. With x
        // 175 and a best of 5000, the marker shows from 4825 metres and is hidden from 5700. A
        // best of 0 shows no marker.
        if (distance >= best + 4 * x) {
            m_bHighscoreShown = false;
            m_pHighscoreLabel->setVisible(false);
        } else if (distance >= best - x && conf->highScore != 0) {
            m_pHighscoreLabel->setVisible(true);
            m_bHighscoreShown = true;
        }
    }

    // 5. Traffic, with a gap now and then.
    m_nTrafficCounter += 1;
    m_nPassCounter += 1;
    if (m_nTrafficCounter >= m_nInterval) {
        // The sound is considered only when traffic is due and at least eleven intervals have
        // passed, which is 693 frames at an interval of 63.
        if (m_nPassCounter >= 11 * m_nInterval && conf->effectsOn) {
            playEffect(m_passSounds[m_nPassSound]);
            m_nPassCounter = 0;
            if (++m_nPassSound >= m_passSounds.size())
                m_nPassSound = 0;
        }
        // Starting above 0 shortens the wait: at an interval of 63, a draw of 20 makes the next
        // traffic due after 43 frames. A gap draws a lower start below and so waits longer.
        m_nTrafficCounter = Conf::randomValueBetween(15, 25);
        m_nNewCarbreakIt -= 1;
        // The count starts at 0, so the first time traffic is due is a gap. After a draw of 7 the
        // next seven turns spawn cars, and the eighth takes the count to -1 and is a gap again.
        if (m_nNewCarbreakIt < 0) {
            m_nNewCarbreakIt = static_cast<int32_t>(Conf::randomValueBetween(7, 17));
            m_nTrafficCounter = Conf::randomValueBetween(0, 10);
            log("GS: m_nNewCarbreakIt %d", m_nNewCarbreakIt);
            // A gap skips the rest of the frame, except on the goal's frame:
            // skipping that one would let the run go on past 25 km.
            if (m_nDistance % kGoalMetres != 0)
                return;
        } else {
            // A second car joins when the draw is exactly 2. The range widens by one each
            // kilometre, from 0 to 5 at the start to 0 to 15 at 10 km, so a pair gets less likely.
            if (Conf::randomValueBetween(0, m_nDistance / 1000 + 5) == 2)
                spawnTraffic();
            spawnTraffic();
        }
    }

    // 6. People on the pavements and surprise boxes.
    m_nCharacterCounter += 1;
    // This wait is tied to the traffic interval: 441 frames at 63, and shorter as the interval
    // shrinks. The boxes below follow the same pattern with 19 intervals.
    if (m_nCharacterCounter >= 7 * m_nInterval) {
        m_pFactory->createCharacter();
        m_nCharacterCounter = 0;
    }
    m_nBoxCounter += 1;
    if (m_nBoxCounter >= 19 * m_nInterval) {
        m_pFactory->createBox();
        m_nBoxCounter = 0;
    }

    // 7. The street scrolls; the marker rides along.
    const float step = static_cast<float>(m_nBackgroundSpeed) * dt;
    // The scroll depends on elapsed time, while the distance counts frames. The marker moves by
    // the same step, so it stays in place relative to the street.
    if (m_pParallax)
        m_pParallax->scrollBy(step);
    if (m_bHighscoreShown && m_pHighscoreLabel)
        m_pHighscoreLabel->setPositionX(m_pHighscoreLabel->getPositionX() - step);

    // 8. The goal: drive off through the traffic, then the result panel.
    if (m_nDistance % kGoalMetres == 0) {
        // From the next frame phase() gives Won and update() returns at its top, so this block is
        // not entered a second time.
        m_bFinished = true;
        log("GS: we have a winner");
        m_bAttack = true;
        m_bWon = true;
        // Any action still moving the car has to stop first, or it would work against the
        // drive-off below.
        m_pPlayer->stopAllActions();
        // A faster street gives a shorter drive-off: a width of 800 takes 1.2 seconds at speed
        // 200. The lower bound of 1 prevents a division by zero.
        const float seconds = (conf->screenWidth * 0.3f) / static_cast<float>(std::max(m_nBackgroundSpeed, 1u));
        m_pPlayer->runAction(
            Sequence::create({MoveTo::create(seconds, Vec2(2 * m_visibleSize.width, m_pPlayer->getPositionY())),
                              Hide::create(), CallFunc::create([this] { GameOver(); })}));
        // 25000 is also a whole kilometre, so without this return the speed-up below would run on
        // the winning frame too.
        return;
    }

    // 9. Every kilometre: faster, and every third one denser.
    if (m_nDistance % 1000 == 0) {
        // The interval is unsigned, so the test for more than 10 guards the subtraction: with a
        // step of 6 the lowest result is 5. An interval of 63 becomes 57 at 3000 metres.
        if (m_nInterval > 10 && m_nDistance % 3000 == 0) {
            m_nInterval -= static_cast<uint32_t>(conf->intervalStep);
            log("GS new inter %d", m_nInterval);
            // The counters restart so that the next traffic, box and person each wait out the new
            // interval in full.
            m_nTrafficCounter = 0;
            m_nBoxCounter = 0;
            m_nCharacterCounter = 0;
        }
        // The next frame's scroll uses the raised speed. The step added at 1000 metres is replaced
        // one frame later, when the warm-up ends and the speed is worked out afresh.
        m_nBackgroundSpeed += static_cast<uint32_t>(conf->speedStep);
        log("GS m_nBackgroundSpeed %d", m_nBackgroundSpeed);
        if (m_pHud) {
            // Both texts are formatted in the same buffer, so each must be handed over before the
            // next format() call overwrites it.
            m_pHud->updateIntel(m_text.format("%ukm", m_nDistance / 1000));
            m_pHud->setMeter(m_text.format("%ukm/25km", m_nDistance / 1000));
        }
    }
}
