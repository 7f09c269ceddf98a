/*
 * Gives each node with actions one entry holding its action list, and steps those lists frame by
 * frame. The node points at its entry, so adding, finding and removing start from the node. A
 * removal empties a slot instead of shifting the list, because update() walks entries and slots by
 * index; compact() closes the gaps once the step is over. Finished entries are unlinked from their
 * node and kept for reuse.
 */
#include "engine/actions/ActionManager.h"

#include "engine/scene/Node.h"

#include <algorithm>
#include <new>

namespace engine {

namespace {
// Nodes running actions at once, far more than a run's busiest moment: the
// lists never grow while the street is busy.
constexpr size_t kTargets = 256;
} // namespace

// --- ActionList ---------------------------------------------------------------------

ActionList::~ActionList() { clear(); }

void ActionList::push(Action* action)
{
    if (m_size == m_capacity) {
        // Doubles the room: the fifth action moves the list from its 4 local slots to a pool block
        // of 8, the ninth to one of 16.
        const size_t capacity = 2 * m_capacity;
        auto* data = static_cast<RefPtr<Action>*>(actionpool::allocate(capacity * sizeof(RefPtr<Action>)));
        for (size_t i = 0; i < m_size; ++i)
            new (&data[i]) RefPtr<Action>(std::move(m_data[i]));
        // Local slots are members and stay constructed; only a pooled block has its pointers
        // destroyed by hand, and it goes back with the byte count it was taken with.
        if (m_data != m_local) {
            for (size_t i = 0; i < m_size; ++i)
                m_data[i].~RefPtr<Action>();
            actionpool::deallocate(m_data, m_capacity * sizeof(RefPtr<Action>));
        }
        m_data = data;
        m_capacity = capacity;
    }
    // Local slots always hold a (maybe empty) pointer; pooled ones only up to m_size.
    if (m_data == m_local)
        m_data[m_size++] = action;
    else
        new (&m_data[m_size++]) RefPtr<Action>(action);
}

void ActionList::compact()
{
    // With slots A, empty, C, empty, C moves to slot 1, kept ends at 2 and the slots from there on
    // are reset.
    size_t kept = 0;
    for (size_t i = 0; i < m_size; ++i)
        if (m_data[i]) {
            if (i != kept)
                m_data[kept] = std::move(m_data[i]);
            ++kept;
        }
    for (size_t i = kept; i < m_size; ++i)
        m_data[i].reset();
    // push() constructs into pooled slots but assigns to local ones, so only pooled leftovers may
    // be destroyed here.
    if (m_data != m_local)
        for (size_t i = kept; i < m_size; ++i)
            m_data[i].~RefPtr<Action>();
    m_size = kept;
}

void ActionList::clear()
{
    for (size_t i = 0; i < m_size; ++i)
        m_data[i].reset();
    if (m_data != m_local) {
        for (size_t i = 0; i < m_size; ++i)
            m_data[i].~RefPtr<Action>();
        actionpool::deallocate(m_data, m_capacity * sizeof(RefPtr<Action>));
        m_data = m_local;
        m_capacity = kLocal;
    }
    m_size = 0;
}

// --- ActionManager ------------------------------------------------------------------

ActionManager::ActionManager()
{
    m_entries.reserve(kTargets);
    m_spare.reserve(kTargets);
    m_dead.reserve(kTargets);
    m_graveyard.reserve(kTargets);
}

ActionManager::~ActionManager()
{
    // Clears the nodes' pointers to their entries and moves the entries to m_spare, where the loop
    // below frees them.
    removeAllActions();
    for (ActionEntry* e : m_spare)
        delete e;
}

ActionEntry* ActionManager::find(const Node* target) const
{
    ActionEntry* e = target ? target->m_actionEntry : nullptr;
    assert((!e || e->owner == this) && "a node runs actions in one action manager");
    return e && e->owner == this ? e : nullptr;
}

void ActionManager::addAction(Action* action, Node* target)
{
    ActionEntry* e = find(target);
    if (!e) {
        if (m_spare.empty()) {
            e = new ActionEntry;
            e->owner = this;
        } else {
            e = m_spare.back();
            m_spare.pop_back();
        }
        e->target = target;
        e->removed = false;
        target->retain();
        target->m_actionEntry = e;
        m_entries.push_back(e);
    }
    e->actions.push(action);
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action)
{
    if (!action || !action->getTarget())
        return;
    // An action running inside a sequence has a target but no slot in the list, so passing it here
    // removes nothing.
    ActionEntry* e = find(action->getTarget());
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
    ActionEntry* e = find(target);
    if (!e)
        return;
    for (auto& a : e->actions)
        if (a)
            retire(a);
    e->removed = true;
    // Unlinked at once, even during a step: an action that a callback now adds to this node gets a
    // new entry instead of joining the removed one.
    forget(e);
    if (!m_updating)
        dropEntry(e);
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    ActionEntry* e = find(target);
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
    ActionEntry* e = find(target);
    if (!e)
        return nullptr;
    for (auto& a : e->actions)
        if (a && a->getTag() == tag)
            return a.get();
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    ActionEntry* e = find(target);
    if (!e)
        return 0;
    // Slots emptied during a step still count in size(), so only the filled ones are counted.
    return static_cast<size_t>(std::count_if(e->actions.begin(), e->actions.end(), [](auto& a) { return a; }));
}

void ActionManager::removeAllActions()
{
    // The targets are copied first, since outside a step each removal erases an entry from
    // m_entries.
    std::vector<Node*> targets;
    for (ActionEntry* e : m_entries)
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
    const size_t count = m_entries.size();
    for (size_t i = 0; i < count; ++i) {
        ActionEntry* e = m_entries[i];
        if (e->removed || !e->target->isActive())
            continue;
        const size_t n = e->actions.size();
        for (size_t j = 0; j < n && !e->removed; ++j) {
            Action* a = e->actions[j].get();
            if (!a)
                continue;
            // The step may have removed this action or added others and so moved the slots to a
            // new block. The slot is therefore read again by index, and retired only if it still
            // holds the same action.
            if (a->step(dt) && !e->removed && e->actions[j].get() == a)
                retire(e->actions[j]);
        }
    }
    // Lowered before the graveyard is emptied, so that a removal set off by a destroyed action
    // does not push into the vector being cleared.
    m_updating = false;
    m_graveyard.clear();
    if (m_dirty)
        compact();
}

void ActionManager::forget(ActionEntry* e)
{
    // The node may already point at a newer entry, made after this one was removed during the
    // step; that link must survive the second forget() from compact().
    if (e->target->m_actionEntry == e)
        e->target->m_actionEntry = nullptr;
}

void ActionManager::recycle(ActionEntry* e)
{
    Node* t = e->target;
    e->actions.clear();
    e->target = nullptr;
    m_spare.push_back(e);
    // Last: releasing may destroy the node, which calls back into us.
    t->release();
}

void ActionManager::dropEntry(ActionEntry* e)
{
    // Outside a step one entry goes at once, keeping the others' order.
    auto it = std::find(m_entries.begin(), m_entries.end(), e);
    if (it != m_entries.end())
        m_entries.erase(it);
    recycle(e);
}

void ActionManager::compact()
{
    m_dirty = false;
    for (ActionEntry* e : m_entries)
        e->actions.compact();
    // The list of finished entries keeps its room between frames; a release
    // below that comes back here finds the member empty and uses its own.
    std::vector<ActionEntry*> dead;
    dead.swap(m_dead);
    // Entries leave m_entries before any node is released, as a release can call back and change
    // that vector.
    std::erase_if(m_entries, [&](ActionEntry* e) {
        if (e->removed || e->actions.empty()) {
            dead.push_back(e);
            return true;
        }
        return false;
    });
    for (ActionEntry* e : dead) {
        forget(e);
        recycle(e);
    }
    dead.clear();
    // A nested call may have left its own vector in m_dead; the one with more room is kept.
    if (dead.capacity() > m_dead.capacity())
        m_dead.swap(dead);
}

} // namespace engine
