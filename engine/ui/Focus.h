#pragma once

#include "engine/input/EventListener.h"
#include "engine/render/DrawNode.h"
#include "engine/scene/Node.h"

#include <sys/types.h>

#include <functional>
#include <vector>

namespace engine {

class Menu;
class MenuItem;
class TableView;

// The one focused button of a screen, for keys and gamepads. Its items are
// nodes with what a tap on them does, menu items (pressed as their menu
// presses them) and the rows of a list. Only an item that shows (visible all
// the way up on the running scene; a menu item's menu, or a list, enabled and
// not paused, as it would hear no tap) takes the focus.
//
// The arrows move the focus to the nearest item in their direction; along a
// list they go row by row and scroll it. Enter or Space shows a menu item's
// pressed picture while held and presses the item when let go, so the press
// ends on the screen it began on. A touch that begins on an item moves the
// focus there. The highlight, an outline a little larger than the item, shows
// only while keys are in use (since the last key, until the next touch).
//
// Add the focus as a child above the screen's buttons. While the focus has an
// item to show, it takes the arrows, Enter and Space from every other
// listener; with none (a run on the street) they pass. It never takes the back key.
class Focus : public Node {
public:
    using Press = std::function<void()>;

    static RefPtr<Focus> create();
    Focus();
    ~Focus() override;
    bool init() override;

    // Items, in the order the focus falls back on when nothing is focused.
    void addItem(Node* node, Press press);
    void addMenuItem(MenuItem* item);
    void addMenu(Menu* menu);
    void addList(TableView* table);
    void removeAllItems();

    // The focus on an item's node (a list's first row for a list) or a row.
    void setFocus(Node* node);
    void setFocusOnRow(TableView* table, ssize_t row);
    // The focused item's node (the list for a row), or nullptr when nothing
    // that shows has the focus.
    Node* getFocusedNode() const;
    ssize_t getFocusedRow() const { return m_row; }
    bool isHighlightShown() const;
    // The highlight around the focus, for tests and screenshots.
    DrawNode* getHighlight() const { return m_highlight; }

    // Keys in use show the highlight on every screen; a touch hides it.
    static bool areKeysInUse();
    static void setKeysInUse(bool on);

    void update(float dt) override;
    void onExit() override;

private:
    struct Item {
        RefPtr<Node> node;
        Press press;
        MenuItem* menuItem = nullptr;
        TableView* list = nullptr;
        ssize_t lastRow = 0; // a list's row the focus last had
    };
    // A place the focus can go: an item, and a row of it for a list.
    struct Spot {
        int item = -1;
        ssize_t row = -1;
        Rect box; // in world space
    };

    bool shows(const Item& item) const;
    bool spotShows(int item, ssize_t row) const;
    // Fills m_spots; they stay until the next call.
    const std::vector<Spot>& spots() const;
    bool currentBox(Rect& box) const;
    bool ensureFocus();
    void focusSpot(int item, ssize_t row);
    void move(Vec2 direction);
    void arm();
    void pressArmed();
    void disarm();
    bool listening() const;
    bool onKey(KeyCode key, bool pressed);
    bool onTouchBegan(Touch* touch);
    void drawHighlight();

    std::vector<Item> m_items;
    mutable std::vector<Spot> m_spots; // room kept between calls: a tap on the street allocates nothing
    int m_current = -1;
    ssize_t m_row = -1;
    int m_armed = -1; // the item Enter went down on, or -1
    ssize_t m_armedRow = -1;
    DrawNode* m_highlight = nullptr;
    Rect m_drawn;
    RefPtr<EventListenerKeyboard> m_keys;
    RefPtr<EventListenerTouchOneByOne> m_touches;
};

} // namespace engine
