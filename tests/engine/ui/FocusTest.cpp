#include "tests/engine/render/RenderFixture.h"

#include "engine/input/EventDispatcher.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/TableView.h"

#include <map>

using namespace engine;

namespace {

// 20 rows of 40 units that remember which was tapped.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<ssize_t> touched;
    Size cellSizeForTable(TableView*) override { return {100, 40}; }
    ssize_t numberOfCellsInTableView(TableView*) override { return 20; }
    RefPtr<TableViewCell> tableCellAtIndex(TableView* table, ssize_t) override
    {
        if (TableViewCell* reused = table->dequeueCell())
            return reused;
        auto cell = TableViewCell::create();
        cell->setContentSize({100, 40});
        return cell;
    }
    void tableCellTouched(TableView*, TableViewCell* cell) override { touched.push_back(cell->getIdx()); }
};

} // namespace

// Five buttons in two rows and a menu item below them:
//   A(60,180)  B(160,180)  C(260,180)
//   D(60,100)  E(160,100)
//              F(160,30)   a menu item
class FocusTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        Focus::setKeysInUse(false);
        writeSolidPNG("btn.png", 40, 20, 0xFF0000FF);
        writeSolidPNG("btn_on.png", 40, 20, 0xFFFFFF00);
        scene = Scene::create();
        Director::getInstance().runWithScene(scene);
        Director::getInstance().update(1.f / 60); // the scene enters
        focus = Focus::create();
        const std::pair<const char*, Vec2> places[] = {
            {"A", {60, 180}}, {"B", {160, 180}}, {"C", {260, 180}}, {"D", {60, 100}}, {"E", {160, 100}}};
        for (auto [name, at] : places) {
            auto n = Node::create();
            n->setContentSize({40, 20});
            n->setAnchorPoint({0.5f, 0.5f});
            n->setPosition(at);
            scene->addChild(n);
            nodes[name] = n.get();
            focus->addItem(n.get(), [this, name = std::string(name)] { pressed.push_back(name); });
        }
        auto f = MenuItemSprite::create(Sprite::create("btn.png"), Sprite::create("btn_on.png"),
                                        [this](MenuItem*) { pressed.push_back("F"); });
        f->setPosition(160, 30);
        auto m = Menu::create({f});
        menu = m.get();
        scene->addChild(menu);
        nodes["F"] = f.get();
        focus->addMenu(menu);
        scene->addChild(focus.get(), 100);
        // Whatever the focus does not take reaches this listener.
        behind = EventListenerKeyboard::create();
        behind->onKeyPressed = [this](KeyCode k) { heardBehind.push_back(k); };
        disp().addEventListenerWithFixedPriority(behind.get(), 1);
    }
    void TearDown() override
    {
        disp().removeEventListener(behind.get());
        Focus::setKeysInUse(false);
        RenderTest::TearDown();
    }
    EventDispatcher& disp() { return Director::getInstance().getEventDispatcher(); }
    void key(KeyCode k) { disp().injectKey(k); }
    std::string focused() const
    {
        for (auto& [name, node] : nodes)
            if (node == focus->getFocusedNode())
                return name;
        return "-";
    }

    RefPtr<Scene> scene;
    RefPtr<Focus> focus;
    Menu* menu = nullptr;
    std::map<std::string, Node*> nodes;
    std::vector<std::string> pressed;
    RefPtr<EventListenerKeyboard> behind;
    std::vector<KeyCode> heardBehind;
};

TEST_F(FocusTest, ArrowsMoveToTheNearestItemThatWay)
{
    struct Case {
        const char* from;
        KeyCode key;
        const char* to;
    };
    const Case cases[] = {
        {"A", kKeyRight, "B"}, {"B", kKeyRight, "C"}, {"C", kKeyRight, "C"}, {"A", kKeyDown, "D"},
        {"B", kKeyDown, "E"},  {"C", kKeyDown, "E"},  {"E", kKeyDown, "F"},  {"F", kKeyUp, "E"},
        {"D", kKeyRight, "E"}, {"E", kKeyLeft, "D"},  {"A", kKeyUp, "A"},    {"F", kKeyLeft, "D"},
        {"D", kKeyUp, "A"},    {"E", kKeyUp, "B"},
    };
    for (const Case& c : cases) {
        focus->setFocus(nodes[c.from]);
        key(c.key);
        EXPECT_EQ(focused(), c.to) << c.from << " with key " << c.key;
    }
    EXPECT_TRUE(pressed.empty());
    EXPECT_TRUE(heardBehind.empty());
}

TEST_F(FocusTest, EnterPressesOnceWhenLetGoAndAMenuItemLooksPressedMeanwhile)
{
    auto* f = static_cast<MenuItem*>(nodes["F"]);
    focus->setFocus(f);
    disp().keyPressed(kKeyEnter);
    EXPECT_TRUE(f->isSelected());
    EXPECT_TRUE(pressed.empty());
    disp().keyReleased(kKeyEnter);
    EXPECT_FALSE(f->isSelected());
    EXPECT_EQ(pressed, (std::vector<std::string>{"F"}));

    focus->setFocus(nodes["B"]);
    key(kKeySpace);
    EXPECT_EQ(pressed, (std::vector<std::string>{"F", "B"}));
    // A let-go whose press went elsewhere, or a press moved off its item, presses nothing.
    disp().keyReleased(kKeyEnter);
    disp().keyPressed(kKeyEnter);
    key(kKeyRight);
    disp().keyReleased(kKeyEnter);
    EXPECT_EQ(pressed, (std::vector<std::string>{"F", "B"}));
    EXPECT_EQ(focused(), "C");
}

TEST_F(FocusTest, ItemsThatDoNotShowAreSkippedAndWithNoneTheKeysPassOn)
{
    nodes["B"]->setVisible(false);
    focus->setFocus(nodes["A"]);
    key(kKeyRight);
    EXPECT_EQ(focused(), "C");
    key(kKeyDown);
    EXPECT_EQ(focused(), "E");
    // A paused menu hears no tap, so its item takes no focus; a paused button
    // of the screen's own (an overlay on a frozen street) still does.
    menu->pause();
    nodes["E"]->pause();
    key(kKeyDown);
    EXPECT_EQ(focused(), "E");
    menu->resume();
    key(kKeyDown);
    EXPECT_EQ(focused(), "F");
    menu->setEnabled(false);
    key(kKeyUp);
    // F no longer shows: the first item that does takes the focus.
    EXPECT_EQ(focused(), "A");
    EXPECT_TRUE(heardBehind.empty());

    for (const char* name : {"A", "C", "D", "E"})
        nodes[name]->setVisible(false);
    key(kKeyUp);
    key(kKeyEnter);
    EXPECT_EQ(focused(), "-");
    EXPECT_EQ(heardBehind, (std::vector<KeyCode>{kKeyUp, kKeyEnter}));
    EXPECT_TRUE(pressed.empty());
}

TEST_F(FocusTest, AFocusOnASceneThatIsNotRunningHearsNothing)
{
    focus->setFocus(nodes["A"]);
    auto other = Scene::create();
    Director::getInstance().pushScene(other);
    Director::getInstance().update(1.f / 60);
    key(kKeyRight);
    key(kKeyEnter);
    EXPECT_EQ(heardBehind, (std::vector<KeyCode>{kKeyRight, kKeyEnter}));
    EXPECT_TRUE(pressed.empty());
}

TEST_F(FocusTest, TheBackKeyAlwaysPassesOn)
{
    key(kKeyBack);
    EXPECT_EQ(heardBehind, (std::vector<KeyCode>{kKeyBack}));
}

TEST_F(FocusTest, ATouchMovesTheFocusAndHidesTheHighlightWhileItsItemAnswersIt)
{
    focus->setFocus(nodes["A"]);
    key(kKeyDown);
    EXPECT_TRUE(focus->isHighlightShown());
    disp().injectTap({160, 30}); // on F
    EXPECT_EQ(focused(), "F");
    EXPECT_FALSE(focus->isHighlightShown());
    EXPECT_EQ(pressed, (std::vector<std::string>{"F"}));
    disp().injectTap({5, 5}); // on nothing: the focus stays
    EXPECT_EQ(focused(), "F");
}

TEST_F(FocusTest, TheHighlightFramesTheItemAndGrowsWithIt)
{
    focus->setFocus(nodes["E"]);
    key(kKeyLeft);
    key(kKeyRight); // on E, 40x20 at (160, 100): x 140..180, y 90..110
    Director::getInstance().update(1.f / 60);
    drawFrame(*scene);
    // Just outside the item's left edge: the outline; inside and far off: nothing.
    auto gold = [&](int x, int yUp) {
        const uint32_t c = pixel(x, kH - 1 - yUp);
        return red(c) > 200 && green(c) > 150 && blue(c) < 150;
    };
    EXPECT_TRUE(gold(140 - 3, 100));
    EXPECT_TRUE(gold(160, 110 + 3));
    EXPECT_FALSE(gold(150, 100));
    EXPECT_FALSE(gold(140 - 10, 100));

    nodes["E"]->setScale(2); // x 120..200, y 80..120: the outline moves out and thickens
    Director::getInstance().update(1.f / 60);
    drawFrame(*scene);
    EXPECT_FALSE(gold(140 - 3, 100));
    EXPECT_TRUE(gold(120 - 4, 100));
    EXPECT_FALSE(gold(120 - 12, 100));
}

TEST_F(FocusTest, AListGoesRowByRowAndScrollsToShowTheFocusedRow)
{
    Rows rows;
    auto table = TableView::create(&rows, Size(100, 120)); // rows 0..2 in view, y 0..120
    table->setDelegate(&rows);
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    table->setPosition(200, 0);
    scene->addChild(table);
    table->reloadData();
    focus->addList(table.get());
    for (const char* name : {"A", "B", "C", "D", "E"})
        nodes[name]->setVisible(false);

    focus->setFocusOnRow(table.get(), 0);
    for (int i = 0; i < 7; ++i)
        key(kKeyDown);
    EXPECT_EQ(focus->getFocusedRow(), 7);
    TableViewCell* cell = table->cellAtIndex(7);
    ASSERT_NE(cell, nullptr);
    const Vec2 bottom = cell->convertToWorldSpace({0, 0}), top = cell->convertToWorldSpace({0, 40});
    EXPECT_GE(bottom.y, -0.01f);
    EXPECT_LE(top.y, 120.01f);
    key(kKeyEnter);
    EXPECT_EQ(rows.touched, (std::vector<ssize_t>{7}));

    // Back up to the top row, then off the list to the nearest item that way.
    for (int i = 0; i < 7; ++i)
        key(kKeyUp);
    EXPECT_EQ(focus->getFocusedRow(), 0);
    EXPECT_NE(table->cellAtIndex(0), nullptr);
    key(kKeyLeft);
    EXPECT_EQ(focused(), "F");
    // A menu below is reached from the list's side as well; a tap on a row focuses it.
    disp().injectTap({250, 60});
    EXPECT_EQ(focus->getFocusedNode(), table.get());
    EXPECT_EQ(focus->getFocusedRow(), 1);
}
