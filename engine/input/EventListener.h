#pragma once

#include "engine/base/Ref.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"

#include <functional>
#include <vector>

namespace engine {

class Node;

class EventListener : public Ref {
public:
    enum class Type { TouchOneByOne, TouchAllAtOnce, Keyboard };
    Type getType() const { return m_type; }
    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }

protected:
    explicit EventListener(Type t) : m_type(t) {}

private:
    friend class EventDispatcher;
    Type m_type;
    bool m_enabled = true;
    Node* m_owner = nullptr;
    int m_fixedPriority = 0; // 0: ordered by the scene graph
    bool m_removed = false;
};

using TouchList = std::vector<Touch*>;

// Sees every touch that no one-by-one listener took, all in one list.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    static RefPtr<EventListenerTouchAllAtOnce> create();
    std::function<void(const TouchList&)> onTouchesBegan, onTouchesMoved, onTouchesEnded, onTouchesCancelled;

private:
    EventListenerTouchAllAtOnce() : EventListener(Type::TouchAllAtOnce) {}
};

// Sees touches one at a time. onTouchBegan answers whether it takes the touch;
// a taken touch then goes only to it (and, when swallowing, to nobody else).
class EventListenerTouchOneByOne : public EventListener {
public:
    static RefPtr<EventListenerTouchOneByOne> create();
    void setSwallowTouches(bool on) { m_swallow = on; }
    std::function<bool(Touch*)> onTouchBegan;
    std::function<void(Touch*)> onTouchMoved, onTouchEnded, onTouchCancelled;

private:
    friend class EventDispatcher;
    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}
    bool m_swallow = true;
    std::vector<int> m_claimed; // ids of the touches it took
};

class EventListenerKeyboard : public EventListener {
public:
    static RefPtr<EventListenerKeyboard> create();
    std::function<void(KeyCode)> onKeyPressed, onKeyReleased;
    // Asked first, when set: answering true takes the key, and no listener
    // after this one hears it (menu focus takes the keys it moves by).
    std::function<bool(KeyCode key, bool pressed)> onKeyTake;

private:
    EventListenerKeyboard() : EventListener(Type::Keyboard) {}
};

} // namespace engine
