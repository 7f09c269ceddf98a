// Every scene at every screen shape of today's phones, tablets and monitors,
// checked from the scene graph; one contact sheet per shape goes into the
// build folder (screenshots/layout-WxH.png) for a person to look at.
#include "tests/layout/LayoutCheck.h"

#include "engine/platform/HeadlessBackend.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/TableView.h"
#include "game/app/BootScreen.h"
#include "game/hud/HUD.h"
#include "game/menus/MainScreen.h"
#include "game/menus/TutorialScene.h"
#include "game/run/GameScene.h"
#include "game/shop/DailyGoodieScene.h"
#include "game/shop/ItemSelector.h"
#include "game/shop/ShopScene.h"
#include "game/shop/ShopView.h"
#include "game/state/Conf.h"
#include "tests/support/GameFixture.h"

#include <SDL.h>

#include <filesystem>
#include <sstream>

using namespace engine;

namespace {

struct Shape {
    int width, height;
    const char* name;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of Shape.
// Failure messages then show "800x480 (5:3)" instead of raw bytes.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.width << "x" << s.height << " (" << s.name << ")"; }

// Texts that the game's formulas place over each other on purpose.
const std::vector<std::pair<std::string, std::string>> kPlacedOver = {};

// Each shape is a test of its own, with its own game and its own sheet. The lookAt functions bring
// the game into a state and look() checks it.
class LayoutCheck : public GameFixture, public ::testing::WithParamInterface<Shape> {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        const Shape& s = GetParam();
        m_screen = Size(static_cast<float>(s.width), static_cast<float>(s.height));
        // Five tiles to a row, each 400 pixels wide whatever the screen's size, so the sheets of
        // all shapes are equally wide.
        m_sheet = std::make_unique<layout::ContactSheet>(m_screen, 5, 400, assetsDir() + "/fonts/Xolonium-Regular.otf");
    }

    void TearDown() override
    {
        const Shape& s = GetParam();
        const std::string name = "layout-" + std::to_string(s.width) + "x" + std::to_string(s.height) + ".png";
        // TearDown also runs after a failed check, so the sheet with the red marks is written just
        // when it is needed.
        EXPECT_TRUE(m_sheet->save((std::filesystem::path(DRAVELLO_TEST_SHOTS_DIR) / name).string()));
        m_sheet.reset();
        GameFixture::TearDown();
    }

    // Checks what the running scene shows now and adds its picture to the sheet.
    void look(const std::string& state, layout::Rules rules = {})
    {
        Scene* scene = runningScene();
        // A fatal assertion leaves only this helper; the caller goes on to its next state.
        ASSERT_NE(scene, nullptr) << state;
        // `rules` is a copy, so the shared pairs can be added without changing the caller's.
        rules.overlapsAllowed.insert(rules.overlapsAllowed.end(), kPlacedOver.begin(), kPlacedOver.end());
        const std::vector<layout::Fault> faults = layout::check(*scene, m_screen, rules);
        // These failures are not fatal, so all faults of a state are reported and its picture
        // still reaches the sheet.
        for (const layout::Fault& f : faults)
            ADD_FAILURE() << state << ": " << f.what;
        // Drawn without a step after the check, so that the picture shows the same state the
        // faults were found in.
        backend().drawFrame();
        SDL_Surface* frame = backend().getRenderer() ? backend().getRenderer()->readPixels() : nullptr;
        m_sheet->add(state, frame, faults);
        // add() keeps only a scaled copy, so the frame is freed here.
        if (frame)
            SDL_FreeSurface(frame);
    }

    void push(const RefPtr<Scene>& scene)
    {
        ASSERT_TRUE(scene);
        // The scene below stays on the stack, and pop() returns to it. The steps and settle() let
        // the change finish before anything is looked at.
        Director::getInstance().pushScene(scene);
        step(2);
        settle();
    }
    void pop()
    {
        Director::getInstance().popScene();
        step(2);
        settle();
    }

    void lookAtMenus();
    void lookAtRun();
    void expectParticlesInClassUnits(const GameScene& run);
    void expectTitleClearOfTheDistance(const HUD& hud);
    void lookAtShop();
    void lookAtSelector();
    void lookAtDailyReward();

    Size m_screen;
    std::unique_ptr<layout::ContactSheet> m_sheet;
};

void LayoutCheck::lookAtMenus()
{
    auto* main = runningLayer<MainScreen>();
    ASSERT_NE(main, nullptr);
    look("main screen");
    main->menuSettingCallback(nullptr);
    step(1);
    // The dimmer counts as ground here, as the overlay has to work over whatever lies behind it.
    // The two labels are no menu items, so the check has to be told of them.
    look("settings", {.veilIsGround = true, .buttons = {main->m_pExitLabel, main->m_pTutorialLabel}});
    // The same callback closes the overlay again and leaves the plain main screen for what
    // follows.
    main->menuSettingCallback(nullptr);
    step(1);
}

// One long path in which each state leads to the next, so the order can't be changed. It starts on
// the main screen and ends there, where the shop pages are then pushed.
void LayoutCheck::lookAtRun()
{
    auto* main = runningLayer<MainScreen>();
    ASSERT_NE(main, nullptr);
    // Not watched yet: play opens the tutorial; after 8.5 s every caption shows.
    main->menuPlayCallback(nullptr);
    step(30);
    settle();
    ASSERT_NE(runningLayer<TutorialScene>(), nullptr);
    // 510 frames make 8.5 s at 60 frames a second.
    step(510);
    look("tutorial");

    tap(m_screen.width / 2, m_screen.height / 2);
    step(30);
    settle();
    auto* run = runningLayer<GameScene>();
    ASSERT_NE(run, nullptr);
    step(80); // the car has driven in
    look("run");

    run->menuPauseCallback(nullptr);
    step(1);
    // Both the on and the off labels are named; the check passes over whichever is invisible.
    look("pause", {.veilIsGround = true,
                   .buttons = {run->getResumeLabel(), run->getExitLabel(), run->getEffectsOn(), run->getEffectsOff(),
                               run->getMusicOn(), run->getMusicOff()}});
    // Closes the pause overlay, so that the revive question is looked at without it.
    run->menuPauseCallback(nullptr);
    step(1);

    Conf::getInstance()->shopItems.at(3).count = 2; // cans of motor oil
    // Called directly, so the test need not wait for the car to lose its lives; the cans are set
    // first to have something to revive with.
    run->revive();
    step(1);
    look("revive question", {.veilIsGround = true, .buttons = {run->getYes(), run->getNo()}});

    run->GameOver();
    // Gives the panel and the effects of the lost run time to appear before they are measured.
    step(30);
    expectParticlesInClassUnits(*run);
    expectTitleClearOfTheDistance(*run->getHud());
    std::vector<const Node*> panel = {run->getExitLabel()};
    for (int i = 0; i < 3; ++i) {
        // The icon and its off version are both listed for each of the three items; only visible
        // ones are checked.
        panel.push_back(run->getShopIcon(i));
        panel.push_back(run->getShopIconOff(i));
    }
    look("result panel", {.veilIsGround = true, .buttons = panel});
    run->restartCallback(nullptr);
    step(2);
    settle();
    ASSERT_NE(runningLayer<MainScreen>(), nullptr);
}

// The presets are drawn for the large class (1600 wide): at every class the
// effects then stand in the same proportion to the screen.
void LayoutCheck::expectParticlesInClassUnits(const GameScene& run)
{
    // A screen 1280 wide gives 0.8, so the smoke is expected at 0.48 and the flames at 0.8.
    const float k = m_screen.width / 1600;
    ASSERT_NE(run.getSmoke(), nullptr);
    EXPECT_NEAR(run.getSmoke()->getScale(), 0.6f * k, 1e-4f) << "smoke";
    EXPECT_NEAR(run.getFire()->getScale(), k, 1e-4f) << "attack flame";
    const ParticleSystem* fire = nullptr;
    // This fire is found by elimination: the particle system among the run's children that is
    // neither the smoke nor the attack flame. A new effect added to the run would have to be ruled
    // out here as well.
    for (const Node* child : run.getChildren())
        if (auto* p = dynamic_cast<const ParticleSystem*>(child); p && p != run.getSmoke() && p != run.getFire())
            fire = p;
    ASSERT_NE(fire, nullptr) << "the lost run's fire";
    EXPECT_NEAR(fire->getScale(), k, 1e-4f) << "fire";
}

// The formulas rest "Game Over" on the distance line, so that the glyphs touch:
// a gap of u/8 keeps them apart.
void LayoutCheck::expectTitleClearOfTheDistance(const HUD& hud)
{
    const Label* title = nullptr;
    const Label* distance = nullptr;
    // The labels are told apart by their texts, so a change of wording in the HUD has to be
    // followed here.
    for (const Node* child : hud.getChildren())
        if (auto* l = dynamic_cast<const Label*>(child)) {
            if (l->getString() == "Game Over")
                title = l;
            else if (l->getString().rfind("\n\nDistance", 0) == 0)
                distance = l;
        }
    ASSERT_TRUE(title && distance);
    // Measured between the glyphs, from the lower edge of the title to the upper edge of the
    // distance text; a negative value means that they overlap.
    const float gap = title->getPositionY() + title->getTextBounds().getMinY() -
                      (distance->getPositionY() + distance->getTextBounds().getMaxY());
    // With a `hud` of 40 the gap must be 5; the hundredth allows for float rounding.
    EXPECT_GE(gap, static_cast<float>(Conf::getInstance()->hud) / 8 - 0.01f);
}

void LayoutCheck::lookAtShop()
{
    // A locked row of each page that the coins can buy: the popup asks.
    const int offered[4] = {3, 0, 1, 0};
    // Each page is pushed and popped on its own, so all of them start from the main screen and the
    // stack doesn't grow.
    for (int page = 0; page < 4; ++page) {
        push(ShopScene::createScene(page));
        auto* shop = runningLayer<ShopScene>();
        ASSERT_NE(shop, nullptr);
        ShopView* view = shop->getView();
        ASSERT_NE(view, nullptr);
        const std::string name = "shop page " + std::to_string(page);
        look(name, {.buttons = {shop->getExitLabel()}});
        if (page < 3) { // the free-coin page claims without a popup
            view->showPopUp(offered[page]);
            step(1);
            // The rules leave veilIsGround off here, so the page's own background must still cover
            // the screen behind the popup.
            look(name + " popup", {.buttons = {shop->getExitLabel(), view->getYes(), view->getNo()}});
        }
        pop();
    }
}

void LayoutCheck::lookAtSelector()
{
    // One locked row for each page, so that showPopUp() has something to offer.
    const int locked[2] = {3, 2};
    for (int page = 0; page < 2; ++page) {
        push(ItemSelector::createScene(page));
        auto* selector = runningLayer<ItemSelector>();
        ASSERT_NE(selector, nullptr);
        const std::string name = "selector page " + std::to_string(page);
        look(name, {.buttons = {selector->getExitLabel()}});
        selector->showPopUp(locked[page]);
        step(1);
        look(name + " popup", {.buttons = {selector->getExitLabel(), selector->getYes(), selector->getNo()}});
        pop();
    }
}

void LayoutCheck::lookAtDailyReward()
{
    push(DailyGoodieScene::createScene());
    auto* daily = runningLayer<DailyGoodieScene>();
    ASSERT_NE(daily, nullptr);
    // The popup is already up when the scene opens, so it is looked at first and the bare page
    // after dismissing it.
    look("daily reward popup", {.buttons = {daily->getExitLabel(), daily->getYes()}});
    daily->dismissPopUp();
    step(1);
    look("daily reward", {.buttons = {daily->getExitLabel()}});
    pop();
}

TEST_P(LayoutCheck, EverySceneFitsTheScreen)
{
    const Shape& s = GetParam();
    // Launched once for all states. The tutorial is still unwatched at this point, which
    // lookAtRun() depends on.
    launch(s.width, s.height);
    step(1);
    ASSERT_NE(runningLayer<BootScreen>(), nullptr);
    look("boot screen");
    // Gives the boot screen three seconds of frames to hand over to the main screen, where
    // lookAtMenus() expects to start.
    step(180);
    settle();
    // Coins for every offer, so each popup asks rather than refuses.
    Conf::getInstance()->cash = 1000000;
    lookAtMenus();
    lookAtRun();
    lookAtShop();
    lookAtSelector();
    lookAtDailyReward();
}

INSTANTIATE_TEST_SUITE_P(Shapes, LayoutCheck,
                         ::testing::Values(Shape{1024, 768, "4:3"}, Shape{480, 320, "3:2"}, Shape{2160, 1440, "3:2"},
                                           Shape{800, 480, "5:3"}, Shape{1280, 800, "16:10"}, Shape{1280, 720, "16:9"},
                                           Shape{1920, 1080, "16:9"}, Shape{2160, 1080, "18:9"},
                                           Shape{2340, 1080, "19.5:9"}, Shape{2400, 1080, "20:9"},
                                           Shape{2560, 1080, "21:9"}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             // Test names allow no colon or dot, so the ratio can't be used.
                             // Ratios such as 3:2 also occur twice, while each size is listed
                             // once.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace
