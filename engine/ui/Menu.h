#pragma once

#include "engine/input/EventListener.h"
#include "engine/scene/Node.h"
#include "engine/ui/MenuItem.h"

#include <initializer_list>
#include <vector>

namespace engine {

// Holds menu items and hands them taps. It is a one-by-one touch listener at
// its own scene-graph priority that takes (and swallows) only touches that
// begin on one of its visible, enabled items: while the touch is down that
// item shows its selected picture, and it fires when the touch ends on it.
// A menu sits at (0, 0) with the visible size by default; items are placed in
// its space.
class Menu : public Node {
public:
    static RefPtr<Menu> create();
    static RefPtr<Menu> create(std::initializer_list<RefPtr<MenuItem>> items);
    static RefPtr<Menu> createWithArray(const std::vector<RefPtr<MenuItem>>& items);

    Menu();
    ~Menu() override;
    bool init() override;

    void addItem(MenuItem* item) { addChild(item); }
    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }

    void onExit() override;

private:
    MenuItem* itemForTouch(const Vec2& worldPoint) const;
    bool onTouchBegan(Touch* touch);
    void onTouchMoved(Touch* touch);
    void onTouchEnded(Touch* touch);
    void onTouchCancelled(Touch* touch);

    RefPtr<EventListenerTouchOneByOne> m_listener;
    RefPtr<MenuItem> m_selected;
    int m_touchId = -1;
    bool m_enabled = true;
};

} // namespace engine
