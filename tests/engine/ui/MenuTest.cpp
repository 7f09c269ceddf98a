/*
 * Drives menus with synthetic touches and checks which item fires, which picture shows and which
 * touches pass on. Each touch goes through the event dispatcher, which offers it to the menu and,
 * if the menu does not take it, to a listener on the scene that counts it. A fired item adds
 * itself to a list, so tests can tell a tap that was handled from one that was swallowed or let
 * through.
 */
#include "tests/engine/render/RenderFixture.h"

#include "engine/input/EventDispatcher.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"

using namespace engine;

class MenuTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        writeSolidPNG("btn.png", 40, 20, 0xFF0000FF);
        writeSolidPNG("btn_on.png", 40, 20, 0xFFFFFF00);
        scene = Scene::create();
        Director::getInstance().runWithScene(scene);
        // Anything the menu does not take falls through to this listener.
        behind = EventListenerTouchAllAtOnce::create();
        behind->onTouchesBegan = [this](const TouchList& t) { behindBegan += static_cast<int>(t.size()); };
        disp().addEventListenerWithSceneGraphPriority(behind.get(), scene.get());
    }
    EventDispatcher& disp() { return Director::getInstance().getEventDispatcher(); }
    // Design point (y up) to window pixels (y down).
    static Vec2 view(Vec2 p) { return {p.x, kH - p.y}; }
    // The position is in design points; touches at the same place must go through view first.
    RefPtr<MenuItemSprite> button(Vec2 pos)
    {
        auto item = MenuItemSprite::create(Sprite::create("btn.png"), Sprite::create("btn_on.png"),
                                           [this](MenuItem* sender) { fired.push_back(sender); });
        item->setPosition(pos);
        return item;
    }
    RefPtr<Scene> scene;
    RefPtr<EventListenerTouchAllAtOnce> behind;
    int behindBegan = 0;
    std::vector<MenuItem*> fired;
};

TEST_F(MenuTest, PressShowsTheSelectedPictureAndReleaseOnTheItemFires)
{
    auto item = button({100, 100});
    auto menu = Menu::create({item});
    scene->addChild(menu);
    EXPECT_EQ(item->getContentSize(), Size(40, 20));
    EXPECT_TRUE(item->getNormalImage()->isVisible());
    EXPECT_FALSE(item->getSelectedImage()->isVisible());

    // Ten right and five up of the position, so the hit test has to use the item's area and not
    // just one point.
    disp().touchBegan(0, view({110, 105}));
    EXPECT_TRUE(item->isSelected());
    EXPECT_FALSE(item->getNormalImage()->isVisible());
    EXPECT_TRUE(item->getSelectedImage()->isVisible());
    EXPECT_TRUE(fired.empty()) << "nothing fires while pressed";
    // The pressed picture is what the frame shows.
    drawFrame(*scene);
    // The mask drops the top byte and leaves the yellow of btn_on.png.
    EXPECT_EQ(pixel(100, kH - 100) & 0xFFFFFF, 0xFFFF00u);

    disp().touchEnded(0, view({112, 104}));
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], item.get());
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(item->getNormalImage()->isVisible());
    EXPECT_EQ(behindBegan, 0) << "a touch the menu takes is swallowed";
}

TEST_F(MenuTest, ReleaseOffTheItemOrCancelFiresNothing)
{
    auto item = button({100, 100});
    scene->addChild(Menu::create({item}));

    disp().touchBegan(0, view({100, 100}));
    // The touch stays with the menu after it leaves the item, so the menu can put the normal
    // picture back.
    disp().touchMoved(0, view({200, 200}));
    EXPECT_FALSE(item->isSelected()) << "sliding off shows the normal picture";
    disp().touchEnded(0, view({200, 200}));

    disp().touchBegan(1, view({100, 100}));
    disp().touchCancelled(1, view({100, 100}));
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(fired.empty());
}

TEST_F(MenuTest, TouchesThatMissEveryLiveItemGoToOthers)
{
    auto a = button({100, 100});
    auto hidden = button({200, 100});
    auto disabled = button({100, 180});
    hidden->setVisible(false);
    disabled->setEnabled(false);
    scene->addChild(Menu::create({a, hidden, disabled}));

    // Empty ground, the hidden item and the disabled one, in that order. The menu still has one
    // live item, so each point is refused for its own reason, and three touches must reach the
    // listener.
    for (Vec2 p : {Vec2{10, 10}, Vec2{200, 100}, Vec2{100, 180}}) {
        disp().touchBegan(0, view(p));
        disp().touchEnded(0, view(p));
    }
    EXPECT_EQ(behindBegan, 3);
    EXPECT_TRUE(fired.empty());
}

TEST_F(MenuTest, HiddenMenuTakesNothing)
{
    auto item = button({100, 100});
    auto menu = Menu::create({item});
    scene->addChild(menu);
    menu->setVisible(false);
    disp().touchBegan(0, view({100, 100}));
    disp().touchEnded(0, view({100, 100}));
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(behindBegan, 1);
}

TEST_F(MenuTest, PicturesCanBeReplacedLater)
{
    auto item = button({100, 100});
    scene->addChild(Menu::create({item}));
    writeSolidPNG("big.png", 60, 60, 0xFF00FF00);
    item->setNormalImage(Sprite::create("big.png"));
    item->setSelectedImage(Sprite::create("big.png"));
    EXPECT_EQ(item->getContentSize(), Size(60, 60));
    // One child for each of the two pictures; more would mean that a replaced one is still
    // attached.
    EXPECT_EQ(item->getChildrenCount(), 2u) << "the old pictures are gone";
    // The larger picture is tappable all over.
    disp().touchBegan(0, view({125, 125}));
    disp().touchEnded(0, view({125, 125}));
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(MenuTest, CallbackMayRemoveTheMenu)
{
    // Made without a callback, because the callback needs the menu's address and the menu is
    // created from the item.
    auto item = MenuItemSprite::create(Sprite::create("btn.png"), Sprite::create("btn_on.png"), nullptr);
    item->setPosition({100, 100});
    auto menu = Menu::create({item});
    scene->addChild(menu);
    Menu* raw = menu.get();
    // Drops the test's own reference, so removal from the scene can free the menu while it is
    // still handling the release. The callback holds a raw pointer because an owning one would
    // keep the menu alive and hide that case.
    menu.reset();
    item->setCallback([raw](MenuItem*) { raw->removeFromParent(); });
    disp().touchBegan(0, view({100, 100}));
    disp().touchEnded(0, view({100, 100}));
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}
