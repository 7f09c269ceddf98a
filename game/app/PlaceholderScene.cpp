/*
 * Builds a scene of one layer with a title, a hint and a Play button, placed by fractions of the
 * visible size; a tap on the button pushes a new run over this scene.
 */
#include "engine/render/Label.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "game/app/NextScene.h"
#include "game/run/GameScene.h"
#include "game/state/Conf.h"

using namespace engine;

// Until the home screen exists: a title and a button that starts a run.
RefPtr<Scene> createNextScene()
{
    auto scene = Scene::create();
    auto layer = Layer::create();
    scene->addChild(layer);
    Size visible = Director::getInstance().getVisibleSize();
    Conf* conf = Conf::getInstance();
    // Text size and height on screen both follow the visible height: at 480 the title has size 60
    // at y 336, the hint size 20 at y 264.
    if (auto title = Label::createWithTTF("Dravello", conf->titleFont, visible.height / 8)) {
        title->setPosition(visible.width / 2, visible.height * 0.7f);
        layer->addChild(title);
    }
    if (auto hint = Label::createWithTTF("Home screen coming soon - tap Play for a run", conf->textFont,
                                         visible.height / 24)) {
        hint->setPosition(visible.width / 2, visible.height * 0.55f);
        layer->addChild(hint);
    }
    auto normal = Sprite::createWithSpriteFrameName(conf->playButton);
    auto selected = Sprite::createWithSpriteFrameName(conf->playButtonSelected);
    // If either picture is missing, the scene still shows, but without a button to start a run.
    if (normal && selected) {
        // Each tap makes its own run; if that yields null, nothing is pushed and this scene stays.
        auto play = MenuItemSprite::create(normal, selected, [](MenuItem*) {
            if (auto run = GameScene::createScene())
                Director::getInstance().pushScene(run, TransitionType::CrossFade, 0.2f);
        });
        auto menu = Menu::create({play});
        menu->setPosition(visible.width / 2, visible.height * 0.3f);
        layer->addChild(menu);
    }
    return scene;
}
