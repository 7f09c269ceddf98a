/*
 * Plays the shop through taps on the headless backend and checks what they leave behind: the state
 * in conf(), the settings store, the calls recorded by the host, the log and the nodes on screen.
 * Tests usually put balances and counts into conf() first, then openShop pushes the scene above
 * the home scene and the tap helpers drive it. A purchase replaces the running shop, so shop() and
 * view() look it up afresh at each call, and a pointer taken before a purchase must not be
 * followed after it. Checks made after relaunch() show what really reached the store.
 */
#include "ShopFixture.h"

#include "engine/ui/MenuItem.h"
#include "game/shop/ShopScene.h"
#include "game/shop/ShopView.h"

using namespace engine;

class ShopSceneTest : public ShopFixture {
protected:
    // Null when the running scene has no ShopScene among its children, as after leaving the shop;
    // view() passes that null on.
    ShopScene* shop() { return runningLayer<ShopScene>(); }
    ShopView* view()
    {
        ShopScene* s = shop();
        return s ? s->getView() : nullptr;
    }

    // The assertions end only this helper, not the calling test, which goes on with its next line
    // after a failure.
    void openShop(int page)
    {
        open(ShopScene::createScene(page));
        ASSERT_NE(view(), nullptr);
        ASSERT_EQ(view()->getPage(), page);
    }

    // A point on the cell that shows row `idx`, inside the visible part of the list.
    Vec2 pointOnRow(ssize_t idx)
    {
        TableView* table = view()->getTable();
        TableViewCell* cell = table->cellAtIndex(idx);
        // EXPECT rather than ASSERT, because a gtest ASSERT can only be used in a function
        // returning void. A row out of view has no cell, so the explicit return below keeps the
        // null from being followed.
        EXPECT_NE(cell, nullptr) << "row " << idx << " is not in view";
        if (!cell)
            return Vec2::ZERO;
        // A row is 1.5 hud units high; the same figure serves as the width of the part that is
        // tapped.
        const float side = 1.5f * hud();
        Rect viewRect(table->convertToWorldSpace(Vec2::ZERO), table->getContentSize());
        // The cell's vertical span is cut to that of the list, so that a half hidden row is still
        // hit. With a list starting at y = 0 and a cell from -80 to 20, the span becomes 0 to 20
        // and the tap lands at 10, whereas the cell's own middle, -30, would miss the list.
        float lo = std::max(cell->convertToWorldSpace(Vec2::ZERO).y, viewRect.getMinY());
        float hi = std::min(cell->convertToWorldSpace(Vec2(0, side)).y, viewRect.getMaxY());
        return Vec2(cell->convertToWorldSpace(Vec2(side / 2, 0)).x, (lo + hi) / 2);
    }
    void tapRow(ssize_t idx) { tap(pointOnRow(idx)); }
    void tapYes() { tapNode(view()->getYes()); }
    void tapNo() { tapNode(view()->getNo()); }
    bool popupOpen() { return view()->getVeil()->isVisible(); }
    std::string popupText() { return view()->getPopupLabel()->getString(); }

    // Taps a row and confirms; the shop rebuilds itself on a purchase.
    void buyRow(ssize_t idx)
    {
        // The refusal popup would pass this check too, and its OK is the same Yes button, so
        // callers have to check the balance or the count to know that the purchase went through.
        tapRow(idx);
        ASSERT_TRUE(popupOpen());
        tapYes();
    }
};

TEST_F(ShopSceneTest, OpensOnThePageAskedForWithItsTitleBalanceAndScreenView)
{
    conf().cash = 1234;
    openShop(2);
    EXPECT_EQ(view()->getTitleLabel()->getString(), "Shop: Worlds");
    EXPECT_EQ(view()->getCoinsLabel()->getString(), "\n\nTotal Coins $1234");
    // Comparing the whole list also proves that opening the shop reports its view once, under a
    // name ending in the page number.
    EXPECT_EQ(views(), std::vector<std::string>{"ShopScene2"});
    EXPECT_EQ(view()->getTable()->getNumberOfCells(), 3);
    EXPECT_TRUE(logged("Shop: Main"));
    EXPECT_TRUE(logged("SS: city"));
}

TEST_F(ShopSceneTest, PageButtonsShowEachPageWithItsTitle)
{
    openShop(0);
    const char* titles[] = {"Shop: Player Cars", "Shop: Car upgrades", "Shop: Worlds", "Shop: Get Free Coins"};
    const auto& buttons = shop()->getPageButtons()->getChildren();
    ASSERT_EQ(buttons.size(), 4u);
    // Counting down makes the first tap leave page 0, where the shop opened, so every tap is a
    // real page change. With h for hud(), button 3 stands at W - 2h and button 0 at W - 5h.
    for (int k = 3; k >= 0; --k) {
        // Page k's button stands at W - (5 - k) h on the bar.
        EXPECT_FLOAT_EQ(buttons[k]->getPositionX(), width() - (5 - k) * hud());
        tapNode(buttons[k]);
        ASSERT_EQ(view()->getPage(), k);
        EXPECT_EQ(view()->getTitleLabel()->getString(), titles[k]);
        EXPECT_TRUE(logged("SS: page " + std::to_string(k)));
    }
    // One view from opening the shop and one from each of the four taps.
    EXPECT_EQ(views(),
              (std::vector<std::string>{"ShopScene0", "ShopScene3", "ShopScene2", "ShopScene1", "ShopScene0"}));
}

TEST_F(ShopSceneTest, RowsShowBagAndPriceUntilSoldOut)
{
    // A count equal to maxCount is what makes a row sold out. It is set before the shop opens, so
    // the rows are built with it.
    conf().shopItems.at(1).count = conf().shopItems.at(1).maxCount;
    openShop(1);
    const auto& rows = view()->getItemNodes();
    ASSERT_EQ(rows.size(), 4u);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->getTag(), static_cast<int>(i));
    // Labels are collected depth first, which puts the name before the price. Other tests rely on
    // this order when they read the price with at(1).
    auto texts0 = textsBelow(rows[0].get());
    EXPECT_EQ(texts0, (std::vector<std::string>{"+1 Life", "3000 Coins"}));
    EXPECT_TRUE(showsFrame(rows[0].get(), "ig_dollarbag.png"));
    auto texts1 = textsBelow(rows[1].get());
    EXPECT_EQ(texts1, (std::vector<std::string>{"+2000m", "Sold Out!"}));
    EXPECT_FALSE(showsFrame(rows[1].get(), "ig_dollarbag.png"));
    // Only the money bag goes when a row is sold out; the item's own picture stays.
    EXPECT_TRUE(showsFrame(rows[1].get(), "shop_meter.png"));
}

TEST_F(ShopSceneTest, ExactlyThePriceBuysTheCarSelectsItAndLeavesNothing)
{
    // The car costs 5000, so this is the lowest balance that can buy it; the next test takes the
    // other side of the limit with 4999.
    conf().cash = 5000;
    openShop(0);
    // Kept only to compare addresses; the purchase takes this layer off the screen, so it must not
    // be used as an object afterwards.
    ShopScene* before = shop();
    tapRow(1);
    EXPECT_EQ(popupText(), "Do you want to unlock the \nOld School\n");
    EXPECT_TRUE(view()->getNo()->isVisible());
    tapYes();

    EXPECT_EQ(conf().cash, 0);
    EXPECT_EQ(conf().cars.at(1).count, 1u);
    EXPECT_EQ(conf().playerCar, 1);
    EXPECT_EQ(conf().playerPicture, "carPlayerPickup.png");
    EXPECT_TRUE(sent({"ShopView", "button_press", "car", 1}));
    // A new shop on the same page, in place of the old one.
    ASSERT_NE(shop(), nullptr);
    EXPECT_NE(shop(), before);
    EXPECT_EQ(view()->getPage(), 0);
    // The home scene and one shop: the rebuilt shop took the place of the old one and was not
    // pushed on top of it.
    EXPECT_EQ(director().getSceneCount(), 2u);
    EXPECT_EQ(view()->getCoinsLabel()->getString(), "\n\nTotal Coins $0");
    EXPECT_EQ(textsBelow(view()->getItemNodes().at(1).get()).at(1), "Sold Out!");

    // Conf is reset and read back from the store, so the checks below fail if the purchase changed
    // only the values in memory.
    relaunch();
    EXPECT_EQ(conf().cash, 0);
    EXPECT_EQ(conf().cars.at(1).count, 1u);
    EXPECT_EQ(conf().playerCar, 1);
}

TEST_F(ShopSceneTest, OneCoinShortIsRefusedAndOkChangesNothing)
{
    conf().cash = 4999;
    openShop(0);
    tapRow(1);
    EXPECT_EQ(popupText(), "You don't have enough Coins\n");
    // The refusal has nothing to decide, so No is hidden and Yes alone closes the popup.
    EXPECT_TRUE(view()->getYes()->isVisible());
    EXPECT_FALSE(view()->getNo()->isVisible());
    ShopScene* before = shop();
    tapYes();
    EXPECT_FALSE(popupOpen());
    EXPECT_TRUE(view()->isTapsEnabled());
    EXPECT_EQ(shop(), before); // not rebuilt
    EXPECT_EQ(conf().cash, 4999);
    EXPECT_EQ(conf().cars.at(1).count, 0u);
    EXPECT_EQ(storedInt("Car1"), -99999);
}

TEST_F(ShopSceneTest, ADamagedNegativeBalanceBuysNothing)
{
    // The balance has to be compared as a signed number: converted to unsigned 32 bits, -5 becomes
    // 4294967291 and would seem enough for any car.
    conf().cash = -5;
    openShop(0);
    tapRow(1);
    EXPECT_EQ(popupText(), "You don't have enough Coins\n");
    tapYes();
    EXPECT_EQ(conf().cash, -5);
    EXPECT_EQ(conf().cars.at(1).count, 0u);
}

TEST_F(ShopSceneTest, NoClosesThePopupAndChangesNothing)
{
    // Enough for this car, so the popup offers the purchase, and it is the tap on No that keeps
    // the balance whole.
    conf().cash = 9000;
    openShop(0);
    tapRow(2);
    EXPECT_EQ(popupText(), "Do you want to unlock the \nLittle One\n");
    tapNo();
    EXPECT_FALSE(popupOpen());
    EXPECT_FALSE(view()->getYes()->isVisible());
    EXPECT_EQ(conf().cash, 9000);
    EXPECT_EQ(conf().cars.at(2).count, 0u);
    EXPECT_EQ(conf().playerCar, 0);
}

TEST_F(ShopSceneTest, OwnedRowSaysSoWithThePageWording)
{
    openShop(0);
    tapRow(0);
    EXPECT_EQ(popupText(), "The \nOriginal\nis already unlocked!\n");
    EXPECT_FALSE(view()->getNo()->isVisible());
    tapYes();

    // The shop is already open on the cars page, so the change shows up through the switch to page
    // 1 below.
    conf().shopItems.at(2).count = conf().shopItems.at(2).maxCount;
    // Plenty of coins, so that a lack of money cannot be the reason for the answer.
    conf().cash = 100000;
    shop()->menuPageCallback(nullptr, 1);
    tapRow(2);
    EXPECT_EQ(popupText(), "\n+10 Coins for Pizza\nis already unlocked!\n");
    tapYes();
    // Another row of the same page is still for sale, so the wording follows the row's own count
    // and not the page.
    tapRow(0);
    EXPECT_EQ(popupText(), "Do you want to unlock \n+1 Life\n");
}

TEST_F(ShopSceneTest, TappingARowWhileThePopupIsOpenDoesNothing)
{
    // Enough for either car, so a second tap that got through would change the selection and the
    // purchase.
    conf().cash = 50000;
    openShop(0);
    tapRow(1);
    ASSERT_TRUE(popupOpen());
    tapRow(2);
    // Yes buys the selected row, so the selection must stay on row 1 while the popup is open.
    EXPECT_EQ(view()->getSelectedTag(), 1);
    EXPECT_EQ(popupText(), "Do you want to unlock the \nOld School\n");
    EXPECT_TRUE(popupOpen());
    tapYes();
    EXPECT_EQ(conf().cars.at(1).count, 1u);
    EXPECT_EQ(conf().cars.at(2).count, 0u);
}

TEST_F(ShopSceneTest, ExtraLifeCostsItsPriceThenFifteenHundredMore)
{
    // The price starts at 3000: 10000 - 3000 leaves 7000 and raises it to 4500, then 7000 - 4500
    // leaves 2500 and raises it to 6000. The count goes from 3 to 5.
    conf().cash = 10000;
    openShop(1);
    buyRow(0);
    EXPECT_EQ(conf().cash, 7000);
    EXPECT_EQ(conf().shopItems.at(0).price, 4500u);
    EXPECT_EQ(conf().shopItems.at(0).count, 4u);
    buyRow(0);
    EXPECT_EQ(conf().cash, 2500);
    EXPECT_EQ(conf().shopItems.at(0).price, 6000u);
    EXPECT_EQ(conf().shopItems.at(0).count, 5u);
    EXPECT_EQ(count({"ShopView", "button_press", "car upgrade", 0}), 2);
    EXPECT_EQ(textsBelow(view()->getItemNodes().at(0).get()).at(1), "6000 Coins");

    // The raised price has to be stored along with the count, or the next launch would sell at the
    // old price again.
    relaunch();
    EXPECT_EQ(conf().shopItems.at(0).price, 6000u);
    EXPECT_EQ(conf().shopItems.at(0).count, 5u);
    EXPECT_EQ(conf().cash, 2500);
}

TEST_F(ShopSceneTest, MotorOilKeepsItsPrice)
{
    conf().cash = 2500;
    openShop(1);
    TableView* table = view()->getTable();
    table->setContentOffset(table->getMaxContainerOffset()); // the oil is the last row
    buyRow(3);
    ASSERT_NE(view(), nullptr);
    // The purchase built a new view with a new table, so the table must be fetched and scrolled
    // again before the second purchase.
    table = view()->getTable();
    table->setContentOffset(table->getMaxContainerOffset());
    buyRow(3);
    // Two cans at 1000 each: 2500 - 2000 = 500.
    EXPECT_EQ(conf().cash, 500);
    EXPECT_EQ(conf().shopItems.at(3).price, 1000u);
    EXPECT_EQ(conf().shopItems.at(3).count, 4u);
    // The stored key numbers the items from one, so index 3 is found under 4. The key of a world,
    // in the next test, uses the index itself.
    EXPECT_EQ(storedInt("ShopItem4count"), 4);
}

TEST_F(ShopSceneTest, ABoughtWorldIsTheSelectedWorld)
{
    conf().cash = 30000;
    openShop(2);
    buyRow(2);
    EXPECT_EQ(conf().cash, 0);
    EXPECT_EQ(conf().world, 2);
    EXPECT_EQ(conf().cityPicture, "world2/bg_city.png");
    EXPECT_TRUE(sent({"ShopView", "button_press", "world", 2}));
    EXPECT_EQ(storedInt("WorldIt"), 2);
    EXPECT_EQ(storedInt("World2"), 1);
}

TEST_F(ShopSceneTest, AFreeCoinOfferPaysOnceAndThenShowsSoldOut)
{
    conf().cash = 100;
    openShop(3);
    // An offer asks for no confirmation: the tap alone pays 500 coins, opens the page and rebuilds
    // the shop.
    tapRow(1);
    EXPECT_EQ(conf().cash, 600);
    EXPECT_EQ(conf().freeCoins.at(1).count, 1u);
    EXPECT_EQ(urls(), std::vector<std::string>{"https://twitter.com/QuorvikGames"});
    EXPECT_TRUE(sent({"ShopView", "button_press", "go_to_twitter", 0}));
    EXPECT_TRUE(sent({"ShopView", "button_press", "freeCoins", 1}));
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->getPage(), 3);
    // Taken from the rebuilt view, so the label shows the state after the payment.
    Node* row = view()->getItemNodes().at(1).get();
    EXPECT_EQ(textsBelow(row).at(1), "Sold Out!");
    EXPECT_FALSE(showsFrame(row, "ig_dollarbag.png"));

    // The page opens again and both events go again, but no more coins.
    tapRow(1);
    EXPECT_EQ(conf().cash, 600);
    EXPECT_EQ(urls().size(), 2u);
    EXPECT_EQ(count({"ShopView", "button_press", "go_to_twitter", 0}), 2);
    EXPECT_EQ(count({"ShopView", "button_press", "freeCoins", 1}), 2);
    EXPECT_TRUE(view()->isTapsEnabled());

    relaunch();
    EXPECT_EQ(conf().cash, 600);
    EXPECT_EQ(conf().freeCoins.at(1).count, 1u);
}

TEST_F(ShopSceneTest, TheRatingOfferOpensTheStorePage)
{
    openShop(3);
    tapRow(2);
    // ASSERT, because the next line reads the first element.
    ASSERT_EQ(urls().size(), 1u);
    // The referrer is one query parameter holding others, so its inner = and & must stay encoded
    // as %3D and %26.
    EXPECT_NE(urls()[0].find("referrer=utm_source%3DAPP%26utm_medium%3Dapp_rate"), std::string::npos);
    EXPECT_TRUE(sent({"ShopView", "button_press", "go_to_store", 0}));
    EXPECT_EQ(conf().cash, 500);
    relaunch();
    EXPECT_EQ(conf().freeCoins.at(2).count, 1u);
}

TEST_F(ShopSceneTest, ExitReturnsToTheSceneBelowEvenAfterARebuild)
{
    conf().cash = 3000;
    openShop(1);
    buyRow(0);
    // Had the rebuild pushed a scene, there would be three here and the exit would lead back to
    // the old shop instead of home.
    ASSERT_EQ(director().getSceneCount(), 2u);
    tapNode(shop()->getExitLabel());
    EXPECT_TRUE(atHome());
    EXPECT_EQ(director().getSceneCount(), 1u);
    EXPECT_TRUE(sent({"ShopScene", "button_press", "pause_exit_button", 0}));
}

TEST_F(ShopSceneTest, ThePopupHidesTheWholePage)
{
    conf().cash = 5000;
    openShop(0);
    // pixel() reads the last drawn frame, so a screenshot has to come before each group of pixel
    // checks.
    screenshot("shop_cars.png");
    EXPECT_FALSE(isBlack(pixel(4, 4))) << "the sky shows through the veil";
    tapRow(1);
    screenshot("shop_popup.png");
    EXPECT_TRUE(isBlack(pixel(4, 4)));
    EXPECT_TRUE(isBlack(pixel(static_cast<int>(width()) - 5, static_cast<int>(height()) - 5)));
}

TEST_F(ShopSceneTest, BackKeyOnlyLogs)
{
    openShop(0);
    m_backend.key(kKeyBack);
    // Steps at least one frame, so that a scene change started by the key would have shown by now.
    settle();
    EXPECT_TRUE(logged("SS key released"));
    EXPECT_NE(shop(), nullptr);
}

// Fewer rows fit than the list holds: scrolling reuses cells, and every cell
// must show, and sell, the row of its own index.
class ShopScrollTest : public ShopSceneTest {
protected:
    void SetUp() override { start(2400, 1080); }

    void expectCellsShowTheirRows()
    {
        TableView* table = view()->getTable();
        // Without this check an empty list would pass, as the loop would have nothing to compare.
        ASSERT_FALSE(table->getCellsInView().empty());
        for (TableViewCell* cell : table->getCellsInView()) {
            const size_t idx = static_cast<size_t>(cell->getIdx());
            SCOPED_TRACE(idx);
            EXPECT_EQ(cell->getTag(), static_cast<int>(idx));
            // A reused cell must have let go of its former row before taking the new one. The
            // assertion also guards the access to the first child.
            ASSERT_EQ(cell->getChildrenCount(), 1u);
            // Compares pointers: the cell carries the view's own node for that row, not a
            // lookalike.
            EXPECT_EQ(cell->getChildren()[0], view()->getItemNodes().at(idx).get());
        }
    }
};

TEST_F(ShopScrollTest, AScrolledListShowsAndSellsTheRightRows)
{
    conf().cash = 100000;
    openShop(1);
    TableView* table = view()->getTable();
    // These two checks secure the setting: if all four rows fitted, no cell would be reused and
    // the test would prove nothing.
    ASSERT_LT(table->getContentSize().height, 4 * 1.5f * hud()) << "the list must scroll here";
    ASSERT_EQ(table->cellAtIndex(3), nullptr) << "the last row starts out of view";

    // Drag the list up by its whole length and let it settle at the end.
    Vec2 from = pointOnRow(1);
    m_backend.touchDown(from);
    // Scene y grows upwards, so the finger rises 40 units per frame, 800 in all, and brings later
    // rows into view. The release below is at the last point reached.
    for (int i = 1; i <= 20; ++i) {
        m_backend.touchMove(from + Vec2(0, 40.f * i));
        m_backend.stepFrames(1);
    }
    m_backend.touchUp(from + Vec2(0, 800));
    m_backend.stepFrames(120);
    ASSERT_EQ(table->getContentOffset().y, table->getMaxContainerOffset().y);
    ASSERT_EQ(table->cellAtIndex(0), nullptr);
    expectCellsShowTheirRows();

    // Back to the top in one step, as a fast fling does: the cell set aside
    // last (the last row's) is the one reused for the first row.
    table->setContentOffset(table->getMinContainerOffset());
    ASSERT_EQ(table->cellAtIndex(3), nullptr);
    expectCellsShowTheirRows();
    tapRow(0);
    EXPECT_EQ(popupText(), "Do you want to unlock \n+1 Life\n");
    // The popup has to be closed first, since row taps are ignored while it is open.
    tapNo();

    // And to the end again: the last row is sold, nothing else.
    table->setContentOffset(table->getMaxContainerOffset());
    expectCellsShowTheirRows();
    tapRow(3);
    EXPECT_EQ(popupText(), "Do you want to unlock \n1 Can of Motoroil\n");
    tapYes();
    // One can was added to the two at the start, the lives stay at 3, and 100000 - 1000 leaves
    // 99000. A cell showing one row but selling another would fail here.
    EXPECT_EQ(conf().shopItems.at(3).count, 3u);
    EXPECT_EQ(conf().shopItems.at(0).count, 3u);
    EXPECT_EQ(conf().cash, 99000);
}
