#pragma once

#include "engine/input/EventListener.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class Node;

// Hands touches and keys to listeners. Order: fixed priorities below 0, then
// scene-graph listeners front to back (the node drawn last first), then fixed
// priorities above 0. One-by-one touch listeners go before all-at-once ones.
// A listener whose node is paused, hidden or outside the running scene gets
// nothing; while a transition runs, nobody does.
class EventDispatcher {
public:
    // Every raw input event as it arrives, in design coordinates for touches
    // (recordings watch this).
    enum class InputKind { TouchBegan, TouchMoved, TouchEnded, TouchCancelled, KeyPressed, KeyReleased };
    using InputObserver = std::function<void(InputKind kind, int id, Vec2 designPoint, KeyCode key)>;
    void setInputObserver(InputObserver observer) { m_observer = std::move(observer); }

    ~EventDispatcher();
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // `owner` (optional) ties the listener's life and liveness to a node.
    void addEventListenerWithFixedPriority(EventListener* listener, int priority, Node* owner = nullptr);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node);
    void removeAllEventListeners();
    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }
    size_t listenerCount() const;

    // Input the program makes (scripts, replays, bots, tests), in design
    // units (y up): the one way to inject it. The observer sees it as it sees
    // the backend's, so a recorded event goes back in unchanged. Touch kinds
    // take `id` and the point, key kinds the key.
    void inject(InputKind kind, int id, Vec2 designPoint, KeyCode key = 0);
    void injectTap(Vec2 designPoint, int id = 0);
    void injectKey(KeyCode key); // pressed, then released

    // Input from the backend, in frame pixels (y down).
    void touchBegan(int id, Vec2 viewPoint);
    void touchMoved(int id, Vec2 viewPoint);
    void touchEnded(int id, Vec2 viewPoint);
    void touchCancelled(int id, Vec2 viewPoint);
    void keyPressed(KeyCode key);
    void keyReleased(KeyCode key);
    // Ends every touch in progress (focus lost, scene change).
    void cancelAllTouches();

    EventDispatcher();

private:
    enum class Phase { Began, Moved, Ended, Cancelled };
    // What one dispatch works with; kept per depth of nested dispatches, so
    // that handing out a touch or a key allocates nothing once they have room.
    struct Scratch {
        std::vector<RefPtr<EventListener>> listeners;          // held until the dispatch is over
        std::vector<std::pair<const Node*, size_t>> drawOrder; // the scene-graph listeners' nodes, numbered
        TouchList touches;
    };
    void dispatchTouch(Phase phase, int id, Vec2 viewPoint, Vec2 designPoint);
    void dispatchKey(bool pressed, KeyCode key);
    Scratch& scratch();
    // The live listeners of a type in dispatch order, into `s.listeners`.
    void orderListeners(EventListener::Type type, Scratch& s);
    bool isLive(const EventListener* l) const;
    void compact();
    RefPtr<Touch>* findTouch(int id);

    InputObserver m_observer;
    std::vector<RefPtr<EventListener>> m_listeners;
    std::vector<RefPtr<Touch>> m_touches;     // in progress
    std::vector<RefPtr<Touch>> m_usedTouches; // ended, for reuse once nobody holds them
    std::vector<std::unique_ptr<Scratch>> m_scratch;
    int m_dispatching = 0;
    bool m_enabled = true;
};

} // namespace engine
