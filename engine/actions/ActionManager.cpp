#include "engine/actions/ActionManager.h"

#include "engine/scene/Node.h"

#include <algorithm>

namespace engine {

ActionManager::~ActionManager() { removeAllActions(); }

ActionManager::Entry* ActionManager::find(const Node* target) const
{
    auto it = m_byTarget.find(target);
    return it == m_byTarget.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target)
{
    Entry* e = find(target);
    if (!e) {
        e = new Entry;
        e->target = target;
        target->retain();
        m_entries.push_back(e);
        m_byTarget[target] = e;
    }
    e->actions.emplace_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action)
{
    if (!action || !action->getTarget())
        return;
    Entry* e = find(action->getTarget());
    if (!e)
        return;
    for (auto& a : e->actions)
        if (a.get() == action)
            retire(a);
    if (!m_updating)
        compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    Entry* e = find(target);
    if (!e)
        return;
    for (auto& a : e->actions)
        if (a)
            retire(a);
    e->removed = true;
    m_byTarget.erase(target);
    if (!m_updating)
        dropEntry(e);
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    Entry* e = find(target);
    if (!e)
        return;
    for (auto& a : e->actions)
        if (a && a->getTag() == tag) {
            retire(a);
            break;
        }
    if (!m_updating)
        compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
    Entry* e = find(target);
    if (!e)
        return nullptr;
    for (auto& a : e->actions)
        if (a && a->getTag() == tag)
            return a.get();
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    Entry* e = find(target);
    if (!e)
        return 0;
    return static_cast<size_t>(std::count_if(e->actions.begin(), e->actions.end(), [](auto& a) { return a; }));
}

void ActionManager::removeAllActions()
{
    std::vector<Node*> targets;
    for (Entry* e : m_entries)
        if (!e->removed)
            targets.push_back(e->target);
    for (Node* t : targets)
        removeAllActionsFromTarget(t);
}

void ActionManager::retire(RefPtr<Action>& slot)
{
    slot->stop();
    // An action removed while the manager steps (from a callback, maybe its
    // own) stays alive until the step is over.
    if (m_updating)
        m_graveyard.push_back(std::move(slot));
    slot.reset();
    m_dirty = true;
}

void ActionManager::update(float dt)
{
    m_updating = true;
    // Entries and actions added during the loop start stepping next frame.
    size_t count = m_entries.size();
    for (size_t i = 0; i < count; ++i) {
        Entry* e = m_entries[i];
        if (e->removed || !e->target->isActive())
            continue;
        size_t n = e->actions.size();
        for (size_t j = 0; j < n && !e->removed; ++j) {
            Action* a = e->actions[j].get();
            if (!a)
                continue;
            a->step(dt);
            if (a->isDone() && !e->removed && e->actions[j].get() == a)
                retire(e->actions[j]);
        }
    }
    m_updating = false;
    m_graveyard.clear();
    if (m_dirty)
        compact();
}

void ActionManager::dropEntry(Entry* e)
{
    // Outside a step one entry goes at once, keeping the others' order.
    auto it = std::find(m_entries.begin(), m_entries.end(), e);
    if (it != m_entries.end())
        m_entries.erase(it);
    Node* t = e->target;
    delete e;
    t->release();
}

void ActionManager::compact()
{
    m_dirty = false;
    for (Entry* e : m_entries)
        std::erase_if(e->actions, [](auto& a) { return !a; });
    // The list of finished entries keeps its room between frames; a release
    // below that comes back here finds the member empty and uses its own.
    std::vector<Entry*> dead;
    dead.swap(m_dead);
    std::erase_if(m_entries, [&](Entry* e) {
        if (e->removed || e->actions.empty()) {
            dead.push_back(e);
            return true;
        }
        return false;
    });
    for (Entry* e : dead) {
        if (!e->removed)
            m_byTarget.erase(e->target);
        Node* t = e->target;
        delete e;
        // Last: releasing may destroy the node, which calls back into us.
        t->release();
    }
    dead.clear();
    if (dead.capacity() > m_dead.capacity())
        m_dead.swap(dead);
}

} // namespace engine
