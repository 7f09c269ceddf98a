#pragma once

#include "engine/actions/Action.h"

#include <cstddef>
#include <vector>

namespace engine {

class ActionManager;
class Node;

// The actions of one node, in the order they were run: room for a few in the
// entry itself, more in a block of the action pool. Slots of removed actions
// are empty until the manager compacts the list.
class ActionList {
public:
    ActionList() = default;
    ActionList(const ActionList&) = delete;
    ActionList& operator=(const ActionList&) = delete;
    ~ActionList();

    RefPtr<Action>* begin() { return m_data; }
    RefPtr<Action>* end() { return m_data + m_size; }
    const RefPtr<Action>* begin() const { return m_data; }
    const RefPtr<Action>* end() const { return m_data + m_size; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    RefPtr<Action>& operator[](size_t i) { return m_data[i]; }

    void push(Action* action);
    // Drops the empty slots, keeping the order of the others.
    void compact();
    void clear();

private:
    static constexpr size_t kLocal = 4;
    RefPtr<Action> m_local[kLocal];
    RefPtr<Action>* m_data = m_local;
    size_t m_size = 0;
    size_t m_capacity = kLocal;
};

// The actions of one node. The node points at its entry, so finding a node's
// actions needs no lookup; entries come from the action pool and are recycled.
struct ActionEntry {
    static void* operator new(std::size_t bytes) { return actionpool::allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { actionpool::deallocate(p, bytes); }

    ActionManager* owner = nullptr;
    Node* target = nullptr;
    ActionList actions;
    bool removed = false;
};

// Steps the actions of every active node once per fixed frame, in the order
// their nodes first ran an action. Holds a reference to each target while it
// has actions.
class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    void addAction(Action* action, Node* target);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    void removeAllActions();

    void update(float dt);

private:
    ActionEntry* find(const Node* target) const;
    void forget(ActionEntry* e);
    void compact();
    void retire(RefPtr<Action>& slot);
    void dropEntry(ActionEntry* e);
    void recycle(ActionEntry* e);

    std::vector<ActionEntry*> m_entries;
    bool m_updating = false;
    bool m_dirty = false;
    std::vector<RefPtr<Action>> m_graveyard;
    std::vector<ActionEntry*> m_dead;  // scratch of compact(), empty between calls
    std::vector<ActionEntry*> m_spare; // finished entries, ready for the next node
};

} // namespace engine
