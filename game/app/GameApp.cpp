#include "game/app/GameApp.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/render/FontCache.h"
#include "engine/scene/Director.h"
#include "game/app/BootScreen.h"
#include "game/app/ResolutionClass.h"
#include "game/run/GameScene.h"
#include "game/state/Conf.h"

using namespace engine;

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
        director.setOpenGLView(GLView::create("Dravello"));
    else
        director.getOpenGLView()->setViewName("Dravello");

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
    // that texts such as "Exit" never vanish.
    FontCache::getInstance().setFallbackFonts({conf->titleFont, conf->textFont});

    // 8. The first scene.
    director.runWithScene(BootScreen::createScene());
    return true;
}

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
