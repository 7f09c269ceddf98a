// The pause overlay with its sound switches, and the shop on the result panel.
#include "GameSceneTestFixture.h"
#include "game/shop/ShopScene.h"

using namespace engine;

using RunPauseTest = RunTest;

// The pause is checked from both sides: readings taken after the tap must be unchanged 30 frames
// later, and the first frames after resuming must go on from exactly there.
TEST_F(RunPauseTest, PauseFreezesTheStreetAndResumeGoesOn)
{
    startDriving();
    steerFarther(); // a lane change under way freezes too
    // Two frames are enough to begin the lane change but not to finish it, so the car's height is
    // still on the move when the pause arrives.
    step(2);
    tapNode(run()->getPauseItem());
    ASSERT_TRUE(run()->isPaused());
    EXPECT_TRUE(sentEvent("GameScene|button_press|pause|0"));
    EXPECT_TRUE(logged("GS: Paused"));
    EXPECT_TRUE(run()->getDimmer()->isVisible());
    EXPECT_FALSE(hud()->isVisible());
    EXPECT_FALSE(run()->getPauseMenu()->isVisible());
    EXPECT_TRUE(run()->getResumeLabel()->isVisible());
    EXPECT_TRUE(run()->getExitLabel()->isVisible());

    // These readings come after the pause has opened, so the comparison covers only paused frames.
    // Distance, car, street and wheel are read separately because each could keep moving alone.
    const uint32_t distance = run()->getDistance();
    const Vec2 at = car()->getPosition();
    const Vec2 parallax = run()->getParallax()->getPosition();
    const float wheel = run()->getRearWheel()->getRotation();
    step(30);
    EXPECT_EQ(run()->getDistance(), distance);
    EXPECT_EQ(car()->getPosition(), at);
    EXPECT_EQ(run()->getParallax()->getPosition(), parallax);
    EXPECT_EQ(run()->getRearWheel()->getRotation(), wheel);

    tapNode(run()->getResumeLabel());
    EXPECT_FALSE(run()->isPaused());
    EXPECT_TRUE(sentEvent("GameScene|button_press|unpause|0"));
    EXPECT_TRUE(logged("GS: Resumed"));
    EXPECT_FALSE(run()->getDimmer()->isVisible());
    EXPECT_TRUE(hud()->isVisible());
    EXPECT_TRUE(run()->getPauseMenu()->isVisible());
    // Both pictures of each switch are in the list, so the check holds whichever of the two the
    // overlay was showing.
    for (Node* n : std::vector<Node*>{run()->getResumeLabel(), run()->getExitLabel(), run()->getEffectsOn(),
                                      run()->getEffectsOff(), run()->getMusicOn(), run()->getMusicOff()})
        EXPECT_FALSE(n->isVisible());
    step(10);
    // Distance grows by one a frame, so ten frames add exactly ten. A larger number would mean
    // that the 30 paused frames had been caught up.
    EXPECT_EQ(run()->getDistance(), distance + 10);
    // The interrupted lane change still ends at its target. The car moves by one whole lane,
    // whereas laneY() spaces its lanes 1.1 apart, so laneY(3) would not be the same height.
    EXPECT_NEAR(car()->getPositionY(), laneY(2) + static_cast<float>(conf().lane), 1e-3);
}

TEST_F(RunPauseTest, TheOverlayShowsEachSwitchInItsStoredState)
{
    startDriving();
    // Changed elsewhere (the main screen) since the run began.
    conf().effectsOn = false;
    conf().musicOn = true;
    // The back key opens the same overlay as the pause button. The settings were changed after the
    // run was made, so the pictures must be chosen from Conf on opening, not kept from the set-up.
    key();
    EXPECT_FALSE(run()->getEffectsOn()->isVisible());
    EXPECT_TRUE(run()->getEffectsOff()->isVisible());
    EXPECT_TRUE(run()->getMusicOn()->isVisible());
    EXPECT_FALSE(run()->getMusicOff()->isVisible());
    // The two pictures of a switch must coincide, because the player taps one spot for both
    // directions and the tests below aim at the "on" picture even while it is hidden.
    EXPECT_EQ(run()->getEffectsOn()->getPosition(), run()->getEffectsOff()->getPosition());
    EXPECT_EQ(run()->getMusicOn()->getPosition(), run()->getMusicOff()->getPosition());
}

TEST_F(RunPauseTest, SwitchingEffectsOnPlaysOneCrashSoundAsASample)
{
    conf().effectsOn = false;
    startDriving();
    key();
    tapNode(run()->getEffectsOn()); // the on-picture's place serves both states
    EXPECT_TRUE(conf().effectsOn);
    // The fallback is the opposite of the expected value, here and in the check for false below,
    // so a key that was not written fails the test.
    EXPECT_TRUE(store().getBoolForKey("SoundEffects", false));
    // startRun() empties the sound records, so this counts from the start of the run. With effects
    // off until the tap, the sample is the only entry.
    ASSERT_EQ(effects().size(), 1u);
    // rfind with position 0 is a prefix test: it leaves the rest of the file name open.
    EXPECT_EQ(effects()[0].rfind("audio/crash", 0), 0u);
    EXPECT_TRUE(run()->getEffectsOn()->isVisible());
    EXPECT_FALSE(run()->getEffectsOff()->isVisible());
    EXPECT_TRUE(sentEvent("GameScene|button_press|effect_ena|0"));

    // Off again: nothing plays.
    tapNode(run()->getEffectsOn());
    EXPECT_FALSE(conf().effectsOn);
    EXPECT_FALSE(store().getBoolForKey("SoundEffects", true));
    // The records pile up, so an unchanged count of one means that switching off added no sound.
    EXPECT_EQ(effects().size(), 1u);
    EXPECT_TRUE(run()->getEffectsOff()->isVisible());
    EXPECT_TRUE(sentEvent("GameScene|button_press|effect_dis|0"));
}

TEST_F(RunPauseTest, SwitchingMusicOnStartsItLoopingAndOffStopsIt)
{
    conf().musicOn = false;
    startDriving();
    key();
    tapNode(run()->getMusicOn());
    EXPECT_TRUE(conf().musicOn);
    EXPECT_TRUE(store().getBoolForKey("SoundMusic", false));
    std::vector<AudioRecord> records = AudioEngine::getInstance().getRecords();
    ASSERT_FALSE(records.empty());
    // Only the last record matters, so sounds made earlier in the run cannot disturb the check.
    EXPECT_EQ(records.back().kind, AudioRecord::Kind::Music);
    EXPECT_EQ(records.back().file, "audio/music.mp3");
    EXPECT_TRUE(records.back().loop);
    EXPECT_TRUE(sentEvent("GameScene|button_press|music_ena|0"));

    tapNode(run()->getMusicOn());
    EXPECT_FALSE(conf().musicOn);
    // `records` is a copy taken before the second tap and must be fetched again to see the stop.
    records = AudioEngine::getInstance().getRecords();
    EXPECT_EQ(records.back().kind, AudioRecord::Kind::StopMusic);
    EXPECT_TRUE(run()->getMusicOff()->isVisible());
    EXPECT_TRUE(sentEvent("GameScene|button_press|music_dis|0"));
}

// The result panel of a lost run with no coins earned, so the shop sees `cash` alone.
class RunShopTest : public RunTest {
protected:
    // Cash and revives must be set before the run ends, since the panel is drawn from them.
    // Without revives no question interrupts the crashes, and three of them use up the three
    // lives. Clearing the host last drops the run's own events, so a test sees only what the shop
    // sends.
    void toPanel(int32_t cash)
    {
        conf().cash = cash;
        conf().shopItems.at(3).count = 0;
        startDriving();
        for (int i = 0; i < 3; ++i)
            crashAndRecover();
        ASSERT_TRUE(run()->isResultShown());
        m_host->clear();
    }
    // Both pictures are checked, so an icon showing both or neither counts as neither buyable nor
    // greyed.
    bool buyable(int i) const { return run()->getShopIcon(i)->isVisible() && !run()->getShopIconOff(i)->isVisible(); }
    bool greyed(int i) const { return !run()->getShopIcon(i)->isVisible() && run()->getShopIconOff(i)->isVisible(); }
};

// The price must be exceeded, not just met: 3000 coins against a price of 3000 leave the life
// greyed out. The tap on the grey picture must then change neither coins nor count and send no
// event.
TEST_F(RunShopTest, CashEqualToThePriceStaysGreyAndBuysNothing)
{
    toPanel(3000);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(greyed(i)) << i;
    tapNode(run()->getShopIconOff(0));
    EXPECT_EQ(conf().cash, 3000);
    EXPECT_EQ(conf().shopItems.at(0).count, 3u);
    EXPECT_TRUE(events().empty());
}

TEST_F(RunShopTest, BuyingALifeAt3000With5000)
{
    toPanel(5000);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(buyable(i)) << i;
    EXPECT_EQ(hud()->getTotalLabel()->getString(), "\n\nTotal Coins $5000");
    EXPECT_EQ(hud()->getPriceLabel(0)->getString(), "$ 3000");

    tapNode(run()->getShopIcon(0));
    // One purchase moves three values together: 5000 - 3000 leaves 2000 coins, the count goes from
    // 3 to 4 and the price from 3000 to 4500. All three must also reach the store, where the items
    // are numbered from 1, so index 0 is "ShopItem1".
    EXPECT_EQ(conf().cash, 2000);
    EXPECT_EQ(conf().shopItems.at(0).count, 4u);
    EXPECT_EQ(conf().shopItems.at(0).price, 4500u);
    EXPECT_EQ(storedInt("Cash"), 2000);
    EXPECT_EQ(storedInt("ShopItem1count"), 4);
    EXPECT_EQ(storedInt("ShopItem1Price"), 4500);
    // The whole list is compared, so a second event from the same tap would fail too.
    EXPECT_EQ(events(), (std::vector<std::string>{"GameScene|button_press|car upgrade|0"}));
    // 2000 coins buy nothing more.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(greyed(i)) << i;
    EXPECT_EQ(hud()->getTotalLabel()->getString(), "\n\nTotal Coins $2000");
    EXPECT_EQ(hud()->getPriceLabel(0)->getString(), "$ 4500");
}

TEST_F(RunShopTest, AnItemAtItsMaximumIsSoldOut)
{
    // The count is set before the panel is made, because the panel picks its pictures and price
    // texts then. The 100000 coins rule out a lack of money as the reason for the grey icon, and
    // item 1 stays buyable beside it.
    conf().shopItems.at(2).count = conf().shopItems.at(2).maxCount;
    toPanel(100000);
    EXPECT_TRUE(greyed(2));
    EXPECT_TRUE(buyable(1));
    EXPECT_EQ(hud()->getPriceLabel(2)->getString(), "Sold Out!");
    tapNode(run()->getShopIconOff(2));
    EXPECT_EQ(conf().cash, 100000);
    // Even asked directly, a sold-out item is not bought again.
    run()->buy(2);
    EXPECT_EQ(conf().shopItems.at(2).count, conf().shopItems.at(2).maxCount);
    EXPECT_EQ(conf().cash, 100000);
}

TEST_F(RunShopTest, TheLastHeadStartSellsOutTheItem)
{
    // Six is one below the maximum, so a single purchase reaches 7 and the redraw after it must
    // already show the item as sold out.
    conf().shopItems.at(1).count = 6;
    toPanel(100000);
    ASSERT_TRUE(buyable(1));
    tapNode(run()->getShopIcon(1));
    EXPECT_EQ(conf().shopItems.at(1).count, 7u);
    EXPECT_TRUE(greyed(1));
    EXPECT_EQ(hud()->getPriceLabel(1)->getString(), "Sold Out!");
}

TEST_F(RunShopTest, TheCartOpensTheUpgradesPageOverThePanel)
{
    toPanel(0);
    Menu* cart = run()->getShopMenu();
    ASSERT_TRUE(cart->isVisible());
    // Exactly one child is required before front() is used, so the tap is sure to aim at the cart.
    ASSERT_EQ(cart->getChildrenCount(), 1u);
    const Rect box = cart->getChildren().front()->getBoundingBox();
    m_backend.touchDown({box.getMidX(), box.getMidY()});
    m_backend.touchUp({box.getMidX(), box.getMidY()});
    EXPECT_EQ(events().at(0), "GameScene|button_press|shop_enter|0");
    // The three scenes are the fixture's base scene, the run and the shop on top. The run stays on
    // the stack, which is why popping the shop brings the panel back.
    EXPECT_EQ(director().getSceneCount(), 3u);
    auto* shop = dynamic_cast<ShopScene*>(director().getRunningScene()->getChildren().front());
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->getPage(), 1);
    // Leaving the shop returns to the panel.
    director().popScene();
    m_backend.stepFrames(1);
    EXPECT_TRUE(run()->isResultShown());
}

TEST_F(RunShopTest, BackFromTheShopThePanelIsRedrawnOnlyByTheNextTap)
{
    toPanel(5000);
    // The callback is called directly, since the tap on the cart has its own test above.
    run()->menuShopCallback(nullptr);
    ASSERT_EQ(director().getSceneCount(), 3u);
    step(10);
    // Coins spent in the shop; the panel still shows the old state.
    conf().cash = 1000;
    director().popScene();
    step(1);
    ASSERT_EQ(director().getRunningScene(), run()->getScene());
    // Only 1000 coins are left against a price of 3000, yet the icon still looks buyable:
    // returning to the run does not refresh the panel. The purchase therefore has to check the
    // coins itself and cannot rely on the picture.
    EXPECT_TRUE(buyable(0));
    EXPECT_EQ(hud()->getTotalLabel()->getString(), "\n\nTotal Coins $5000");
    // The tap checks the coins again, buys nothing and redraws.
    tapNode(run()->getShopIcon(0));
    EXPECT_EQ(conf().cash, 1000);
    EXPECT_EQ(conf().shopItems.at(0).count, 3u);
    EXPECT_TRUE(greyed(0));
    EXPECT_EQ(hud()->getTotalLabel()->getString(), "\n\nTotal Coins $1000");
}
