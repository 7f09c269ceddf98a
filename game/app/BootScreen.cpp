#include "game/app/BootScreen.h"

#include "engine/actions/Actions.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/MessageBox.h"
#include "game/app/SoundMix.h"
#include "game/menus/MainScreen.h"
#include "game/shop/WorldSheets.h"
#include "game/state/Conf.h"

#include <cmath>

using namespace engine;

namespace {
const char* const kLogo = "img/logo.png";
const char* const kEffects[] = {"audio/pass1.mp3",     "audio/pass2.mp3",  "audio/pass3.mp3",  "audio/pass4.mp3",
                                "audio/crash1.mp3",    "audio/crash2.mp3", "audio/crash3.mp3", "audio/cash.mp3",
                                "audio/carengine.mp3", "audio/fire.mp3"};
const char* const kMusic = "audio/music.mp3";

// Told once, at start: a save that could not be read (kept beside the new
// one), or a folder where nothing can be saved this session.
void noticeStoreTrouble()
{
    SettingsStore& store = SettingsStore::getInstance();
    const std::string moved = store.getMovedAsidePath();
    if (!moved.empty() && store.getRecoveredValueCount() > 0)
        messageBox("The file with your saved progress was damaged; what could still be read of it was kept.\n"
                   "The damaged file is kept as " +
                       moved + ".",
                   "Dravello");
    else if (!moved.empty())
        messageBox("Your saved progress could not be read, so the game starts afresh.\n"
                   "The damaged file is kept as " +
                       moved + ".",
                   "Dravello");
    else if (!store.isPersistent())
        messageBox("Your progress cannot be saved on this device: it will be lost when the game closes.", "Dravello");
}
} // namespace

RefPtr<Scene> BootScreen::createScene()
{
    auto layer = create();
    if (!layer)
        return nullptr;
    auto scene = Scene::create();
    scene->addChild(layer);
    return scene;
}

RefPtr<BootScreen> BootScreen::create() { return createNode<BootScreen>(); }

namespace {
// The fit the logo was decoded with ahead of the boot screen, when it was.
ImageFit g_prefetchedFit;
bool g_prefetched = false;
} // namespace

void BootScreen::prefetchLogo(int frameWidth, int frameHeight)
{
    g_prefetched = true;
    g_prefetchedFit = frameWidth > 0 && frameHeight > 0 ? ImageFit{frameHeight, frameWidth} : ImageFit{};
    TextureCache::getInstance().prefetch(kLogo, Texture::getDefaultPixelFormat(), g_prefetchedFit);
}

bool BootScreen::init()
{
    // 1. The base layer.
    if (!Layer::init()) {
        log("BS: super init failed");
        return false;
    }
    Director& director = Director::getInstance();
    EventDispatcher& dispatcher = director.getEventDispatcher();

    // 2. Any touch hands over at once; keys only log.
    auto touch = EventListenerTouchAllAtOnce::create();
    touch->onTouchesBegan = [this](const TouchList&) {
        log("BS: touch");
        menuPlayCallback(this);
    };
    dispatcher.addEventListenerWithSceneGraphPriority(touch.get(), this);
    auto keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [](KeyCode) { log("BS key released"); };
    dispatcher.addEventListenerWithFixedPriority(keys.get(), 1, this);

    // 3. The stored values.
    Conf* conf = Conf::getInstance();
    if (!conf->getDefaults())
        log("BS: Error");
    log("BS: Conf ncash,%d", conf->cash);
    noticeStoreTrouble();

    // 4. The logo fills the screen's height.
    showLogo();

    // 5. The sheets load as 16-bit textures.
    log("BS: loading sprite sheets");
    Texture::setDefaultPixelFormat(PixelFormat::RGBA4444);

    // 6, 7. The main sheet, then one sheet per world after the first, decoded
    // on worker threads while the logo shows; update() takes them in.
    m_pLoader = std::make_unique<AssetLoader>();
    // Without the main sheet no screen has a button to press: better to stop and say so.
    m_pLoader->addSpriteSheet("sprite.plist", PixelFormat::RGBA4444, [this](bool loaded) {
        if (!loaded)
            cannotStart();
    });
    for (size_t n = 1; n < conf->worlds.size(); ++n) {
        log("BS: world sheet %d", static_cast<int>(n));
        // Its frames now, its pixels where a screen may show them: a player may never pick it.
        m_pLoader->addSpriteSheet(worldsheets::plist(n), PixelFormat::RGBA4444, {}, AssetLoader::Upload::WhenDrawn);
    }

    // 8. Sounds, then the music.
    AudioEngine& audio = AudioEngine::getInstance();
    audio.setBackgroundMusicVolume(soundmix::kMusicVolume);
    audio.setEffectsVolume(soundmix::kEffectsVolume);
    for (const char* effect : kEffects)
        m_pLoader->addEffect(effect);
    m_pLoader->addMusic(kMusic);

    // 9, 10. Wait 3 s, then the main screen.
    log("BS: runMain");
    runAction(Sequence::create({DelayTime::create(3), CallFunc::create([this] { menuPlayCallback(this); })}));
    scheduleUpdate();
    return true;
}

// Scaled to the frame as it is decoded, the logo is drawn 1:1 and only what
// shows is stored, unless it was decoded ahead without the frame's size.
void BootScreen::showLogo()
{
    Director& director = Director::getInstance();
    Size visible = director.getVisibleSize();
    const Size frame = director.getFrameSize();
    const ImageFit fit{static_cast<int>(std::lround(frame.height)), static_cast<int>(std::lround(frame.width))};
    Texture* logoPicture = g_prefetched && !g_prefetchedFit ? TextureCache::getInstance().addImage(kLogo)
                                                            : TextureCache::getInstance().addImage(kLogo, fit);
    g_prefetched = false;
    if (auto logo = logoPicture ? Sprite::createWithTexture(logoPicture) : nullptr) {
        m_pLogo = logo.get();
        float h = logo->getContentSize().height;
        if (h > 0)
            logo->setScale(visible.height / h);
        logo->setPosition(visible.width / 2, visible.height / 2);
        // Opaque and over the whole screen: copied, not blended, which the
        // software renderer does in half the time.
        logo->setBlendFunc(BlendFunc::DISABLE);
        addChild(logo);
    }
}

void BootScreen::onEnter()
{
    Layer::onEnter();
    if (!m_pLogo && m_pLoader) // shown again after the logo went
        showLogo();
}

// Covered by the main screen for good: the logo (megabytes at 32 bits) goes.
void BootScreen::onExit()
{
    if (m_pLogo) {
        RefPtr<Texture> picture = m_pLogo->getTexture();
        removeChild(m_pLogo);
        m_pLogo = nullptr;
        TextureCache::getInstance().removeTexture(picture.get());
    }
    Layer::onExit();
}

// What has loaded is taken in a little every frame, so the logo's frames stay smooth.
void BootScreen::update(float)
{
    if (m_pLoader && !m_pLoader->isFinished())
        m_pLoader->update(std::chrono::milliseconds(4));
}

void BootScreen::cannotStart()
{
    if (m_bCannotStart)
        return;
    m_bCannotStart = true;
    log(LogLevel::Error, "BS: the main sprite sheet (sprite.plist) cannot be loaded: the game cannot start");
    stopAllActions();
    Director::getInstance().end(1);
}

BootScreen::~BootScreen()
{
    log("~BootScreen");
    TextureCache::getInstance().removeTextureForKey(kLogo);
}

void BootScreen::menuPlayCallback(Node*)
{
    // The main screen never comes before what it shows.
    if (m_pLoader)
        m_pLoader->finish();
    if (m_bCannotStart)
        return;
    Director::getInstance().pushScene(MainScreen::createScene());
}
