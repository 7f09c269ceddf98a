/*
 * Follows one touch at a time over a menu's items, from the press to the release that fires the
 * callback. The touch that lands on a usable item is claimed by its id in m_touchId (-1 while none
 * is held), and events of other touches are ignored until it is given up. m_selected is the item
 * now under the finger, or null when the finger has slid off. Release, cancel and leaving the
 * scene each clear both.
 */
#include "engine/ui/Menu.h"

#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"

#include <algorithm>

namespace engine {

RefPtr<Menu> Menu::create() { return createNode<Menu>(); }

RefPtr<Menu> Menu::create(std::initializer_list<RefPtr<MenuItem>> items)
{
    return createWithArray(std::vector<RefPtr<MenuItem>>(items));
}

RefPtr<Menu> Menu::createWithArray(const std::vector<RefPtr<MenuItem>>& items)
{
    RefPtr<Menu> m = createNode<Menu>();
    for (const auto& item : items)
        if (item)
            m->addChild(item.get());
    return m;
}

Menu::Menu() = default;

Menu::~Menu()
{
    // The listener's callbacks hold a bare pointer to this menu, so the listener must be gone from
    // the dispatcher before the menu is.
    if (m_listener)
        Director::getInstance().getEventDispatcher().removeEventListener(m_listener.get());
}

bool Menu::init()
{
    setContentSize(Director::getInstance().getVisibleSize());
    m_listener = EventListenerTouchOneByOne::create();
    m_listener->setSwallowTouches(true);
    m_listener->onTouchBegan = [this](Touch* t) { return onTouchBegan(t); };
    m_listener->onTouchMoved = [this](Touch* t) { onTouchMoved(t); };
    m_listener->onTouchEnded = [this](Touch* t) { onTouchEnded(t); };
    m_listener->onTouchCancelled = [this](Touch* t) { onTouchCancelled(t); };
    Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(m_listener.get(), this);
    return true;
}

void Menu::onExit()
{
    if (m_selected) {
        m_selected->unselected();
        m_selected = nullptr;
    }
    // With the id dropped, a later move or end of the same touch matches nothing, so no item fires
    // once the menu has left the scene.
    m_touchId = -1;
    Node::onExit();
}

// The front-most visible, enabled item under the point.
MenuItem* Menu::itemForTouch(const Vec2& worldPoint) const
{
    const auto& children = getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item && item->isVisible() && item->isEnabled() && item->hitTest(worldPoint))
            return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch)
{
    if (!m_enabled || m_touchId != -1 || !isVisibleInTree())
        return false;
    MenuItem* item = itemForTouch(touch->getLocation());
    if (!item)
        return false;
    m_selected = item;
    m_touchId = touch->getId();
    item->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch)
{
    if (touch->getId() != m_touchId)
        return;
    // Null when the finger is on no usable item. The touch stays claimed then, so sliding back on,
    // or onto another item, presses again.
    MenuItem* item = itemForTouch(touch->getLocation());
    if (item == m_selected)
        return;
    if (m_selected)
        m_selected->unselected();
    m_selected = item;
    if (m_selected)
        m_selected->selected();
}

void Menu::onTouchEnded(Touch* touch)
{
    if (touch->getId() != m_touchId)
        return;
    // All touch state is cleared and the item held in a local before its callback runs: the
    // callback may remove the item or this menu, and no member is read after it.
    m_touchId = -1;
    RefPtr<MenuItem> item = std::move(m_selected);
    m_selected = nullptr;
    if (!item)
        return;
    item->unselected();
    // Fires only when released on the item it was pressed on or slid to.
    if (item->hitTest(touch->getLocation()))
        item->activate();
}

void Menu::onTouchCancelled(Touch* touch)
{
    if (touch->getId() != m_touchId)
        return;
    m_touchId = -1;
    if (m_selected)
        m_selected->unselected();
    m_selected = nullptr;
}

} // namespace engine
