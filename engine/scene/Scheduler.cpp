/*
 * Keeps two lists of entries, timers and frame updates, that point to nodes without owning them,
 * so a node's entries must be dropped before it is destroyed. Each step walks the timers first and
 * then the updates, skipping nodes that are not active. Dropping an entry only marks it dead; the
 * erasing waits until no step is running, because callbacks may change both lists in mid-walk.
 */
#include "engine/scene/Scheduler.h"

#include "engine/base/Ref.h"
#include "engine/scene/Node.h"

#include <algorithm>

namespace engine {

void Scheduler::scheduleUpdate(Node* node)
{
    // A dead entry is not revived: a node that unschedules and reschedules during a step gets a
    // new one at the end.
    for (auto& e : m_updates)
        if (e.node == node && !e.dead)
            return;
    m_updates.push_back({node});
}

void Scheduler::unscheduleUpdate(Node* node)
{
    for (auto& e : m_updates)
        if (e.node == node && !e.dead) {
            e.dead = true;
            m_needsCompact = true;
        }
    // During a step the erasing is left to update(), whose indexes would otherwise skip entries or
    // run past the end.
    if (!m_updating)
        compact();
}

void Scheduler::schedule(Node* node, std::function<void(float)> fn, const std::string& key, float interval,
                         unsigned repeat, float delay)
{
    for (auto& t : m_timers)
        if (t.node == node && t.key == key && !t.dead) {
            // Rescheduling a key changes its timing, as a new timer would.
            t.fn = std::move(fn);
            t.interval = interval;
            t.repeat = repeat;
            t.delay = delay;
            t.elapsed = 0;
            // Makes `delay` count again before the next run.
            t.started = false;
            return;
        }
    m_timers.push_back({node, key, std::move(fn), interval, repeat, delay});
}

void Scheduler::unschedule(Node* node, const std::string& key)
{
    for (auto& t : m_timers)
        if (t.node == node && t.key == key && !t.dead) {
            t.dead = true;
            m_needsCompact = true;
        }
    if (!m_updating)
        compact();
}

void Scheduler::unscheduleAll(Node* node)
{
    for (auto& t : m_timers)
        if (t.node == node) {
            t.dead = true;
            m_needsCompact = true;
        }
    for (auto& e : m_updates)
        if (e.node == node) {
            e.dead = true;
            m_needsCompact = true;
        }
    if (!m_updating)
        compact();
}

bool Scheduler::isScheduled(Node* node, const std::string& key) const
{
    return std::any_of(m_timers.begin(), m_timers.end(),
                       [&](const Timer& t) { return t.node == node && t.key == key && !t.dead; });
}

size_t Scheduler::updateCount() const
{
    return static_cast<size_t>(std::count_if(m_updates.begin(), m_updates.end(), [](auto& e) { return !e.dead; }));
}

void Scheduler::update(float dt)
{
    m_updating = true;
    // Index loops: callbacks may schedule more (those wait for the next frame).
    size_t timerCount = m_timers.size();
    for (size_t i = 0; i < timerCount; ++i) {
        if (m_timers[i].dead || !m_timers[i].node->isActive())
            continue;
        Timer& t = m_timers[i];
        t.elapsed += dt;
        // With delay 0 and interval 5, the first run comes at the next step and later ones 5
        // seconds apart.
        float due = t.started ? t.interval : t.delay;
        if (t.elapsed + 1e-6f < due)
            continue;
        float passed = t.elapsed;
        // The excess is not carried over: interval 0.1 with steps of 0.06 runs every 0.12.
        t.elapsed = 0;
        // `repeat` counts the runs after the first.
        bool last;
        if (!t.started) {
            t.started = true;
            last = t.repeat == 0;
        } else if (t.repeat == Node::kRepeatForever) {
            last = false;
        } else {
            // With repeat 2 the first run leaves it at 2, the second makes it 1 and the third 0,
            // which ends the timer.
            --t.repeat;
            last = t.repeat == 0;
        }
        if (t.repeat == Node::kRepeatForever)
            last = false;
        // Marked before the callback, so scheduling the same key from inside it adds a new timer.
        if (last)
            t.dead = true;
        // Keep the node alive through its own callback.
        RefPtr<Node> keep(t.node);
        // A copy, since the callback may replace t.fn or grow m_timers, which would leave `t`
        // dangling.
        auto fn = t.fn;
        if (last)
            m_needsCompact = true;
        fn(passed);
    }
    // Counted after the timers, so an update scheduled by a timer callback already runs in this
    // step.
    size_t updateCount = m_updates.size();
    for (size_t i = 0; i < updateCount; ++i) {
        if (m_updates[i].dead)
            continue;
        Node* node = m_updates[i].node;
        if (!node->isActive())
            continue;
        RefPtr<Node> keep(node);
        node->update(dt);
    }
    m_updating = false;
    if (m_needsCompact)
        compact();
}

void Scheduler::compact()
{
    std::erase_if(m_timers, [](const Timer& t) { return t.dead; });
    std::erase_if(m_updates, [](const UpdateEntry& e) { return e.dead; });
    m_needsCompact = false;
}

} // namespace engine
