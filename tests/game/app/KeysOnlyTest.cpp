// The whole game played with keys alone: every screen answers the arrows,
// Enter and the back key, and every step shows in the stored values.
#include "tests/support/GameFixture.h"

#include "engine/store/SettingsStore.h"
#include "engine/ui/Focus.h"
#include "engine/ui/TableView.h"
#include "game/menus/MainScreen.h"
#include "game/menus/TutorialScene.h"
#include "game/run/GameScene.h"
#include "game/shop/DailyGoodieScene.h"
#include "game/shop/ItemSelector.h"
#include "game/shop/ShopScene.h"
#include "game/shop/ShopView.h"
#include "game/state/Conf.h"

#include <cmath>
#include <sstream>

using namespace engine;

namespace {

Vec2 centre(const Node* n)
{
    const Size s = n->getContentSize();
    return n->convertToWorldSpace({s.width / 2, s.height / 2});
}

} // namespace

class KeysOnlyTest : public GameFixture {
protected:
    void TearDown() override
    {
        Focus::setKeysInUse(false);
        GameFixture::TearDown();
    }
    // Arrows as a player uses them: towards the button, along the longer
    // way first, the other way when that one does not move the focus.
    void focusWithKeys(Focus* focus, const Node* target)
    {
        ASSERT_NE(focus, nullptr);
        ASSERT_NE(target, nullptr);
        if (focus->getFocusedNode() == target)
            return;
        for (int i = 0; i < 20 && focus->getFocusedNode() != target; ++i) {
            const Node* from = focus->getFocusedNode();
            ASSERT_NE(from, nullptr);
            const Vec2 d = centre(target) - centre(from);
            const KeyCode horizontal = d.x < 0 ? kKeyLeft : kKeyRight, vertical = d.y < 0 ? kKeyDown : kKeyUp;
            const bool wide = std::fabs(d.x) >= std::fabs(d.y);
            key(wide ? horizontal : vertical);
            if (focus->getFocusedNode() == from)
                key(wide ? vertical : horizontal);
        }
        const Node* at = focus->getFocusedNode();
        ASSERT_EQ(at, target) << "the focus stopped at (" << (at ? centre(at).x : -1) << ", "
                              << (at ? centre(at).y : -1) << "), short of (" << centre(target).x << ", "
                              << centre(target).y << ")";
        EXPECT_TRUE(focus->isHighlightShown());
    }
    void enter() { key(kKeyEnter); }
    static int storedInt(const char* key) { return SettingsStore::getInstance().getIntegerForKey(key, -12345); }
    static bool storedBool(const char* key, bool missing)
    {
        return SettingsStore::getInstance().getBoolForKey(key, missing);
    }
};

TEST_F(KeysOnlyTest, TheWholeGameWithKeysAlone)
{
    launch();
    MainScreen* home = waitFor<MainScreen>(200);
    ASSERT_NE(home, nullptr);
    Conf* conf = Conf::getInstance();
    ASSERT_EQ(conf->cash, 0);

    // The main screen: play has the focus; the two social rewards pay 1000.
    EXPECT_EQ(home->m_pFocus->getFocusedNode(), home->m_pPlayItem);
    focusWithKeys(home->m_pFocus, home->m_pTwitterRewardItem);
    enter();
    focusWithKeys(home->m_pFocus, home->m_pFacebookRewardItem);
    enter();
    EXPECT_EQ(storedInt("Cash"), 1000);
    EXPECT_EQ(storedInt("FreeCoin0"), 1);
    EXPECT_EQ(storedInt("FreeCoin1"), 1);

    // Its settings overlay: the music switch, then out through "Exit".
    focusWithKeys(home->m_pFocus, home->m_pSettingsItem);
    enter();
    ASSERT_TRUE(home->isSettingsOpen());
    EXPECT_EQ(home->m_pFocus->getFocusedNode(), home->m_pMusicItem);
    enter();
    EXPECT_FALSE(storedBool("SoundMusic", true));
    enter();
    EXPECT_TRUE(storedBool("SoundMusic", false));
    focusWithKeys(home->m_pFocus, home->m_pExitLabel);
    enter();
    ASSERT_FALSE(home->isSettingsOpen());

    // Play: the tutorial first, whose Enter starts the run.
    focusWithKeys(home->m_pFocus, home->m_pPlayItem);
    enter();
    ASSERT_NE(waitFor<TutorialScene>(), nullptr);
    step(30);
    enter();
    GameScene* run = waitFor<GameScene>();
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(storedBool("TutorialWatched", false));

    // Steering with Up and Down, then the back key pauses and Enter resumes.
    key(kKeyUp);
    step(20);
    EXPECT_EQ(run->getLane(), 3);
    key(kKeyDown);
    key(kKeyDown);
    step(20);
    EXPECT_EQ(run->getLane(), 1);
    key(kKeyBack);
    ASSERT_TRUE(run->isPaused());
    EXPECT_EQ(run->getFocus()->getFocusedNode(), run->getResumeLabel());
    const uint32_t pausedAt = run->getDistance();
    step(30);
    EXPECT_EQ(run->getDistance(), pausedAt);
    enter();
    ASSERT_FALSE(run->isPaused());
    step(1);
    EXPECT_EQ(run->getDistance(), pausedAt + 1);

    // Hands off until the last life is gone: "Yes" has the focus and revives.
    const int cans = storedInt("ShopItem4count");
    ASSERT_GT(cans, 0);
    ASSERT_TRUE(stepUntil([&] { return run->isReviveScreenShown(); }, 60 * 120));
    EXPECT_EQ(run->getFocus()->getFocusedNode(), run->getYes());
    enter();
    EXPECT_FALSE(run->isReviveScreenShown());
    EXPECT_EQ(storedInt("ShopItem4count"), cans - 1);

    // Further questions are answered "No" (Left, then Enter); then the result panel.
    ASSERT_TRUE(stepUntil(
        [&] {
            if (run->isReviveScreenShown()) {
                focusWithKeys(run->getFocus(), run->getNo());
                enter();
            }
            return run->isResultShown();
        },
        60 * 240));
    const int distance = static_cast<int>(run->getDistance());
    EXPECT_EQ(storedInt("HighScore"), distance);
    EXPECT_EQ(run->getFocus()->getFocusedNode(), run->getExitLabel());

    // The cart opens the shop's upgrades; Down to the motor oil, Enter, and
    // Enter on the popup's "Yes" buy it for 1000.
    ASSERT_TRUE(run->getShopMenu()->isVisible());
    focusWithKeys(run->getFocus(), run->getShopMenu()->getChildren().at(0));
    enter();
    ShopScene* shop = waitFor<ShopScene>();
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->getPage(), 1);
    TableView* table = shop->getView()->getTable();
    EXPECT_EQ(shop->getFocus()->getFocusedNode(), table);
    EXPECT_EQ(shop->getFocus()->getFocusedRow(), 0);
    const int cash = storedInt("Cash");
    const int oil = storedInt("ShopItem4count");
    for (int i = 0; i < 3; ++i)
        key(kKeyDown);
    EXPECT_EQ(shop->getFocus()->getFocusedRow(), 3);
    ASSERT_NE(table->cellAtIndex(3), nullptr);
    enter();
    ASSERT_TRUE(shop->getView()->getVeil()->isVisible());
    EXPECT_EQ(shop->getFocus()->getFocusedNode(), shop->getView()->getYes());
    enter();
    settle();
    EXPECT_EQ(storedInt("Cash"), cash - 1000);
    EXPECT_EQ(storedInt("ShopItem4count"), oil + 1);

    // "Exit" goes back to the result panel, its "Exit" home.
    shop = runningLayer<ShopScene>(); // rebuilt after the purchase
    ASSERT_NE(shop, nullptr);
    focusWithKeys(shop->getFocus(), shop->getExitLabel());
    enter();
    settle();
    run = runningLayer<GameScene>();
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->isResultShown());
    focusWithKeys(run->getFocus(), run->getExitLabel());
    enter();
    home = waitFor<MainScreen>();
    ASSERT_NE(home, nullptr);

    // The selector: the chosen car has the focus, and Enter keeps it.
    focusWithKeys(home->m_pFocus, home->m_pCarItem);
    enter();
    ItemSelector* selector = waitFor<ItemSelector>();
    ASSERT_NE(selector, nullptr);
    ASSERT_NE(selector->getFocus()->getFocusedNode(), nullptr);
    enter();
    home = waitFor<MainScreen>();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(storedInt("PlayerCar"), 0);

    // The daily reward: the first day's popup has the focus; then "Exit".
    focusWithKeys(home->m_pFocus, home->m_pDailyItem);
    enter();
    DailyGoodieScene* daily = waitFor<DailyGoodieScene>();
    ASSERT_NE(daily, nullptr);
    ASSERT_TRUE(daily->getVeil()->isVisible());
    EXPECT_EQ(daily->getFocus()->getFocusedNode(), daily->getYes());
    enter();
    EXPECT_FALSE(daily->getVeil()->isVisible());
    EXPECT_EQ(storedInt("GoodieNr"), 1);
    EXPECT_EQ(daily->getFocus()->getFocusedNode(), daily->getExitLabel());
    enter();
    home = waitFor<MainScreen>();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->m_pFocus->getFocusedNode(), home->m_pDailyItem);
}

// Enter on a button sends what a tap on it sends, in the same order: the
// main screen's settings overlay opened, both switches flipped twice, closed.
TEST_F(KeysOnlyTest, EnterOnAButtonSendsWhatATapOnItSends)
{
    launch();
    MainScreen* home = waitFor<MainScreen>(200);
    ASSERT_NE(home, nullptr);
    const std::vector<Node*> buttons = {home->m_pSettingsItem, home->m_pMusicItem,   home->m_pMusicItem,
                                        home->m_pEffectsItem,  home->m_pEffectsItem, home->m_pExitLabel};
    // The analytics lines from `from` on, without their time stamps.
    auto eventsSince = [&](size_t from) {
        std::vector<std::string> out;
        std::istringstream in(analytics().substr(from));
        for (std::string line; std::getline(in, line);)
            out.push_back(line.substr(line.find("\"type\"")));
        return out;
    };
    size_t start = analytics().size();
    for (Node* button : buttons) {
        tapNode(button);
        step(1);
    }
    const std::vector<std::string> tapped = eventsSince(start);
    ASSERT_GE(tapped.size(), buttons.size());

    start = analytics().size();
    for (Node* button : buttons) {
        focusWithKeys(home->m_pFocus, button);
        enter();
        step(1);
    }
    EXPECT_EQ(eventsSince(start), tapped);
    EXPECT_FALSE(home->isSettingsOpen());
}
