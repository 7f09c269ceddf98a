#include "game/app/GameApp.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/Product.h"
#include "engine/render/FontCache.h"
#include "engine/scene/Director.h"
#include "game/app/BootScreen.h"
#include "game/app/ResolutionClass.h"
#include "game/run/GameScene.h"
#include "game/state/Conf.h"

using namespace engine;

namespace {
// Named as the library loads, before a launcher asks for the data folder.
const bool g_named = (setProductName(GameApp::kProductName), true);
} // namespace

GameApp* dravelloAppInit()
{
    log("main: dravelloAppInit");
    return new GameApp();
}

GameApp::GameApp() = default;

GameApp::~GameApp() = default;

bool GameApp::applicationDidFinishLaunching()
{
    Director& director = Director::getInstance();
    // 1. The view: the backend normally made one already; it stays.
    if (!director.getOpenGLView())
        director.setOpenGLView(GLView::create(kProductName));
    else
        director.getOpenGLView()->setViewName(kProductName);

    // 2. 60 frames a second.
    director.setAnimationInterval(0.0166667f);

    // 3. The design area is exactly the window.
    Size visible = director.getFrameSize();
    director.setDesignResolutionSize(visible.width, visible.height, ResolutionPolicy::ShowAll);

    // 4. The picture class by width.
    visible = director.getVisibleSize();
    const ResolutionClass& res = resolutionClassForWidth(visible.width);
    const char* tag = &res == &kLargeResource ? ">800" : &res == &kMediumResource ? "<800" : "<400";
    log("APPD: %s , x %f,%f", tag, visible.width, visible.height);

    // 5. Its folder is the one resource folder.
    FileUtils::getInstance().addSearchResolutionsOrder(res.directory);

    // 6. Content scale: class width over window width.
    director.setContentScaleFactor(res.width / visible.width);
    log("APPD: %s scale%f", tag, director.getContentScaleFactor());

    // 7. Layout values from the screen.
    Conf* conf = Conf::getInstance();
    conf->InitHD();
    // Either game font stands in for the other if one cannot be opened, so
    // that texts such as "Exit" never vanish; without both the game stops.
    if (!canDrawTexts())
        return false;

    // 8. The first scene.
    RefPtr<Scene> boot = BootScreen::createScene();
    if (!boot)
        return false;
    director.runWithScene(boot);
    return true;
}

bool GameApp::canDrawTexts()
{
    const Conf* conf = Conf::getInstance();
    FontCache& fonts = FontCache::getInstance();
    fonts.setFallbackFonts({conf->titleFont, conf->textFont});
    // A damaged file may open and still fail to draw, so a word is drawn.
    for (const std::string& file : {conf->textFont, conf->titleFont})
        if (TTF_Font* font = fonts.getFont(file, 24))
            if (SDL_Surface* word = TTF_RenderUTF8_Blended(font, "Exit", SDL_Color{255, 255, 255, 255})) {
                SDL_FreeSurface(word);
                return true;
            }
    log(LogLevel::Error, "APPD: neither %s nor %s can draw a text: the game cannot start", conf->titleFont.c_str(),
        conf->textFont.c_str());
    return false;
}

void GameApp::prepareLaunch(int frameWidth, int frameHeight) { BootScreen::prefetchLogo(frameWidth, frameHeight); }

void GameApp::applicationDidEnterBackground()
{
    Director& director = Director::getInstance();
    director.stopAnimation();
    if (Scene* running = director.getRunningScene())
        if (auto* run = dynamic_cast<GameScene*>(running->getChildByTag(998))) {
            log("ad: GameScene");
            run->goingToBackground();
        }
    AudioEngine::getInstance().pauseBackgroundMusic();
}

void GameApp::applicationWillEnterForeground()
{
    Director::getInstance().startAnimation();
    AudioEngine::getInstance().resumeBackgroundMusic();
}

void GameApp::initGLContextAttrs()
{
    GLContextAttrs attrs{8, 8, 8, 8, 24, 8};
    setGLContextAttrs(attrs);
}
