/*
 * Plays a scripted scene that explains the game over a street where nothing drives by itself, then
 * starts a real run on any touch or on the focus button. init() builds the factory, the car, the
 * background and the HUD in that order, then runs a timed sequence on the layer that calls the
 * five pop-up methods. Each pop-up adds a blinking caption, and the first three also place props
 * relative to the car. Any of the factory, the car and the props may be missing, so the methods
 * check before using them.
 */
#include "game/menus/TutorialScene.h"

#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/ui/Focus.h"
#include "game/bridge/EasyTracker.h"
#include "game/hud/HUD.h"
#include "game/run/GameScene.h"
#include "game/state/Conf.h"
#include "game/state/TextOutline.h"
#include "game/street/ObjectCreator.h"
#include "game/street/ParallaxNodeExtras.h"
#include "game/street/PlayerCar.h"

#include <algorithm>

using namespace engine;

namespace {
// The tutorial is marked as watched before the run is created, so the mark stays even if that
// fails. In that case the scene isn't replaced and another tap tries again.
void startRun()
{
    EasyTracker::sendEvent("TutorialScene", "button_press", "play_game", 0);
    Conf* c = Conf::getInstance();
    c->tutorialWatched = true;
    c->setTutorialWatched();
    if (auto run = GameScene::createScene())
        Director::getInstance().replaceScene(run, TransitionType::CrossFade, 0.1f);
    else
        GameScene::showStartFailure(); // and the tutorial stays
}
} // namespace

RefPtr<Scene> TutorialScene::createScene()
{
    RefPtr<Scene> scene = PhysicsWorld::createScene(Vec2::ZERO);
    scene->setTag(999);
    if (auto layer = create()) {
        layer->setTag(998);
        scene->addChild(layer);
    }
    return scene;
}

RefPtr<TutorialScene> TutorialScene::create() { return createNode<TutorialScene>(); }

TutorialScene::~TutorialScene() { log("~TutorialScene"); }

bool TutorialScene::init()
{
    // 1. The base layer.
    if (!Layer::init()) {
        log("TS: super init failed");
        return false;
    }
    Conf* conf = Conf::getInstance();

    // 2.
    log("TS: config gs ncash,%d", conf->cash);
    m_visibleSize = Director::getInstance().getVisibleSize();
    log("TS: touch ");

    // 3. Any touch starts the run; keys only log.
    EventDispatcher& dispatcher = Director::getInstance().getEventDispatcher();
    auto touch = EventListenerTouchAllAtOnce::create();
    touch->onTouchesBegan = [](const TouchList&) { startRun(); };
    dispatcher.addEventListenerWithSceneGraphPriority(touch.get(), this);
    // Keys and gamepads: the whole screen is the one button (its outline lies off screen).
    auto focus = Focus::create();
    auto screen = Node::create();
    screen->setContentSize(m_visibleSize);
    focus->addItem(screen.get(), [] { startRun(); });
    addChild(screen);
    addChild(focus);
    auto keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [](KeyCode) { log("MS key released"); };
    dispatcher.addEventListenerWithFixedPriority(keys.get(), 1, this);

    // 4. The object factory prepares its pictures for this layer.
    if (auto factory = ObjectCreator::createLayer()) {
        // Set before buildBackground(), which hands the factory on for the sky, and before the
        // pop-ups, which ask it for props.
        m_pFactory = factory.get();
        factory->preLoader(this);
        addChild(factory);
    }

    // 5, 6. The car and the background.
    preLoader();
    buildBackground();

    // 7. The HUD.
    log("TS: hud ");
    if (auto hud = HUD::createLayer()) {
        m_pHud = hud.get();
        addChild(hud, conf->zOrder);
        // Fixed sample texts, as no run is going on here to supply real values.
        hud->setMoney("$0");
        hud->setMeter("0km/25km");
        hud->updateIntel("Tutorial");
    }

    // 8. No tilt input here.
    log("TS: schedule done ");

    // 9. The script: a caption every 2 s, 8 s in all.
    auto wait = [] { return DelayTime::create(2); };
    runAction(Sequence::create({CallFunc::create([this] { showTutorialPopUp1(); }), wait(),
                                CallFunc::create([this] { showTutorialPopUp2(); }), wait(),
                                CallFunc::create([this] { showTutorialPopUp3(); }), wait(),
                                CallFunc::create([this] { showTutorialPopUp4(); }), wait(),
                                CallFunc::create([this] { showTutorialPopUp5(); })}));
    return true;
}

// The parallax node is added before the car is built, so buildBackground() has it even when this
// returns false. init() goes on without looking at the result; the car and wheel pointers then
// stay null.
bool TutorialScene::preLoader()
{
    auto parallax = ParallaxNodeExtras::create();
    m_pParallax = parallax.get();
    addChild(parallax, 1);

    log("TS: Player");
    PlayerCar car = PlayerCar::build(this, "TS", 0); // the wheels stand still here
    if (!car.body) {
        Director::getInstance().purgeCachedData();
        log("TS: Error!!");
        return false;
    }
    log("GS carsmall");
    m_pPlayer = car.body;
    m_pRearWheel = car.rearWheel;
    m_pFrontWheel = car.frontWheel;
    return true;
}

void TutorialScene::buildBackground()
{
    // This local holds the references to the tiles until addTiles() is called; the members set
    // below are plain pointers.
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
    log("TS: pre paral ");
    if (m_pParallax)
        m_pParallax->addTiles(tiles);
    ParallaxNodeExtras::addSky(this, m_pFactory);
}

// Without a car the props are placed from the origin.
Vec2 TutorialScene::carPosition() const { return m_pPlayer ? m_pPlayer->getPosition() : Vec2::ZERO; }

// A double blink every 10.4 s.
void TutorialScene::blink(Node* node)
{
    if (!node)
        return;
    // Four fades of 0.1 s and a pause of 10 s make up the period. The last fade is a fade in, so
    // the node is visible during the pause.
    node->runAction(
        RepeatForever::create(Sequence::create({FadeOut::create(0.1f), FadeIn::create(0.1f), FadeOut::create(0.1f),
                                                FadeIn::create(0.1f), DelayTime::create(10)})));
}

// The position comes from a function because it may depend on the text's size, known only once the
// label exists. Text gets either a dark box behind it or a dark rim, never both. Without a font
// nothing is added and the result is null.
Node* TutorialScene::addCaption(const std::string& text, float fontSize, bool backing,
                                const std::function<Vec2(Size)>& place)
{
    Conf* conf = Conf::getInstance();
    auto label = Label::createWithTTF(text, conf->textFont, fontSize);
    if (!label)
        return nullptr;
    label->setHorizontalAlignment(TextHAlignment::LEFT);
    label->setAnchorPoint({0, 0});
    if (!backing)
        textoutline::darkRim(label.get());
    Size size = label->getContentSize();
    Vec2 at = place(size);
    label->setPosition(at);
    // One order above the box, so the text isn't covered by it.
    addChild(label, conf->zOrder + 1);
    if (backing) {
        auto box = DrawNode::create();
        box->drawSolidRect({0, 0}, {size.width, size.height}, {0, 0, 0, 0.8f});
        box->setPosition(at);
        addChild(box, conf->zOrder);
        // The box and its text start blinking in the same call, which keeps them in step.
        blink(box.get());
    }
    blink(label.get());
    m_captions.push_back(label.get());
    return label.get();
}

void TutorialScene::showTutorialPopUp1()
{
    Conf* conf = Conf::getInstance();
    const float u = static_cast<float>(conf->hud);
    addCaption("Change lanes to avoid crashes", 0.2f * u, true,
               [u](Size s) { return Vec2((u + s.width) / 2, 1.5f * u); });
    // Three cars stand still in their lanes ahead of the car.
    Vec2 p0 = carPosition();
    if (m_pFactory)
        for (float ahead : {5.f, 7.f, 2.f}) {
            // createTraffic() needs a variable to pass in; its value isn't used here.
            float t = 0;
            if (Sprite* car = m_pFactory->createTraffic(t)) {
                // Stopping must come before blink(), which adds an action of its own that would be
                // stopped as well.
                car->stopAllActions();
                // Only x is changed, so the car keeps the height it was created with. With u = 80
                // and the player at 100 the three stand at 500, 660 and 260.
                car->setPositionX(p0.x + ahead * u);
                blink(car);
            }
        }
    // One dodge up a lane and back every 10.4 s.
    if (m_pPlayer)
        m_pPlayer->runAction(RepeatForever::create(Sequence::create(
            {DelayTime::create(0.6f), CallFunc::create([this] { changeLane(1); }), DelayTime::create(0.3f),
             CallFunc::create([this] { changeLane(-1); }), DelayTime::create(9.5f)})));
}

void TutorialScene::showTutorialPopUp2()
{
    Conf* conf = Conf::getInstance();
    const float u = static_cast<float>(conf->hud);
    const float W = m_visibleSize.width, H = m_visibleSize.height;
    // On screens wider than about 20:9 the formula reaches into the middle
    // line where "Tap to start Game" comes: the caption stays u/8 below it.
    float lastLine = 0;
    // A label made only to be measured and never added to the scene. Its text, font and size must
    // stay the same as in showTutorialPopUp5(), or the gap is worked out for the wrong height.
    if (RefPtr<Label> probe =
            Label::createWithTTF("Tap to start Game", conf->textFont, static_cast<float>(conf->hud / 4)))
        lastLine = probe->getContentSize().height;
    addCaption("Sell Pizza to People to make money!", 0.2f * u, true, [=](Size s) {
        // The highest bottom edge that still leaves the gap. With H = 360, u = 80, a last line of
        // 24 and a caption of 20 this is 138, below the formula's 180, so 138 is used. With H =
        // 720 it is 318 and the formula's 240 stands.
        const float below = H / 2 - lastLine / 2 - u / 8 - s.height;
        return Vec2(W / 2 - 3 * u, std::min(H / 6 + 1.5f * u, below));
    });
    log("TS charact");
    Vec2 p0 = carPosition();
    if (m_pFactory)
        if (Sprite* person = m_pFactory->createCharacter()) {
            // The person's own actions are stopped so that it stays where it is put; the blink is
            // added last for the same reason as with the cars.
            person->stopAllActions();
            person->setVisible(true);
            float h = person->getContentSize().height;
            person->setPosition(p0.x + 2 * u, static_cast<float>(conf->hud + 6 * conf->lane) + h / 4);
            person->setLocalZOrder(2);
            blink(person);
        }
}

void TutorialScene::showTutorialPopUp3()
{
    Conf* conf = Conf::getInstance();
    const float u = static_cast<float>(conf->hud);
    const float W = m_visibleSize.width, H = m_visibleSize.height;
    addCaption("Collect ?Boxes for surprises", 0.2f * u, true, [=](Size) { return Vec2(W / 2, H / 6 + u); });
    log("TS box");
    Vec2 p0 = carPosition();
    if (m_pFactory)
        if (Sprite* box = m_pFactory->createBox()) {
            box->stopAllActions();
            box->setVisible(true);
            float h = box->getContentSize().height;
            // Three lane heights above the base line, where the person in the step before stood at
            // six. Half the box's height is added on top.
            box->setPosition(p0.x + 6 * u, static_cast<float>(conf->hud + 3 * conf->lane) + h / 2);
            box->setLocalZOrder(2);
            blink(box);
        }
}

void TutorialScene::showTutorialPopUp4()
{
    const float u = static_cast<float>(Conf::getInstance()->hud);
    const float W = m_visibleSize.width, H = m_visibleSize.height;
    // The extra 0.2 widths are the margin on the right: for W = 1280 and a text 400 wide it starts
    // at 800 and ends at 1200.
    addCaption("Can you reach your destination at 25km?", 0.2f * u, true,
               [=](Size s) { return Vec2(W - 1.2f * s.width, H - 1.5f * u); });
}

void TutorialScene::showTutorialPopUp5()
{
    // Kept as a whole number so that u / 4 is cut off just as in the measuring label of
    // showTutorialPopUp2().
    const int u = Conf::getInstance()->hud;
    const float W = m_visibleSize.width, H = m_visibleSize.height;
    addCaption("Tap to start Game", static_cast<float>(u / 4), false,
               [=](Size s) { return Vec2(W / 2 - s.width / 2, H / 2 - s.height / 2); });
}

// Moves the car one lane up for 1 and one down for -1. The move takes 0.2 s and its target is
// worked out from the present position, so calls must be further apart than that; the dodge in
// showTutorialPopUp1() waits 0.3 s, and the car returns to its lane.
void TutorialScene::changeLane(int32_t dir)
{
    if (!m_pPlayer)
        return;
    const float lane = static_cast<float>(Conf::getInstance()->lane);
    // A car higher up the screen is further away, so moving up lowers its order and draws it
    // behind nearer ones.
    m_pPlayer->setLocalZOrder(m_pPlayer->getLocalZOrder() - dir);
    Vec2 p = m_pPlayer->getPosition();
    m_pPlayer->runAction(MoveTo::create(0.2f, Vec2(p.x, p.y + lane * static_cast<float>(dir))));
    // Read after the change above, so the wheels get the car's new order and not the old one.
    if (m_pRearWheel)
        m_pRearWheel->setLocalZOrder(m_pPlayer->getLocalZOrder());
    if (m_pFrontWheel)
        m_pFrontWheel->setLocalZOrder(m_pPlayer->getLocalZOrder());
}
