#include "tests/support/GameFixture.h"

#include "engine/store/SettingsStore.h"
#include "engine/ui/TableView.h"
#include "game/menus/MainScreen.h"
#include "game/menus/TutorialScene.h"
#include "game/run/GameScene.h"
#include "game/shop/DailyGoodieScene.h"
#include "game/shop/ItemSelector.h"
#include "game/shop/ShopScene.h"
#include "game/shop/ShopView.h"
#include "game/state/Conf.h"

using namespace engine;

namespace {

// What the open store holds, read while the game runs.
int heldInt(const char* key) { return SettingsStore::getInstance().getIntegerForKey(key, -12345); }

} // namespace

using EndToEndTest = GameFixture;

// A fresh install played through every screen, then a restart that finds
// everything earned and bought in the database.
TEST_F(EndToEndTest, FreshInstallThroughEveryScreenAndARestart)
{
    launch();
    MainScreen* home = waitFor<MainScreen>(200);
    ASSERT_NE(home, nullptr);
    Conf* conf = Conf::getInstance();
    EXPECT_EQ(conf->cash, 0);

    // Two social rewards: 1000 coins.
    tapNode(home->m_pTwitterRewardItem);
    tapNode(home->m_pFacebookRewardItem);
    ASSERT_EQ(conf->cash, 1000);

    // Play: the tutorial first, whose tap starts the run.
    tapNode(home->m_pPlayItem);
    ASSERT_NE(waitFor<TutorialScene>(), nullptr);
    step(30);
    tap(640, 360);
    GameScene* run = waitFor<GameScene>();
    ASSERT_NE(run, nullptr);

    // Hands off the wheel until the last life is gone; no revive.
    ASSERT_TRUE(stepUntil([&] { return run->isReviveScreenShown(); }, 60 * 120));
    tapNode(run->getNo());
    ASSERT_TRUE(stepUntil([&] { return run->isResultShown(); }, 60 * 10));
    const int distance = static_cast<int>(run->getDistance());
    EXPECT_GT(distance, 0);
    EXPECT_EQ(conf->highScore, distance);
    EXPECT_EQ(heldInt("HighScore"), distance);

    // The cart opens the shop's upgrades; a can of motor oil for 1000.
    ASSERT_NE(run->getShopMenu(), nullptr);
    ASSERT_TRUE(run->getShopMenu()->isVisible());
    tapNode(run->getShopMenu()->getChildren().at(0));
    ShopScene* shop = waitFor<ShopScene>();
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->getPage(), 1);
    const uint32_t cans = conf->shopItems.at(3).count;
    TableViewCell* oilRow = shop->getView()->getTable()->cellAtIndex(3);
    ASSERT_NE(oilRow, nullptr);
    // The middle of the row's part that the list shows.
    TableView* table = shop->getView()->getTable();
    const float side = 1.5f * static_cast<float>(conf->hud);
    Rect list(table->convertToWorldSpace(Vec2::ZERO), table->getContentSize());
    float lo = std::max(oilRow->convertToWorldSpace(Vec2::ZERO).y, list.getMinY());
    float hi = std::min(oilRow->convertToWorldSpace(Vec2(0, side)).y, list.getMaxY());
    ASSERT_LT(lo, hi) << "the oil row is out of view";
    tap(oilRow->convertToWorldSpace(Vec2(side / 2, 0)).x, (lo + hi) / 2);
    settle();
    ASSERT_TRUE(shop->getView()->getVeil()->isVisible());
    tapNode(shop->getView()->getYes());
    settle();
    EXPECT_EQ(conf->shopItems.at(3).count, cans + 1);
    EXPECT_EQ(conf->cash, 0);
    EXPECT_EQ(heldInt("Cash"), 0);

    // Back to the run's result panel, then home.
    shop = runningLayer<ShopScene>(); // the shop rebuilt itself after the purchase
    ASSERT_NE(shop, nullptr);
    tapNode(shop->getExitLabel());
    settle();
    run = runningLayer<GameScene>();
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->isResultShown());
    tapNode(run->getExitLabel());
    home = waitFor<MainScreen>();
    ASSERT_NE(home, nullptr);

    // The daily reward of the first day.
    tapNode(home->m_pDailyItem);
    DailyGoodieScene* daily = waitFor<DailyGoodieScene>();
    ASSERT_NE(daily, nullptr);
    if (daily->getVeil()->isVisible())
        tapNode(daily->getYes());
    const int cashAfterReward = conf->cash;
    EXPECT_EQ(conf->goodieNr, 1);
    tapNode(daily->getExitLabel());
    home = waitFor<MainScreen>();
    ASSERT_NE(home, nullptr);

    // The selector: the car we own is chosen and we are home again.
    tapNode(home->m_pCarItem);
    ItemSelector* selector = waitFor<ItemSelector>();
    ASSERT_NE(selector, nullptr);
    tapNode(selector->getRowMenu()->getChildren().at(0));
    ASSERT_NE(waitFor<MainScreen>(), nullptr);

    // A restart finds everything in the database.
    relaunch();
    EXPECT_EQ(conf->cash, cashAfterReward);
    EXPECT_EQ(conf->highScore, distance);
    EXPECT_EQ(conf->shopItems.at(3).count, cans + 1);
    EXPECT_EQ(conf->freeCoins.at(0).count, 1u);
    EXPECT_EQ(conf->freeCoins.at(1).count, 1u);
    EXPECT_TRUE(conf->tutorialWatched);
    EXPECT_EQ(conf->goodieNr, 1);
    EXPECT_EQ(conf->goodieDate, 14);
    EXPECT_EQ(conf->goodieMonth, 3);
    EXPECT_EQ(conf->playerCar, 0);
    ASSERT_NE(waitFor<MainScreen>(200), nullptr);
}
