#include "engine/ui/Focus.h"

#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/TableView.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

bool g_keysInUse = false;

// Drawn before every other listener, so a tap moves the focus before its item answers it.
constexpr int kListenerPriority = -100;

bool isDirection(KeyCode k) { return k == kKeyUp || k == kKeyDown || k == kKeyLeft || k == kKeyRight; }
bool isPress(KeyCode k) { return k == kKeyEnter || k == kKeySpace; }

Vec2 directionOf(KeyCode k)
{
    switch (k) {
    case kKeyUp: return {0, 1};
    case kKeyDown: return {0, -1};
    case kKeyLeft: return {-1, 0};
    default: return {1, 0};
    }
}

// The node's content in world space, as an upright box.
Rect worldBox(const Node* node) { return node->getNodeToWorldTransform().boundsOf(node->getContentSize()); }

Rect clip(const Rect& a, const Rect& b)
{
    const float x0 = std::max(a.getMinX(), b.getMinX()), x1 = std::min(a.getMaxX(), b.getMaxX());
    const float y0 = std::max(a.getMinY(), b.getMinY()), y1 = std::min(a.getMaxY(), b.getMaxY());
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// Shows on the running scene: running and visible all the way up. Pausing
// freezes a node, it does not take away its buttons (a run's overlays sit on
// a frozen street); a menu or list, which hears touches itself, must be active.
bool showsInTree(const Node* node)
{
    if (!node || !node->isRunning() || !node->isVisibleInTree())
        return false;
    const Scene* running = Director::getInstance().getRunningScene();
    return running && node->getScene() == running;
}

} // namespace

RefPtr<Focus> Focus::create() { return createNode<Focus>(); }

// Room for the places the focus can go, so that looking them up allocates nothing.
Focus::Focus() { m_spots.reserve(64); }

Focus::~Focus()
{
    EventDispatcher& d = Director::getInstance().getEventDispatcher();
    if (m_keys)
        d.removeEventListener(m_keys.get());
    if (m_touches)
        d.removeEventListener(m_touches.get());
}

bool Focus::init()
{
    auto highlight = DrawNode::create();
    highlight->setVisible(false);
    addChild(highlight);
    m_highlight = highlight.get();

    EventDispatcher& d = Director::getInstance().getEventDispatcher();
    m_keys = EventListenerKeyboard::create();
    m_keys->onKeyTake = [this](KeyCode key, bool pressed) { return onKey(key, pressed); };
    d.addEventListenerWithFixedPriority(m_keys.get(), kListenerPriority);
    m_touches = EventListenerTouchOneByOne::create();
    m_touches->setSwallowTouches(false);
    m_touches->onTouchBegan = [this](Touch* t) { return onTouchBegan(t); };
    d.addEventListenerWithFixedPriority(m_touches.get(), kListenerPriority);
    scheduleUpdate();
    return true;
}

bool Focus::areKeysInUse() { return g_keysInUse; }
void Focus::setKeysInUse(bool on) { g_keysInUse = on; }

// --- items --------------------------------------------------------------------------

void Focus::addItem(Node* node, Press press)
{
    if (node)
        m_items.push_back({RefPtr<Node>(node), std::move(press), nullptr, nullptr});
}

void Focus::addMenuItem(MenuItem* item)
{
    if (item)
        m_items.push_back({RefPtr<Node>(item), nullptr, item, nullptr});
}

void Focus::addMenu(Menu* menu)
{
    if (!menu)
        return;
    for (Node* child : menu->getChildren())
        addMenuItem(dynamic_cast<MenuItem*>(child));
}

void Focus::addList(TableView* table)
{
    if (table)
        m_items.push_back({RefPtr<Node>(table), nullptr, nullptr, table});
}

void Focus::removeAllItems()
{
    disarm();
    m_items.clear();
    m_current = -1;
    m_row = -1;
}

bool Focus::shows(const Item& item) const
{
    if (!showsInTree(item.node.get()))
        return false;
    if (item.menuItem) {
        auto* menu = dynamic_cast<Menu*>(item.menuItem->getParent());
        return item.menuItem->isEnabled() && (!menu || (menu->isEnabled() && menu->isActive()));
    }
    if (item.list)
        return item.list->isActive() && item.list->isTouchEnabled() && item.list->getNumberOfCells() > 0;
    return true;
}

bool Focus::spotShows(int item, ssize_t row) const
{
    if (item < 0 || item >= static_cast<int>(m_items.size()) || !shows(m_items[static_cast<size_t>(item)]))
        return false;
    const TableView* list = m_items[static_cast<size_t>(item)].list;
    return !list || (row >= 0 && row < list->getNumberOfCells());
}

// Every place the focus can go now; a list offers the rows in view.
const std::vector<Focus::Spot>& Focus::spots() const
{
    std::vector<Spot>& out = m_spots;
    out.clear();
    for (size_t i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items[i];
        if (!shows(item))
            continue;
        if (!item.list) {
            out.push_back({static_cast<int>(i), -1, worldBox(item.node.get())});
            continue;
        }
        const Rect view = worldBox(item.list);
        for (TableViewCell* cell : item.list->getCellsInView()) {
            const Rect box = clip(worldBox(cell), view);
            if (cell->getIdx() >= 0 && box.size.width > 0 && box.size.height > 0)
                out.push_back({static_cast<int>(i), cell->getIdx(), box});
        }
    }
    return out;
}

bool Focus::currentBox(Rect& box) const
{
    if (!spotShows(m_current, m_row))
        return false;
    const Item& item = m_items[static_cast<size_t>(m_current)];
    if (!item.list) {
        box = worldBox(item.node.get());
        return true;
    }
    TableViewCell* cell = item.list->cellAtIndex(m_row);
    box = cell ? clip(worldBox(cell), worldBox(item.list)) : worldBox(item.list);
    return true;
}

// --- moving -------------------------------------------------------------------------

void Focus::setFocus(Node* node)
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].node.get() == node) {
            focusSpot(static_cast<int>(i), m_items[i].list ? 0 : -1);
            return;
        }
}

void Focus::setFocusOnRow(TableView* table, ssize_t row)
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].list == table) {
            focusSpot(static_cast<int>(i), row);
            return;
        }
}

void Focus::focusSpot(int item, ssize_t row)
{
    if (item != m_current || row != m_row)
        disarm();
    m_current = item;
    m_row = row;
    if (TableView* list = item >= 0 ? m_items[static_cast<size_t>(item)].list : nullptr) {
        m_items[static_cast<size_t>(item)].lastRow = row;
        list->scrollToCell(row);
    }
    drawHighlight();
}

Node* Focus::getFocusedNode() const
{
    return spotShows(m_current, m_row) ? m_items[static_cast<size_t>(m_current)].node.get() : nullptr;
}

// With nothing that shows focused, the first item that shows takes the focus
// (a list the row it had last).
bool Focus::ensureFocus()
{
    if (spotShows(m_current, m_row))
        return true;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items[i];
        if (spotShows(static_cast<int>(i), item.list ? item.lastRow : -1)) {
            focusSpot(static_cast<int>(i), item.list ? item.lastRow : -1);
            return true;
        }
        if (item.list && spotShows(static_cast<int>(i), 0)) {
            focusSpot(static_cast<int>(i), 0);
            return true;
        }
    }
    return false;
}

void Focus::move(Vec2 dir)
{
    const Item& item = m_items[static_cast<size_t>(m_current)];
    // Along a list, row by row.
    if (item.list && dir.x == 0) {
        const bool topDown = item.list->getVerticalFillOrder() == TableView::VerticalFillOrder::TOP_DOWN;
        const ssize_t next = m_row + ((dir.y < 0) == topDown ? 1 : -1);
        if (next >= 0 && next < item.list->getNumberOfCells()) {
            focusSpot(m_current, next);
            return;
        }
    }
    // Otherwise to the nearest spot that way; being off to the side counts double.
    Rect from;
    currentBox(from);
    const Vec2 c{from.getMidX(), from.getMidY()};
    const Spot* best = nullptr;
    float bestScore = 0;
    const std::vector<Spot>& all = spots();
    for (const Spot& s : all) {
        if (s.item == m_current)
            continue;
        const Vec2 v{s.box.getMidX() - c.x, s.box.getMidY() - c.y};
        const float along = v.x * dir.x + v.y * dir.y;
        if (along <= 0.5f)
            continue;
        const float score = along + 2 * std::fabs(v.x * dir.y - v.y * dir.x);
        if (!best || score < bestScore) {
            best = &s;
            bestScore = score;
        }
    }
    if (best)
        focusSpot(best->item, best->row);
}

// --- pressing -----------------------------------------------------------------------

void Focus::arm()
{
    disarm();
    m_armed = m_current;
    m_armedRow = m_row;
    if (MenuItem* mi = m_items[static_cast<size_t>(m_current)].menuItem)
        mi->selected();
}

void Focus::disarm()
{
    if (m_armed >= 0 && m_armed < static_cast<int>(m_items.size()))
        if (MenuItem* mi = m_items[static_cast<size_t>(m_armed)].menuItem)
            mi->unselected();
    m_armed = -1;
    m_armedRow = -1;
}

// The press a tap on the item makes: a menu item as its menu fires it, a row
// as its list taps it, anything else through the screen's own handler.
void Focus::pressArmed()
{
    const int armed = m_armed;
    const ssize_t row = m_armedRow;
    m_armed = -1;
    m_armedRow = -1;
    if (armed < 0 || armed != m_current || row != m_row)
        return;
    Item item = m_items[static_cast<size_t>(armed)]; // the press may change the items
    if (item.menuItem) {
        item.menuItem->unselected();
        if (spotShows(armed, row))
            item.menuItem->activate();
        return;
    }
    if (!spotShows(armed, row))
        return;
    if (item.list)
        item.list->pressCell(row);
    else if (item.press)
        item.press();
}

// --- input --------------------------------------------------------------------------

// The focus hears input while it shows on the running scene, paused or not
// (a screen freezes what lies under an overlay by pausing it).
bool Focus::listening() const { return showsInTree(this); }

bool Focus::onKey(KeyCode key, bool pressed)
{
    if ((!isDirection(key) && !isPress(key)) || !listening())
        return false;
    if (!pressed) {
        // A let-go press key presses; let-go arrows are taken with their presses.
        if (isPress(key) && m_armed >= 0) {
            RefPtr<Focus> keep(this);
            pressArmed();
            // A press that hid its item (a popup answered) leaves the focus on what shows.
            if (!spotShows(m_current, m_row))
                ensureFocus();
            drawHighlight();
            return true;
        }
        return ensureFocus();
    }
    if (!ensureFocus())
        return false;
    g_keysInUse = true;
    if (isDirection(key))
        move(directionOf(key));
    else
        arm();
    drawHighlight();
    return true;
}

bool Focus::onTouchBegan(Touch* touch)
{
    if (!listening())
        return false;
    g_keysInUse = false;
    const Vec2 p = touch->getLocation();
    const std::vector<Spot>& all = spots();
    // The front-most item added last wins, as overlays are added after what they cover.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->box.containsPoint(p)) {
            focusSpot(it->item, it->row);
            break;
        }
    drawHighlight();
    return false; // the touch goes on to the item itself
}

// --- the highlight ------------------------------------------------------------------

bool Focus::isHighlightShown() const { return m_highlight && m_highlight->isVisible(); }

void Focus::update(float) { drawHighlight(); }

void Focus::onExit()
{
    disarm();
    Node::onExit();
}

// A golden outline with a soft glow, as thick as a sixteenth of the item's
// smaller side (2 to 10 units), so it grows and shrinks with the button.
void Focus::drawHighlight()
{
    Rect world;
    // While keys are in use, the focus follows to what shows when its item goes (a popup closed).
    if (g_keysInUse && !spotShows(m_current, m_row))
        ensureFocus();
    if (!m_highlight || !g_keysInUse || !currentBox(world)) {
        if (m_highlight)
            m_highlight->setVisible(false);
        return;
    }
    const Vec2 a = convertToNodeSpace(world.origin);
    const Vec2 b = convertToNodeSpace({world.getMaxX(), world.getMaxY()});
    const Rect box{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    m_highlight->setVisible(true);
    if (box == m_drawn)
        return;
    m_drawn = box;
    m_highlight->clear();
    const float t = std::clamp(std::min(box.size.width, box.size.height) / 16, 2.f, 10.f);
    auto frame = [&](float pad, float width, const Color4F& color) {
        const float x0 = box.getMinX() - pad, x1 = box.getMaxX() + pad;
        const float y0 = box.getMinY() - pad, y1 = box.getMaxY() + pad;
        m_highlight->drawSolidRect({x0 - width, y0 - width}, {x1 + width, y0}, color);
        m_highlight->drawSolidRect({x0 - width, y1}, {x1 + width, y1 + width}, color);
        m_highlight->drawSolidRect({x0 - width, y0}, {x0, y1}, color);
        m_highlight->drawSolidRect({x1, y0}, {x1 + width, y1}, color);
    };
    frame(t, 2 * t, Color4F(1.f, 0.85f, 0.3f, 0.25f)); // the glow
    frame(t, t, Color4F(1.f, 0.88f, 0.35f, 1.f));      // the outline
}

} // namespace engine
