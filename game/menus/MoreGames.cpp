/*
 * Shows one full-screen advert page and turns input into either a visit to the store or a return
 * to the main screen. createScene() stores the page number after init() has run and then loads the
 * picture. Touch handlers record where a finger started and where it is now, and update() compares
 * the two every frame to detect a swipe. Keys reach the same methods directly, without passing
 * through the touch state.
 */
#include "game/menus/MoreGames.h"

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "game/bridge/EasyTracker.h"
#include "game/bridge/WebAddresses.h"
#include "game/menus/MainScreen.h"
#include "game/state/Conf.h"

using namespace engine;

namespace {
// Indexed by page number, so the order must match that of the store pages in
// web::kMoreGamesStorePages.
const char* const kHeaders[2] = {"img/Trundlemoth_HeaderX2.png", "img/Pebblewhirr_HeaderX2.png"};

// Only pages 0 and 1 exist; any other number shows nothing and opens nothing.
bool isValidPage(int32_t page) { return page == 0 || page == 1; }
} // namespace

RefPtr<Scene> MoreGames::createScene(int32_t page)
{
    // create() runs init() before the page is known, so the picture can't be loaded there: the
    // number has to be set first, then loadBG(). If the layer fails, the scene comes back empty.
    auto scene = Scene::create();
    if (auto layer = create()) {
        layer->m_nPage = page;
        layer->loadBG();
        scene->addChild(layer);
    }
    return scene;
}

RefPtr<MoreGames> MoreGames::create() { return createNode<MoreGames>(); }

bool MoreGames::init()
{
    if (!Layer::init()) {
        log("MS: super init failed");
        return false;
    }
    m_visibleSize = Director::getInstance().getVisibleSize();
    EventDispatcher& dispatcher = Director::getInstance().getEventDispatcher();
    auto touch = EventListenerTouchAllAtOnce::create();
    // Both points are set, so the distance starts at zero; a leftover position from an earlier
    // touch could otherwise count as a swipe. With several fingers the last in the list wins.
    touch->onTouchesBegan = [this](const TouchList& touches) {
        for (Touch* t : touches)
            m_touchStart = m_touchNow = t->getLocation();
        m_bTouching = true;
    };
    touch->onTouchesMoved = [this](const TouchList& touches) {
        for (Touch* t : touches)
            m_touchNow = t->getLocation();
    };
    touch->onTouchesEnded = [this](const TouchList&) {
        openStorePage();
        m_bTouching = false;
    };
    dispatcher.addEventListenerWithSceneGraphPriority(touch.get(), this);
    auto keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [this](KeyCode key) { onKeyReleased(key); };
    dispatcher.addEventListenerWithFixedPriority(keys.get(), 1, this);
    m_bTouching = false;
    m_touchStart = Vec2::ZERO;
    scheduleUpdate();
    return true;
}

MoreGames::~MoreGames() { log("~MoreGames"); }

void MoreGames::openStorePage() const
{
    if (isValidPage(m_nPage))
        Conf::getInstance()->openURL(web::kMoreGamesStorePages[m_nPage]);
    else
        log("MG: no store page for page %d", m_nPage);
}

// The back key does nothing here, as on a touch screen.
void MoreGames::onKeyReleased(KeyCode key)
{
    if (key == kKeyEnter || key == kKeySpace)
        openStorePage();
    else if (key == kKeyLeft) {
        log("MS: swipe left");
        swipeSceneLeft();
    } else if (key == kKeyRight) {
        log("MS: swipe right");
        swipeSceneRight();
    }
}

void MoreGames::loadBG()
{
    if (!isValidPage(m_nPage)) {
        log("MG: no header picture for page %d", m_nPage);
        return;
    }
    auto header = Sprite::create(kHeaders[m_nPage]);
    if (!header)
        return;
    Size size = header->getContentSize();
    // An empty picture would make the ratios below divide by zero.
    if (size.width <= 0 || size.height <= 0)
        return;
    // The smaller ratio, so the whole picture fits; lower-left corner on the screen's.
    float sw = m_visibleSize.width / size.width;
    // A 1024 x 1024 picture on a 1280 x 720 screen gives 1.25 and about 0.703; the smaller one
    // makes it 720 x 720, centred at (360, 360).
    float sh = m_visibleSize.height / size.height;
    float s = sw <= sh ? sw : sh;
    header->setLocalZOrder(-3);
    header->setAnchorPoint({0.5f, 0.5f});
    header->setScale(s);
    header->setPosition(size.width * s / 2, size.height * s / 2);
    addChild(header, -3);
}

void MoreGames::update(float)
{
    if (!m_bTouching)
        return;
    // Positive when the finger has moved left. On a screen 1280 wide the limit is 64, so going
    // from x = 400 to 330 gives 70 and counts as a swipe left.
    double d = static_cast<double>(m_touchStart.x) - static_cast<double>(m_touchNow.x);
    double limit = 0.05 * static_cast<double>(m_visibleSize.width);
    if (d > limit) {
        log("MS: swipe left");
        // Cleared before the scene changes, so the next frames don't start the same swipe again.
        m_bTouching = false;
        swipeSceneLeft();
    }
    if (d < -limit) {
        log("MS: swipe right");
        m_bTouching = false;
        swipeSceneRight();
    }
}

// Both directions lead to the main screen; they differ only in the event that is sent.
void MoreGames::swipeSceneLeft()
{
    EasyTracker::sendEvent("MoreGames", "button_press", "swipe_left", 0);
    Director::getInstance().replaceScene(MainScreen::createScene(), TransitionType::Fade, 0.1f);
}

void MoreGames::swipeSceneRight()
{
    EasyTracker::sendEvent("MoreGames", "button_press", "swipe_right", 0);
    Director::getInstance().replaceScene(MainScreen::createScene(), TransitionType::Fade, 0.1f);
}
