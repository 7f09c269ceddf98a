#pragma once

#include "engine/input/EventListener.h"
#include "engine/scene/Node.h"

#include <sys/types.h>

#include <vector>

namespace engine {

class TableView;

// One row of a table view; the data source fills it with nodes.
class TableViewCell : public Node {
public:
    static RefPtr<TableViewCell> create();
    ssize_t getIdx() const { return m_idx; }
    void setIdx(ssize_t idx) { m_idx = idx; }
    // Forgets its index (the table view does this when it sets a cell aside).
    void reset() { m_idx = -1; }

private:
    ssize_t m_idx = -1;
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    // Size of the cell at an index; cellSizeForTable unless overridden.
    virtual Size tableCellSizeForIndex(TableView* table, ssize_t idx)
    {
        (void)idx;
        return cellSizeForTable(table);
    }
    virtual Size cellSizeForTable(TableView* table)
    {
        (void)table;
        return Size::ZERO;
    }
    // The cell to show at an index: a cell from table->dequeueCell() or a new one.
    virtual RefPtr<TableViewCell> tableCellAtIndex(TableView* table, ssize_t idx) = 0;
    virtual ssize_t numberOfCellsInTableView(TableView* table) = 0;
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    // A tap: a touch that began and ended on the cell without scrolling.
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
    virtual void tableCellHighlight(TableView* table, TableViewCell* cell)
    {
        (void)table;
        (void)cell;
    }
    virtual void tableCellUnhighlight(TableView* table, TableViewCell* cell)
    {
        (void)table;
        (void)cell;
    }
    virtual void scrollViewDidScroll(TableView* table) { (void)table; }
    virtual void scrollViewDidZoom(TableView* table) { (void)table; }
};

// A vertical list of cells in a clipped view of a fixed size (the node's
// content size; its position is the view's bottom-left corner). Only the cells
// in view exist; cells that leave it are set aside for dequeueCell. Dragging
// scrolls it, a little beyond its ends (it springs back when let go) and with
// some inertia; a touch that did not scroll is a tap on the cell under it.
class TableView : public Node {
public:
    enum class VerticalFillOrder { TOP_DOWN, BOTTOM_UP };
    enum class Direction { VERTICAL };

    static RefPtr<TableView> create(TableViewDataSource* dataSource, const Size& viewSize);

    TableView(TableViewDataSource* dataSource, const Size& viewSize);
    ~TableView() override;
    bool init() override;

    void setDataSource(TableViewDataSource* source) { m_dataSource = source; }
    void setDelegate(TableViewDelegate* delegate) { m_delegate = delegate; }
    void setDirection(Direction) {}
    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() const { return m_fillOrder; }

    // Asks the data source again for everything and shows the first cells.
    void reloadData();
    // A cell set aside for reuse, or nullptr.
    TableViewCell* dequeueCell();
    // The cell showing an index, or nullptr when it is not in view.
    TableViewCell* cellAtIndex(ssize_t idx) const;
    ssize_t getNumberOfCells() const { return m_count; }
    const std::vector<TableViewCell*>& getCellsInView() const { return m_used; }

    // Scrolling. The offset is the container's position in the view: the top
    // of the list shows at getMinContainerOffset().y and the end at 0 (top-down order).
    Vec2 getContentOffset() const;
    void setContentOffset(const Vec2& offset);
    Vec2 getMinContainerOffset() const;
    // Scrolls as little as needed for the whole cell at an index to show.
    void scrollToCell(ssize_t idx);
    // A tap on the cell at an index, shown first (keys and gamepads press
    // rows this way): the delegate hears what it hears from a tap.
    void pressCell(ssize_t idx);
    Vec2 getMaxContainerOffset() const;
    // How far past an end a drag may pull the list, in design units (a quarter of the view by default).
    void setMaxOverscroll(float distance) { m_maxOverscroll = distance; }
    void setBounceable(bool on) { m_bounceable = on; }
    void setTouchEnabled(bool on);
    bool isTouchEnabled() const { return m_touchEnabled; }
    // A touch that begins in the view goes to the view alone (on by default),
    // so buttons under the list do not see it too.
    void setSwallowTouches(bool on);
    Size getViewSize() const { return getContentSize(); }
    void setViewSize(const Size& s);

    void update(float dt) override;
    void visit(Renderer& renderer, const AffineTransform& parentTransform, float parentOpacity,
               const Color3B& parentColor) override;
    void onEnter() override;
    void onExit() override;

private:
    float cellTop(ssize_t idx) const; // offset from the list's top to the cell's top
    ssize_t indexAtListY(float yFromTop) const;
    void layoutContainer();
    void refreshCells();
    void moveCellToFree(size_t usedIndex);
    void placeCell(TableViewCell* cell, ssize_t idx);
    void scrollTo(float y, bool fromDrag);
    float clampOffset(float y, float slack) const;
    bool onTouchBegan(Touch* t);
    void onTouchMoved(Touch* t);
    void onTouchEnded(Touch* t);
    void onTouchCancelled(Touch* t);
    void unhighlight();

    TableViewDataSource* m_dataSource;
    TableViewDelegate* m_delegate = nullptr;
    VerticalFillOrder m_fillOrder = VerticalFillOrder::BOTTOM_UP;
    Node* m_container = nullptr;
    ssize_t m_count = 0;
    std::vector<float> m_offsets;              // top of each cell from the list's top, plus the total
    std::vector<TableViewCell*> m_used;        // children of the container
    std::vector<RefPtr<TableViewCell>> m_free; // set aside
    RefPtr<TableViewCell> m_dequeued;          // kept alive until it is placed
    RefPtr<EventListenerTouchOneByOne> m_listener;
    bool m_touchEnabled = true;
    int m_touchId = -1;
    bool m_dragging = false;
    bool m_moved = false;
    TableViewCell* m_touchedCell = nullptr;
    Vec2 m_touchStart;
    float m_velocity = 0;  // design units per second, while coasting
    float m_dragAccum = 0; // drag distance since the last update
    float m_maxOverscroll = -1;
    bool m_bounceable = true;
};

} // namespace engine
