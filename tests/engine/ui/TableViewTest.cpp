/*
 * Drives a 20-row table through the director and the event dispatcher, and checks which rows have
 * cells, where those cells stand, how taps differ from drags, and what gets drawn. One object
 * serves as data source and delegate, so it both supplies cells and records what the table reports
 * back. The fixture puts the table in a running scene and loads it before each test body. Time
 * moves only when a test steps frames, so an offset read straight after a release holds no later
 * motion.
 */
#include "tests/engine/render/RenderFixture.h"

#include "engine/input/EventDispatcher.h"
#include "engine/render/DrawNode.h"
#include "engine/ui/TableView.h"

#include <set>

using namespace engine;

namespace {

// 20 rows of 40 units; counts the cells it had to make.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    ssize_t count = 20;
    int made = 0;
    std::vector<ssize_t> touched;
    int scrolled = 0;

    Size cellSizeForTable(TableView*) override { return {100, 40}; }
    ssize_t numberOfCellsInTableView(TableView*) override { return count; }
    RefPtr<TableViewCell> tableCellAtIndex(TableView* table, ssize_t) override
    {
        // Cells the table has set aside are taken first, so made rises only when none is free. A
        // reused cell still has its box and needs no new child.
        if (TableViewCell* reused = table->dequeueCell())
            return reused;
        ++made;
        auto cell = TableViewCell::create();
        auto box = DrawNode::create();
        // The box stops 2 units short of the cell's lower and upper edges, which leaves a 4-unit
        // gap between rows. Pixel probes must avoid these gaps.
        box->drawSolidRect({0, 2}, {100, 38}, Color4F(1, 1, 1, 1));
        cell->addChild(box);
        return cell;
    }
    void tableCellTouched(TableView*, TableViewCell* cell) override { touched.push_back(cell->getIdx()); }
    void scrollViewDidScroll(TableView*) override { ++scrolled; }
};

} // namespace

class TableViewTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        scene = Scene::create();
        Director::getInstance().runWithScene(scene);
        table = TableView::create(&rows, Size(100, 120)); // three rows in view
        table->setDelegate(&rows);
        table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
        table->setPosition(50, 60); // view spans y 60..180
        scene->addChild(table);
        // Loading comes last, once the delegate, fill order and position are set.
        table->reloadData();
    }
    EventDispatcher& disp() { return Director::getInstance().getEventDispatcher(); }
    // Test points count y upwards and touches count it downwards from the top, so design y 60 is
    // sent as kH - 60.
    static Vec2 view(Vec2 p) { return {p.x, kH - p.y}; }
    static void step(int frames)
    {
        for (int i = 0; i < frames; ++i)
            Director::getInstance().update(1.f / 60);
    }
    // Drags from one design point to another in small moves, one per frame.
    void drag(Vec2 from, Vec2 to, int moves = 10)
    {
        disp().touchBegan(0, view(from));
        for (int i = 1; i <= moves; ++i) {
            // Each point is worked out from the start, so rounding does not add up. An 80-unit
            // drag in 10 moves goes 8 units a frame.
            disp().touchMoved(0, view(from + (to - from) * (static_cast<float>(i) / moves)));
            step(1);
        }
        disp().touchEnded(0, view(to));
    }
    std::set<ssize_t> shown() const
    {
        // A set makes the comparison independent of the order in which the table holds its cells.
        std::set<ssize_t> s;
        for (TableViewCell* c : table->getCellsInView())
            s.insert(c->getIdx());
        return s;
    }
    // The table is given this object's bare address. Members are destroyed in reverse order, so
    // rows must stay declared before scene and table.
    Rows rows;
    RefPtr<Scene> scene;
    RefPtr<TableView> table;
};

TEST_F(TableViewTest, FillsFromTheTopDown)
{
    EXPECT_EQ(shown(), (std::set<ssize_t>{0, 1, 2}));
    // Cell 0 is at the top of the view.
    Vec2 top = table->cellAtIndex(0)->convertToWorldSpace(Vec2(0, 40));
    // The view's top edge is 60 + 120 = 180, and y 40 is the top edge inside a cell. The third
    // row's bottom edge is then 180 - 3 * 40 = 60.
    EXPECT_NEAR(top.y, 180, 1e-3);
    Vec2 third = table->cellAtIndex(2)->convertToWorldSpace(Vec2::ZERO);
    EXPECT_NEAR(third.y, 60, 1e-3);
}

TEST_F(TableViewTest, CellsLeavingTheViewAreReused)
{
    EXPECT_EQ(rows.made, 3);
    // A larger y offset moves the content up and brings in higher indices: 400 / 40 = 10 rows.
    table->setContentOffset(table->getContentOffset() + Vec2(0, 400)); // ten rows further
    EXPECT_EQ(shown(), (std::set<ssize_t>{10, 11, 12}));
    table->setContentOffset(table->getMaxContainerOffset()); // the end
    EXPECT_EQ(shown(), (std::set<ssize_t>{17, 18, 19}));
    EXPECT_EQ(rows.made, 3) << "every later row took a cell set aside before";
    EXPECT_GT(rows.scrolled, 0);
}

TEST_F(TableViewTest, TapReportsTheCellUnderTheTouch)
{
    disp().touchBegan(0, view({80, 130})); // second row: y 100..140
    disp().touchMoved(0, view({82, 132})); // a wobble is still a tap
    disp().touchEnded(0, view({82, 132}));
    ASSERT_EQ(rows.touched.size(), 1u);
    EXPECT_EQ(rows.touched[0], 1);
}

TEST_F(TableViewTest, DragScrollsAndReportsNoTap)
{
    drag({80, 70}, {80, 150});
    EXPECT_TRUE(rows.touched.empty());
    // The finger rises 150 - 70 = 80 units, or two rows. A top-down list starts at the minimum
    // offset, so the distance is measured from there.
    EXPECT_NEAR(table->getContentOffset().y - table->getMinContainerOffset().y, 80, 1);
    EXPECT_TRUE(shown().count(3));
}

TEST_F(TableViewTest, OverscrollIsBoundedAndSpringsBack)
{
    table->setMaxOverscroll(30);
    float start = table->getContentOffset().y;
    // The finger goes down 105 units, well beyond the 30 allowed, so the limit has to act.
    drag({80, 170}, {80, 65}, 20); // pulls the top down past the first row
    // While held it could not pass the slack; after release it returns.
    float lowest = table->getContentOffset().y;
    EXPECT_GE(lowest, start - 30 - 1e-3);
    EXPECT_LT(lowest, start);
    step(60);
    EXPECT_NEAR(table->getContentOffset().y, start, 0.5f);
    EXPECT_TRUE(rows.touched.empty());
}

TEST_F(TableViewTest, FlingCoastsAndStopsInsideTheEnds)
{
    // Four moves of 25 units, one per frame, make 1500 units a second, and the release follows
    // without a pause.
    disp().touchBegan(0, view({80, 70}));
    for (int i = 1; i <= 4; ++i) {
        disp().touchMoved(0, view({80, 70.f + 25 * i}));
        step(1);
    }
    disp().touchEnded(0, view({80, 170}));
    float released = table->getContentOffset().y;
    step(120);
    float rest = table->getContentOffset().y;
    EXPECT_GT(rest, released + 20) << "it kept moving after the finger left";
    EXPECT_LE(rest, table->getMaxContainerOffset().y + 0.5f);
    EXPECT_GE(rest, table->getMinContainerOffset().y - 0.5f);
}

TEST_F(TableViewTest, DrawsOnlyInsideItsView)
{
    drawFrame(*scene);
    // Design y 120 is the middle of row 1, and x 100 the middle of the view. The mask leaves out
    // the top byte of the pixel.
    EXPECT_EQ(pixel(100, kH - 120) & 0xFFFFFF, 0xFFFFFFu);
    // Row 3 lies just below the view and must not show.
    EXPECT_EQ(pixel(100, kH - 50) & 0xFFFFFF, 0u);
    table->setContentOffset(table->getContentOffset() + Vec2(0, 20)); // half rows at both edges
    drawFrame(*scene);
    // After the 20-unit scroll the box of row 3 spans y 42..78 and that of row 0 spans 162..198.
    // So 59 and 181 lie inside boxes but outside the view's 60..180, while 62 lies inside both.
    EXPECT_EQ(pixel(100, kH - 59) & 0xFFFFFF, 0u);
    EXPECT_EQ(pixel(100, kH - 181) & 0xFFFFFF, 0u);
    EXPECT_EQ(pixel(100, kH - 62) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(TableViewTest, ShortListStaysAtTheTopAndTouchesOutsideAreIgnored)
{
    rows.count = 2;
    table->reloadData();
    EXPECT_EQ(shown(), (std::set<ssize_t>{0, 1}));
    EXPECT_NEAR(table->cellAtIndex(0)->convertToWorldSpace(Vec2(0, 40)).y, 180, 1e-3);
    drag({80, 170}, {80, 100});
    // One second of frames lets any movement from the drag settle before the position is compared.
    step(60);
    EXPECT_NEAR(table->cellAtIndex(0)->convertToWorldSpace(Vec2(0, 40)).y, 180, 0.5f);
    disp().touchBegan(1, view({10, 10}));
    disp().touchEnded(1, view({10, 10}));
    EXPECT_TRUE(rows.touched.empty());
}
