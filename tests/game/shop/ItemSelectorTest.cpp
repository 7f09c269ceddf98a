/*
 * Checks the screen where the player picks a car or a world. A test changes what is owned or
 * selected in the settings, opens the selector on a page (0 cars, 1 worlds, 2 traffic) and taps
 * its rows. An owned row is stored and closes the screen, while a locked one opens a popup that
 * leads to the shop. The settings have to be changed before openSelector, since the rows are laid
 * out for the state found on opening.
 */
#include "ShopFixture.h"

#include "engine/ui/Menu.h"
#include "game/shop/ItemSelector.h"
#include "game/shop/ShopScene.h"
#include "game/shop/ShopView.h"

using namespace engine;

class ItemSelectorTest : public ShopFixture {
protected:
    // Gives null once another scene has taken over, which the tests use to tell whether the
    // selector is still running.
    ItemSelector* selector() { return runningLayer<ItemSelector>(); }
    void openSelector(int page)
    {
        open(ItemSelector::createScene(page));
        ASSERT_NE(selector(), nullptr);
    }
    // The row items in list order.
    std::vector<Node*> rows() { return selector()->getRowMenu()->getChildren(); }
    bool popupOpen() { return selector()->getVeil()->isVisible(); }
};

TEST_F(ItemSelectorTest, TheSelectedCarIsRaisedAndTheOthersFillTheRow)
{
    // Car 0 needs no such line: it is owned from the start, as the missing dollar bag on its row
    // shows below.
    conf().cars.at(2).count = 1;
    conf().playerCar = 2;
    openSelector(0);
    screenshot("selector_cars.png");
    const float W = width(), H = height(), h = hud();
    auto items = rows();
    ASSERT_EQ(items.size(), 4u);
    struct Place {
        float x, y, scale;
    };
    // Given in list order, not in order of place. The selected car 2 stands enlarged above the
    // middle, and cars 0, 1 and 3 take the left, middle and right places of the row, so car 3
    // closes the gap that car 2 leaves.
    const Place expected[4] = {
        {W / 2 - 1.125f * h, H / 3, 0.75f},
        {W / 2, H / 3, 0.75f},
        {W / 2, H / 3 + 1.875f * h, 1.25f},
        {W / 2 + 1.125f * h, H / 3, 0.75f},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(items[i]->getPositionX(), expected[i].x, 0.01f);
        EXPECT_NEAR(items[i]->getPositionY(), expected[i].y, 0.01f);
        EXPECT_FLOAT_EQ(items[i]->getScale(), expected[i].scale);
    }
    // Locked rows carry a dollar bag, owned ones do not.
    EXPECT_TRUE(showsFrame(items[1], "ig_dollarbag.png"));
    EXPECT_TRUE(showsFrame(items[3], "ig_dollarbag.png"));
    EXPECT_FALSE(showsFrame(items[0], "ig_dollarbag.png"));
    EXPECT_FALSE(showsFrame(items[2], "ig_dollarbag.png"));
    EXPECT_EQ(views(), std::vector<std::string>{"ItemSelector0"});
    EXPECT_TRUE(logged("IS create 0"));
}

TEST_F(ItemSelectorTest, WorldsLeaveTheThirdRowPlaceEmpty)
{
    openSelector(1);
    auto items = rows();
    ASSERT_EQ(items.size(), 3u);
    // World 0 is selected and raised, which leaves two worlds for the left and middle places.
    EXPECT_FLOAT_EQ(items[0]->getScale(), 1.25f);
    EXPECT_NEAR(items[1]->getPositionX(), width() / 2 - 1.125f * hud(), 0.01f);
    EXPECT_NEAR(items[2]->getPositionX(), width() / 2, 0.01f);
}

TEST_F(ItemSelectorTest, AnOwnedRowIsChosenStoredAndTheSelectorCloses)
{
    conf().cars.at(3).count = 1;
    openSelector(0);
    // The index into rows() is also the item's id, so row 3 has to end up as PlayerCar 3.
    tapNode(rows()[3]);
    EXPECT_TRUE(atHome());
    EXPECT_EQ(conf().playerCar, 3);
    EXPECT_EQ(conf().playerPicture, "carPlayerSport.png");
    EXPECT_EQ(storedInt("PlayerCar"), 3);
    EXPECT_TRUE(logged("IS page,id 0,3"));
}

TEST_F(ItemSelectorTest, ALockedCarOffersTheShopsCarPage)
{
    openSelector(0);
    tapNode(rows()[1]);
    ASSERT_TRUE(popupOpen());
    EXPECT_EQ(selector()->getPopupLabel()->getString(), "You need to unlock the\nOld School\nin the store\n");
    EXPECT_TRUE(selector()->getYes()->isVisible());
    EXPECT_TRUE(selector()->getNo()->isVisible());
    // Tapping a locked row must not select it; car 0 stays the player's.
    EXPECT_EQ(conf().playerCar, 0);

    // Another locked row changes the text.
    tapNode(rows()[3]);
    EXPECT_EQ(selector()->getPopupLabel()->getString(), "You need to unlock the\nSportscar\nin the store\n");

    tapNode(selector()->getYes());
    ShopScene* shop = runningLayer<ShopScene>();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->getPage(), 0);
    EXPECT_TRUE(sent({"ItemSeclector", "button_press", "shop_enter", 0}));
    // The shop took the selector's place: its Exit leads below it.
    EXPECT_EQ(director().getSceneCount(), 2u);
    tapNode(shop->getExitLabel());
    EXPECT_TRUE(atHome());
}

TEST_F(ItemSelectorTest, ALockedWorldOffersTheShopsWorldPage)
{
    openSelector(1);
    tapNode(rows()[2]);
    EXPECT_EQ(selector()->getPopupLabel()->getString(), "You need to unlock the\nDark World\nin the store\n");
    screenshot("selector_worlds_popup.png");
    tapNode(selector()->getYes());
    ShopScene* shop = runningLayer<ShopScene>();
    ASSERT_NE(shop, nullptr);
    // The shop numbers its pages differently: worlds are page 1 in the selector but page 2 in the
    // shop, while cars are page 0 in both.
    EXPECT_EQ(shop->getPage(), 2);
    EXPECT_EQ(shop->getView()->getTitleLabel()->getString(), "Shop: Worlds");
}

TEST_F(ItemSelectorTest, NoHidesThePopupAndKeepsTheSelection)
{
    openSelector(1);
    tapNode(rows()[1]);
    ASSERT_TRUE(popupOpen());
    tapNode(selector()->getNo());
    EXPECT_FALSE(popupOpen());
    EXPECT_FALSE(selector()->getPopupLabel()->isVisible());
    // The tapped row 1 was never taken over, so world 0 is still the chosen one.
    EXPECT_EQ(conf().world, 0);
    EXPECT_NE(selector(), nullptr);
}

TEST_F(ItemSelectorTest, TheHiddenPopupButtonsDoNothing)
{
    openSelector(0);
    ASSERT_FALSE(popupOpen());
    // The buttons exist before a popup is shown, so a tap where they lie must neither enter the
    // shop nor close the selector.
    tapNode(selector()->getYes());
    tapNode(selector()->getNo());
    EXPECT_NE(selector(), nullptr);
    EXPECT_EQ(runningLayer<ShopScene>(), nullptr);
    EXPECT_FALSE(sent({"ItemSeclector", "button_press", "shop_enter", 0}));
}

TEST_F(ItemSelectorTest, ExitPopsAndTheBackKeyOnlyLogs)
{
    openSelector(0);
    // The key release is logged and the selector stays; closing it takes the Exit label.
    m_backend.key(kKeyBack);
    settle();
    EXPECT_TRUE(logged("MS key released"));
    ASSERT_NE(selector(), nullptr);
    tapNode(selector()->getExitLabel());
    EXPECT_TRUE(atHome());
    EXPECT_TRUE(sent({"ItemSelector", "button_press", "ItemSelector_exit_button", 0}));
}

TEST_F(ItemSelectorTest, TheTrafficPageHasNoRows)
{
    openSelector(2);
    // There is no row menu on this page, so rows() must not be called here: it would go through a
    // null pointer.
    EXPECT_EQ(selector()->getRowMenu(), nullptr);
    EXPECT_EQ(selector()->getName(1), "0");
    EXPECT_EQ(views(), std::vector<std::string>{"ItemSelector2"});
}
