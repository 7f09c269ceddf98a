// The layout check's rules on small made-up scenes: each rule finds its fault
// and lets the sound case pass.
#include "tests/layout/LayoutCheck.h"

#include "engine/base/FileUtils.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;

namespace {

// Builds small scenes by hand on a 400 by 300 screen and compares the faults that layout::check
// reports with those expected. The fixture's helpers add rectangles, labels and buttons to one
// scene, and faults() runs the check over whatever the scene holds at that moment. A test
// therefore grows its scene step by step, and a fault from an earlier step stays in later results.
const Size kScreen(400, 300);

class LayoutRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The director is shared by the whole process, so it is reset before and after each test
        // to keep one test's state out of the next.
        Director::getInstance().reset();
        // Must come before text(), which loads its font by a relative path.
        FileUtils::getInstance().setAssetsRoot(DRAVELLO_TEST_ASSETS_DIR);
        scene = Scene::create();
    }
    void TearDown() override { Director::getInstance().reset(); }

    DrawNode* rect(Vec2 from, Vec2 to, float alpha, int z = 0)
    {
        auto d = DrawNode::create();
        d->drawSolidRect(from, to, Color4F(0, 0, 0, alpha));
        scene->addChild(d, z);
        return d.get();
    }
    Label* text(const std::string& s, Vec2 at, int z = 1)
    {
        auto l = Label::createWithTTF(s, "fonts/Xolonium-Regular.otf", 20);
        EXPECT_TRUE(l);
        // With the anchor at the lower left corner, a label spans from its position to the right
        // and upwards.
        l->setAnchorPoint({0, 0});
        l->setPosition(at);
        scene->addChild(l, z);
        return l.get();
    }
    void button(Vec2 centre)
    {
        auto image = Node::create();
        image->setContentSize({40, 40});
        auto item = MenuItemSprite::create(image.get(), nullptr);
        item->setPosition(centre);
        auto menu = Menu::create({item});
        // With the menu at the origin, the item's position is also its place on the screen.
        menu->setPosition(0, 0);
        scene->addChild(menu, 2);
    }
    std::vector<std::string> faults(const layout::Rules& rules = {})
    {
        std::vector<std::string> out;
        for (const layout::Fault& f : layout::check(*scene, kScreen, rules))
            out.push_back(f.what);
        return out;
    }
    static bool has(const std::vector<std::string>& found, const std::string& part)
    {
        return std::any_of(found.begin(), found.end(),
                           [&](const std::string& f) { return f.find(part) != std::string::npos; });
    }

    RefPtr<Scene> scene;
};

TEST_F(LayoutRules, AGroundMustCoverTheWholeScreen)
{
    rect({0, 0}, {400, 250}, 1);
    std::vector<std::string> found = faults();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(has(found, "no background covers (0,250)-(400,300)")) << found[0];
    // Starts at 240, below the open edge at 250, so the two rectangles overlap and leave no gap.
    rect({0, 240}, {400, 300}, 0.8f);
    EXPECT_TRUE(faults().empty()) << "an opaque enough bar closes the band";
}

TEST_F(LayoutRules, AVeilIsGroundOnlyForAnOverlay)
{
    rect({0, 0}, {400, 300}, 0.8f);
    EXPECT_TRUE(has(faults(), "no background covers"));
    EXPECT_TRUE(faults({.veilIsGround = true}).empty());
}

TEST_F(LayoutRules, ButtonsLieInsideAndKeepTheirMiddleToThemselves)
{
    rect({0, 0}, {400, 300}, 1, -1);
    button({200, 150});
    EXPECT_TRUE(faults().empty());
    // The button is 40 wide, so it reaches from 370 to 410, past the edge at 400.
    button({390, 150});
    EXPECT_TRUE(has(faults(), "runs outside the screen"));
    // Spans 195 to 235 and so covers 200, the middle of the first button.
    button({215, 150});
    EXPECT_TRUE(has(faults(), "its middle lies under"));
}

TEST_F(LayoutRules, LabelsStayInsideAndApartUnlessPlacedOverEachOther)
{
    rect({0, 0}, {400, 300}, 1, -1);
    text("Game Over", {100, 100});
    EXPECT_TRUE(faults().empty());
    text("Distance", {110, 110});
    EXPECT_TRUE(has(faults(), "overlaps"));
    // Part of a label's text is enough to name it: "Game" stands for "Game Over".
    EXPECT_TRUE(faults({.overlapsAllowed = {{"Distance", "Game"}}}).empty());
    text("Highscore", {350, 280});
    EXPECT_TRUE(has(faults({.overlapsAllowed = {{"Distance", "Game"}}}), "label \"Highscore\" runs outside"));
}

TEST_F(LayoutRules, WhatAnOpaqueRectangleHidesIsNotChecked)
{
    rect({0, 0}, {400, 300}, 1, -1);
    text("Game Over", {100, 100});
    text("Distance", {110, 110});
    ASSERT_FALSE(faults().empty());
    // Depth 5 puts it above the labels at depth 1.
    rect({0, 0}, {400, 300}, 1, 5); // a popup's veil drawn over both
    EXPECT_TRUE(faults().empty());
}

} // namespace
