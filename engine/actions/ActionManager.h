#pragma once

#include "engine/actions/Action.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace engine {

class Node;

// Steps the actions of every active node once per fixed frame, in the order
// their nodes first ran an action. Holds a reference to each target while it
// has actions.
class ActionManager {
public:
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
    struct Entry {
        Node* target = nullptr;
        std::vector<RefPtr<Action>> actions;
        bool removed = false;
    };
    Entry* find(const Node* target) const;
    void compact();
    void retire(RefPtr<Action>& slot);
    void dropEntry(Entry* e);

    std::vector<Entry*> m_entries;
    std::unordered_map<const Node*, Entry*> m_byTarget;
    bool m_updating = false;
    bool m_dirty = false;
    std::vector<RefPtr<Action>> m_graveyard;
    std::vector<Entry*> m_dead; // scratch of compact(), empty between calls
};

} // namespace engine
