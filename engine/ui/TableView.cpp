/*
 * Scrolls a vertical list by moving one container node inside a clipped view, with cell nodes only
 * for the rows that overlap it. reloadData asks the data source for the heights and sums them into
 * m_offsets, from which scrolling, hit tests and cell positions are worked out. Each change of
 * offset through scrollTo runs refreshCells, which moves cells that left the view to m_free and
 * asks the source for the new ones. Touches move the container directly; update then measures the
 * finger's speed, coasts, or springs back from past an end. init must run before the rest, as it
 * makes the container and the listener.
 */
#include "engine/ui/TableView.h"

#include "engine/input/EventDispatcher.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// A touch that moves less than this (design units) is still a tap.
constexpr float kTapSlop = 10;
// Coasting: speed kept per second, and the speed below which it stops.
constexpr float kDecelerationPerSecond = 0.04f;
constexpr float kMinCoastSpeed = 8;
// Spring back from an overscroll: share of the distance closed per second.
constexpr float kSpringRate = 14;
} // namespace

RefPtr<TableViewCell> TableViewCell::create() { return createNode<TableViewCell>(); }

RefPtr<TableView> TableView::create(TableViewDataSource* dataSource, const Size& viewSize)
{
    return createNode<TableView>(dataSource, viewSize);
}

TableView::TableView(TableViewDataSource* dataSource, const Size& viewSize) : m_dataSource(dataSource)
{
    setContentSize(viewSize);
}

TableView::~TableView()
{
    // The listener's callbacks hold a bare pointer to this table.
    if (m_listener)
        Director::getInstance().getEventDispatcher().removeEventListener(m_listener.get());
}

bool TableView::init()
{
    RefPtr<Node> container = Node::create();
    m_container = container.get();
    addChild(m_container);
    m_listener = EventListenerTouchOneByOne::create();
    m_listener->setSwallowTouches(true);
    m_listener->onTouchBegan = [this](Touch* t) { return onTouchBegan(t); };
    m_listener->onTouchMoved = [this](Touch* t) { onTouchMoved(t); };
    m_listener->onTouchEnded = [this](Touch* t) { onTouchEnded(t); };
    m_listener->onTouchCancelled = [this](Touch* t) { onTouchCancelled(t); };
    Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(m_listener.get(), this);
    return true;
}

void TableView::onEnter()
{
    Node::onEnter();
    // Coasting and the spring back both run in update, so without this the list would stop dead on
    // release and could rest past an end.
    scheduleUpdate();
}

void TableView::scrollToCell(ssize_t idx)
{
    if (idx < 0 || idx >= m_count)
        return;
    // Scrolls no further than needed; a cell already in full view moves nothing. Top-down with a
    // view of 100 and five cells of 40, y starts at -100. Cell 3 (top 120, bottom 160) spans -60
    // to -20 in the view, so y becomes 160 - 200 = -40 and the cell sits on the lower edge. For a
    // cell taller than the view the second test wins and its lower edge is aligned.
    const float view = getContentSize().height;
    const float total = m_offsets.back();
    const float top = cellTop(idx), bottom = cellTop(idx + 1); // from the list's start
    float y = m_container->getPositionY();
    if (m_fillOrder == VerticalFillOrder::TOP_DOWN) {
        // The cell spans y + total - bottom .. y + total - top in the view.
        if (y + total - top > view)
            y = view - total + top;
        if (y + total - bottom < 0)
            y = bottom - total;
    } else {
        if (y + bottom > view)
            y = view - bottom;
        if (y + top < 0)
            y = -top;
    }
    setContentOffset({0, y});
}

void TableView::pressCell(ssize_t idx)
{
    if (!m_touchEnabled || m_touchId != -1 || !isVisibleInTree())
        return;
    // Scrolling comes first because a row outside the view has no cell to press. An index out of
    // range scrolls nothing and finds no cell, so the call ends below.
    scrollToCell(idx);
    TableViewCell* cell = cellAtIndex(idx);
    if (!cell || !m_delegate)
        return;
    // The delegate may remove the table or reload it during these calls, so both are held until
    // the last one returns. The order is that of a real tap.
    RefPtr<TableView> keep(this);
    RefPtr<TableViewCell> keepCell(cell);
    m_delegate->tableCellHighlight(this, cell);
    m_delegate->tableCellUnhighlight(this, cell);
    m_delegate->tableCellTouched(this, cell);
}

void TableView::onExit()
{
    // The touch is forgotten, so its end, should it still come, reports no tap.
    unhighlight();
    m_touchId = -1;
    m_dragging = false;
    Node::onExit();
}

void TableView::setTouchEnabled(bool on)
{
    m_touchEnabled = on;
    if (!on) {
        // Also gives up a touch in progress: the highlight goes and the release will not count as
        // a tap.
        unhighlight();
        m_touchId = -1;
        m_dragging = false;
    }
}

void TableView::setSwallowTouches(bool on) { m_listener->setSwallowTouches(on); }

void TableView::setVerticalFillOrder(VerticalFillOrder order)
{
    if (order == m_fillOrder)
        return;
    m_fillOrder = order;
    // Cells get their place only when they come into use, so a new order needs all of them placed
    // again.
    reloadData();
}

void TableView::setViewSize(const Size& s)
{
    setContentSize(s);
    // The offset is left alone here. If the new size puts it out of range, update springs it back.
    layoutContainer();
    refreshCells();
}

// --- geometry -------------------------------------------------------------------------
// Positions along the list ("s") run from the start of cell 0 to the end of the
// last cell; top-down lists start at the container's top.

float TableView::cellTop(ssize_t idx) const
{
    if (m_offsets.empty())
        return 0;
    // m_offsets has one entry more than there are cells, so an index of m_count gives the list's
    // full length. That makes cellTop(idx + 1) the end of cell idx for the last cell too.
    idx = std::clamp<ssize_t>(idx, 0, static_cast<ssize_t>(m_offsets.size()) - 1);
    return m_offsets[static_cast<size_t>(idx)];
}

ssize_t TableView::indexAtListY(float s) const
{
    if (m_count == 0)
        return -1;
    // The closing entry is left out of the search so that a position at the very end still gives
    // the last cell. With offsets 0, 40, 100, 150, position 40 finds 100 as the first larger
    // start, at index 2, and so returns cell 1. Positions before the list clamp to cell 0.
    auto it = std::upper_bound(m_offsets.begin(), m_offsets.end() - 1, s);
    ssize_t idx = static_cast<ssize_t>(it - m_offsets.begin()) - 1;
    return std::clamp<ssize_t>(idx, 0, m_count - 1);
}

void TableView::layoutContainer()
{
    float total = m_offsets.empty() ? 0.f : m_offsets.back();
    m_container->setContentSize({getContentSize().width, total});
}

Vec2 TableView::getMinContainerOffset() const
{
    float total = m_offsets.empty() ? 0.f : m_offsets.back();
    float view = getContentSize().height;
    // A list shorter than the view has a single resting place: with 60 in a view of 100, a
    // top-down list sits at 40 to touch the upper edge. A longer one, say 150, ranges from -50 to
    // 0.
    if (total < view)
        return {0, m_fillOrder == VerticalFillOrder::TOP_DOWN ? view - total : 0.f};
    return {0, view - total};
}

Vec2 TableView::getMaxContainerOffset() const
{
    float total = m_offsets.empty() ? 0.f : m_offsets.back();
    float view = getContentSize().height;
    if (total < view)
        return getMinContainerOffset();
    return {0, 0};
}

float TableView::clampOffset(float y, float slack) const
{
    // Slack widens the range at both ends: limits of -50 and 0 with a slack of 25 allow -75 to 25.
    // Zero gives the strict range.
    return std::clamp(y, getMinContainerOffset().y - slack, getMaxContainerOffset().y + slack);
}

Vec2 TableView::getContentOffset() const { return m_container->getPosition(); }

void TableView::setContentOffset(const Vec2& offset)
{
    // Any coasting stops, or update would carry the list on from the requested place. Only the
    // offset's y is used.
    m_velocity = 0;
    scrollTo(clampOffset(offset.y, 0), false);
}

void TableView::scrollTo(float y, bool)
{
    if (y == m_container->getPositionY())
        return;
    m_container->setPosition({0, y});
    // Cells are brought up to date before the delegate hears of the scroll, so it finds those of
    // the new offset.
    refreshCells();
    if (m_delegate) {
        RefPtr<TableView> keep(this);
        m_delegate->scrollViewDidScroll(this);
    }
}

// --- cells ----------------------------------------------------------------------------

void TableView::reloadData()
{
    // Cells in use are freed first so the data source can dequeue them again when refreshCells
    // asks below.
    while (!m_used.empty())
        moveCellToFree(m_used.size() - 1);
    m_touchedCell = nullptr;
    m_count = m_dataSource ? std::max<ssize_t>(0, m_dataSource->numberOfCellsInTableView(this)) : 0;
    // Running sums of the heights: 40, 60 and 50 give 0, 40, 100, 150. Entry i is where cell i
    // starts and the last is the total, so even an empty list has one entry. Negative heights
    // count as 0.
    m_offsets.assign(static_cast<size_t>(m_count) + 1, 0.f);
    for (ssize_t i = 0; i < m_count; ++i) {
        Size s = m_dataSource->tableCellSizeForIndex(this, i);
        m_offsets[static_cast<size_t>(i) + 1] = m_offsets[static_cast<size_t>(i)] + std::max(0.f, s.height);
    }
    layoutContainer();
    m_velocity = 0;
    // The first cell shows first.
    float start = m_fillOrder == VerticalFillOrder::TOP_DOWN ? getMinContainerOffset().y : getMaxContainerOffset().y;
    // Set directly, not through scrollTo: the cells must be built even if the offset is unchanged,
    // and the delegate gets no scroll call.
    m_container->setPosition({0, start});
    refreshCells();
}

TableViewCell* TableView::dequeueCell()
{
    if (m_free.empty())
        return nullptr;
    // The caller gets a bare pointer, so m_dequeued keeps the cell alive until refreshCells has
    // received it back. It holds one cell only: a second call lets go of the first.
    m_dequeued = std::move(m_free.back());
    m_free.pop_back();
    return m_dequeued.get();
}

TableViewCell* TableView::cellAtIndex(ssize_t idx) const
{
    // Only rows that now have a cell are found; one scrolled out of view gives nullptr.
    for (TableViewCell* c : m_used)
        if (c->getIdx() == idx)
            return c;
    return nullptr;
}

void TableView::moveCellToFree(size_t usedIndex)
{
    TableViewCell* cell = m_used[usedIndex];
    // The delegate hears of the lost highlight while the cell is still in place, and m_touchedCell
    // never points at a cell waiting for reuse.
    if (cell == m_touchedCell)
        unhighlight();
    m_used.erase(m_used.begin() + static_cast<ptrdiff_t>(usedIndex));
    // m_used holds bare pointers and the container may have the last reference, so the cell is
    // held here before it is removed.
    RefPtr<TableViewCell> keep(cell);
    cell->reset();
    if (cell->getParent() == m_container)
        m_container->removeChild(cell, true);
    m_free.push_back(std::move(keep));
}

void TableView::placeCell(TableViewCell* cell, ssize_t idx)
{
    float total = m_offsets.back();
    float h = m_offsets[static_cast<size_t>(idx) + 1] - m_offsets[static_cast<size_t>(idx)];
    // The container's y runs upwards, so a top-down list counts from its total. With offsets 0,
    // 40, 100, 150, cell 1 lands at 150 - 40 - 60 = 50 and the last cell at 0.
    float y = m_fillOrder == VerticalFillOrder::TOP_DOWN ? total - cellTop(idx) - h : cellTop(idx);
    cell->setIdx(idx);
    cell->setAnchorPoint(Vec2::ZERO);
    cell->setPosition({0, y});
    if (cell->getParent() != m_container) {
        if (cell->getParent())
            cell->removeFromParent(false);
        m_container->addChild(cell);
    }
    m_used.push_back(cell);
}

// Keeps exactly the cells that overlap the view.
void TableView::refreshCells()
{
    if (m_count == 0 || !m_dataSource)
        return;
    float total = m_offsets.back();
    float off = m_container->getPositionY();
    float view = getContentSize().height;
    // The part of the list in view, measured from the start of cell 0. Top-down with a total of
    // 150, a view of 100 and an offset of -50, it is 0 to 100, the first screenful.
    float sMin, sMax;
    if (m_fillOrder == VerticalFillOrder::TOP_DOWN) {
        sMin = total + off - view;
        sMax = total + off;
    } else {
        sMin = -off;
        sMax = -off + view;
    }
    if (sMax <= 0 || sMin >= total) {
        while (!m_used.empty())
            moveCellToFree(m_used.size() - 1);
        return;
    }
    ssize_t first = indexAtListY(std::max(0.f, sMin));
    // The small step back leaves out a cell that only touches the view's far edge: with offsets 0,
    // 40, 100, 150 and sMax at 100, the last cell is 1 and not 2.
    ssize_t last = indexAtListY(std::min(total, sMax) - 0.001f);
    // Runs backwards because moveCellToFree erases from m_used. Cells that left are freed before
    // new ones are requested, so they can be reused at once.
    for (size_t i = m_used.size(); i-- > 0;) {
        ssize_t idx = m_used[i]->getIdx();
        if (idx < first || idx > last)
            moveCellToFree(i);
    }
    for (ssize_t idx = first; idx <= last; ++idx) {
        if (cellAtIndex(idx))
            continue;
        RefPtr<TableViewCell> cell = m_dataSource->tableCellAtIndex(this, idx);
        // The local reference now holds the cell. If the source returned none, the row stays empty
        // and is asked for again at the next refresh.
        m_dequeued = nullptr;
        if (!cell)
            continue;
        // A cell from the free list that the source handed back is in use again.
        auto it = std::find(m_free.begin(), m_free.end(), cell);
        if (it != m_free.end())
            m_free.erase(it);
        placeCell(cell.get(), idx);
    }
}

// --- touches --------------------------------------------------------------------------

void TableView::unhighlight()
{
    // The pointer is cleared afterwards, so a second call does nothing and each highlight is ended
    // once.
    if (m_touchedCell && m_delegate)
        m_delegate->tableCellUnhighlight(this, m_touchedCell);
    m_touchedCell = nullptr;
}

bool TableView::onTouchBegan(Touch* t)
{
    if (!m_touchEnabled || m_touchId != -1 || !isVisibleInTree())
        return false;
    Vec2 p = convertToNodeSpace(t->getLocation());
    const Size& s = getContentSize();
    if (p.x < 0 || p.y < 0 || p.x > s.width || p.y > s.height)
        return false;
    m_touchId = t->getId();
    m_dragging = true;
    m_moved = false;
    // Putting a finger down stops a coasting list.
    m_velocity = 0;
    m_dragAccum = 0;
    m_touchStart = t->getLocation();
    m_touchedCell = nullptr;
    Vec2 inList = m_container->convertToNodeSpace(t->getLocation());
    // Only y is compared, as the point is already known to be in the view. A cell's position is
    // its lower edge in both fill orders. No match is fine: the touch is still taken, so empty
    // space can be dragged.
    for (TableViewCell* c : m_used) {
        const Vec2& cp = c->getPosition();
        float h = m_offsets[static_cast<size_t>(c->getIdx()) + 1] - m_offsets[static_cast<size_t>(c->getIdx())];
        if (inList.y >= cp.y && inList.y <= cp.y + h) {
            m_touchedCell = c;
            break;
        }
    }
    if (m_touchedCell && m_delegate)
        m_delegate->tableCellHighlight(this, m_touchedCell);
    return true;
}

void TableView::onTouchMoved(Touch* t)
{
    if (t->getId() != m_touchId)
        return;
    Vec2 from = t->getPreviousLocation();
    if (!m_moved) {
        if (t->getLocation().distance(m_touchStart) < kTapSlop)
            return;
        // From here on it is a drag, and the list catches up with the finger.
        m_moved = true;
        from = m_touchStart;
        unhighlight();
    }
    // Drag in the list's own units (the view may be scaled).
    float dy = m_container->convertToNodeSpace(t->getLocation()).y - m_container->convertToNodeSpace(from).y;
    float y = m_container->getPositionY();
    // How far past an end the list may be pulled: nothing without bounce, else m_maxOverscroll, or
    // a quarter of the view's height when that is negative (50 for a view of 200).
    float slack = m_bounceable ? (m_maxOverscroll >= 0 ? m_maxOverscroll : getContentSize().height / 4) : 0;
    // Past an end the list follows the finger at half speed, and no further than the slack.
    if (y < getMinContainerOffset().y || y > getMaxContainerOffset().y)
        dy *= 0.5f;
    float next = clampOffset(y + dy, slack);
    // Counts what the list really moved, after halving and clamping, so the speed update works out
    // is the list's and not the finger's.
    m_dragAccum += next - y;
    scrollTo(next, true);
}

void TableView::onTouchEnded(Touch* t)
{
    if (t->getId() != m_touchId)
        return;
    m_touchId = -1;
    m_dragging = false;
    // A drag never taps. m_velocity is kept, and update coasts on with it.
    if (m_moved) {
        unhighlight();
        return;
    }
    m_velocity = 0;
    // Copied first, because unhighlight clears m_touchedCell.
    TableViewCell* cell = m_touchedCell;
    unhighlight();
    if (cell && m_delegate) {
        RefPtr<TableView> keep(this);
        RefPtr<TableViewCell> keepCell(cell);
        m_delegate->tableCellTouched(this, cell);
    }
}

void TableView::onTouchCancelled(Touch* t)
{
    if (t->getId() != m_touchId)
        return;
    m_touchId = -1;
    m_dragging = false;
    // Unlike onTouchEnded, a cancelled touch never reports a tapped cell.
    unhighlight();
}

void TableView::update(float dt)
{
    if (dt <= 0)
        return;
    // Each frame averages the old speed with the new: 10 units in 0.02 s is 500 per second, so
    // from rest it reads 250, then 375. A finger held still halves it every frame, so a pause
    // before letting go leaves little to coast on.
    if (m_dragging) {
        // Finger speed, smoothed over a few frames.
        m_velocity = 0.5f * m_velocity + 0.5f * (m_dragAccum / dt);
        m_dragAccum = 0;
        return;
    }
    float y = m_container->getPositionY();
    float lo = getMinContainerOffset().y, hi = getMaxContainerOffset().y;
    if (y < lo || y > hi) {
        // Spring back to the end that was pulled past.
        float target = y < lo ? lo : hi;
        m_velocity = 0;
        // At 60 frames per second each step closes 14/60, about 23%, of the gap: 30 units shrink
        // by 7. The cap of 1 stops a long frame from overshooting, and the snap below ends an
        // approach that would otherwise only creep closer.
        float next = y + (target - y) * std::min(1.f, dt * kSpringRate);
        if (std::fabs(target - next) < 0.5f)
            next = target;
        scrollTo(next, false);
        return;
    }
    if (std::fabs(m_velocity) < kMinCoastSpeed) {
        m_velocity = 0;
        return;
    }
    float slack = m_bounceable ? (m_maxOverscroll >= 0 ? m_maxOverscroll : getContentSize().height / 4) : 0;
    float next = clampOffset(y + m_velocity * dt, slack);
    // The power of dt makes the loss of speed independent of the frame rate: after half a second a
    // fifth is left, however many frames it took.
    m_velocity *= std::pow(kDecelerationPerSecond, dt);
    if (next < lo || next > hi)
        m_velocity = 0; // ran past an end: the spring takes over
    scrollTo(next, false);
}

void TableView::visit(Renderer& renderer, const AffineTransform& parentTransform, float parentOpacity,
                      const Color3B& parentColor)
{
    if (!isVisible())
        return;
    // Clip to the view's rectangle in world space.
    AffineTransform t = parentTransform * getNodeToParentTransform();
    const Size& s = getContentSize();
    // Two opposite corners give the rectangle as long as the view is not rotated; the minimum and
    // absolute values keep it valid when a negative scale swaps them.
    Vec2 a = t.apply(Vec2::ZERO), b = t.apply({s.width, s.height});
    Rect clip(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    renderer.pushClip(clip);
    Node::visit(renderer, parentTransform, parentOpacity, parentColor);
    renderer.popClip();
}

} // namespace engine
