/*
 * Implements the actions that move, scale, turn and fade a node, the instant ones, and the
 * sequence and endless repeat that run other actions. startWithTarget() must come before step():
 * it sets the target and resets or reads the values that update() works from. Sequence and
 * RepeatForever override step(), pass their target on to the inner action and drive it themselves.
 * After each inner step they check whether a callback has stopped or restarted them, and leave
 * their state alone if so.
 */
#include "engine/actions/Actions.h"

#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace engine {

// --- MoveBy / MoveTo ----------------------------------------------------------

RefPtr<MoveBy> MoveBy::create(float duration, const Vec2& delta)
{
    return RefPtr<MoveBy>::adopt(new MoveBy(duration, delta));
}

void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_applied = Vec2::ZERO;
}

void MoveBy::update(float t)
{
    if (!m_target)
        return;
    // Apply only this move's own change since the last step; the last step
    // lands exactly on the whole displacement.
    Vec2 want = t >= 1.f ? m_delta : m_delta * t;
    // Adding only the difference lets several moves on one node add up. With a delta of 60,
    // progress 0.25 wants 15 and 0.5 wants 30, so the second step adds 15.
    Vec2 change = want - m_applied;
    m_applied = want;
    m_target->setPosition(m_target->getPosition() + change);
}

RefPtr<MoveTo> MoveTo::create(float duration, const Vec2& position)
{
    return RefPtr<MoveTo>::adopt(new MoveTo(duration, position));
}

void MoveTo::startWithTarget(Node* target)
{
    MoveBy::startWithTarget(target);
    // Measured at the start, not at creation, so a move later in a sequence sets out from where
    // the earlier parts left the node. From 40 to 100 the delta is 60.
    m_delta = target ? m_end - target->getPosition() : Vec2::ZERO;
}

// --- ScaleTo ------------------------------------------------------------------------

RefPtr<ScaleTo> ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }

RefPtr<ScaleTo> ScaleTo::create(float duration, float sx, float sy)
{
    return RefPtr<ScaleTo>::adopt(new ScaleTo(duration, sx, sy));
}

void ScaleTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The end scale is absolute: from 1 to 2, progress 0.25 gives 1.25 whatever was set on the
    // node in between.
    m_startX = target->getScaleX();
    m_startY = target->getScaleY();
}

void ScaleTo::update(float t)
{
    if (m_target)
        m_target->setScale(m_startX + (m_endX - m_startX) * t, m_startY + (m_endY - m_startY) * t);
}

// --- RotateBy ------------------------------------------------------------------------

RefPtr<RotateBy> RotateBy::create(float duration, float degrees)
{
    return RefPtr<RotateBy>::adopt(new RotateBy(duration, degrees));
}

void RotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_start = target->getRotation();
}

void RotateBy::update(float t)
{
    // Computed from the start angle each time, so unlike a move it overwrites rotation changes
    // made by others during the run.
    if (m_target)
        m_target->setRotation(m_start + m_delta * t);
}

// --- fades ------------------------------------------------------------------------------

RefPtr<FadeTo> FadeTo::create(float duration, uint8_t opacity)
{
    return RefPtr<FadeTo>::adopt(new FadeTo(duration, opacity));
}

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_from = target->getOpacity();
}

void FadeTo::update(float t)
{
    // Adding 0.5 makes the cast round to nearest: halfway from 255 to 0 gives 128, and the end
    // gives exactly 0.
    if (m_target)
        m_target->setOpacity(static_cast<uint8_t>(m_from + (static_cast<float>(m_to) - m_from) * t + 0.5f));
}

RefPtr<FadeIn> FadeIn::create(float duration) { return RefPtr<FadeIn>::adopt(new FadeIn(duration)); }
RefPtr<FadeOut> FadeOut::create(float duration) { return RefPtr<FadeOut>::adopt(new FadeOut(duration)); }

RefPtr<DelayTime> DelayTime::create(float duration) { return RefPtr<DelayTime>::adopt(new DelayTime(duration)); }

// --- instants -----------------------------------------------------------------------------

RefPtr<Show> Show::create() { return RefPtr<Show>::adopt(new Show()); }
void Show::update(float)
{
    if (m_target)
        m_target->setVisible(true);
}

RefPtr<Hide> Hide::create() { return RefPtr<Hide>::adopt(new Hide()); }
void Hide::update(float)
{
    if (m_target)
        m_target->setVisible(false);
}

RefPtr<CallFunc> CallFunc::create(std::function<void()> fn)
{
    return RefPtr<CallFunc>::adopt(new CallFunc(std::move(fn)));
}

void CallFunc::update(float)
{
    if (!m_fn)
        return;
    // Holds the node until the function returns, even if the call drops the last other reference
    // to it.
    RefPtr<Node> keep(m_target);
    // Copy: the call may stop this very action and free the function.
    auto fn = m_fn;
    fn();
}

// --- Sequence -------------------------------------------------------------------------------

RefPtr<Sequence> Sequence::create(std::initializer_list<RefPtr<FiniteTimeAction>> actions)
{
    return RefPtr<Sequence>::adopt(new Sequence(actions.begin(), actions.size()));
}

RefPtr<Sequence> Sequence::create(const std::vector<RefPtr<FiniteTimeAction>>& actions)
{
    return RefPtr<Sequence>::adopt(new Sequence(actions.data(), actions.size()));
}

Sequence::Sequence(const RefPtr<FiniteTimeAction>* actions, size_t count) : ActionInterval(0)
{
    // Null actions are skipped, so they are counted out first and the block fits the real parts
    // exactly; the destructor relies on this when it gives back m_count parts.
    size_t n = 0;
    for (size_t i = 0; i < count; ++i)
        n += actions[i] ? 1 : 0;
    if (n == 0)
        return;
    m_parts = static_cast<Part*>(actionpool::allocate(n * sizeof(Part)));
    for (size_t i = 0; i < count; ++i)
        if (const RefPtr<FiniteTimeAction>& a = actions[i]) {
            m_duration += a->getDuration();
            // The cast is made once here and kept; it is null for an instant, which has no elapsed
            // time for step() to read.
            new (&m_parts[m_count++]) Part{a, dynamic_cast<ActionInterval*>(a.get())};
        }
}

Sequence::~Sequence()
{
    for (size_t i = 0; i < m_count; ++i)
        m_parts[i].~Part();
    actionpool::deallocate(m_parts, m_count * sizeof(Part));
}

RefPtr<Action> Sequence::clone() const
{
    // Starts from an empty sequence and fills it with clones, so the copy shares no running state
    // with this one.
    RefPtr<Sequence> copy = RefPtr<Sequence>::adopt(new Sequence(nullptr, 0));
    if (m_count == 0)
        return copy;
    copy->m_parts = static_cast<Part*>(actionpool::allocate(m_count * sizeof(Part)));
    for (size_t i = 0; i < m_count; ++i) {
        RefPtr<Action> c = m_parts[i].action->clone();
        auto* action = static_cast<FiniteTimeAction*>(c.get());
        new (&copy->m_parts[copy->m_count++]) Part{action, dynamic_cast<ActionInterval*>(action)};
        copy->m_duration += action->getDuration();
    }
    return copy;
}

void Sequence::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_index = 0;
    m_current = nullptr;
    // Only the first part starts now. Each later one starts when its predecessor ends, and so
    // reads the node's values at that moment.
    startCurrent();
}

void Sequence::startCurrent()
{
    if (m_index < m_count) {
        m_current = m_parts[m_index].action;
        m_current->startWithTarget(m_target);
    } else {
        m_current = nullptr;
    }
}

bool Sequence::step(float dt)
{
    // Instants after an action run in the frame that action ends; time an
    // interval overran carries into the next one.
    m_elapsed += dt;
    m_firstTick = false;
    Node* target = m_target;
    float left = dt;
    bool first = true;
    while (m_current) {
        RefPtr<FiniteTimeAction> cur = m_current;
        ActionInterval* interval = m_parts[m_index].interval;
        // With no time left, an interval that has a length waits for the next frame, while a
        // zero-length one still runs in this one. The first part is stepped even when dt is 0.
        if (interval && !first && interval->getDuration() > 0 && left <= kEpsilon)
            return false;
        const bool done = cur->step(left);
        first = false;
        // A stop clears m_target and m_current, so going on would advance a sequence that is no
        // longer running.
        if (m_target != target || m_current != cur)
            return isDone(); // stopped or restarted from inside a callback
        if (!done)
            return false;
        // A 0.1 s part that has reached 0.12 s passes 0.02 s on. The clamp is needed because
        // kEpsilon can end a part just short of its duration. Instants use no time and leave the
        // rest untouched.
        if (interval)
            left = std::max(0.f, interval->getElapsed() - interval->getDuration());
        ++m_index;
        startCurrent();
    }
    return isDone();
}

void Sequence::stop()
{
    if (m_current)
        m_current->stop();
    m_current = nullptr;
    // Past the last part, so the sequence stands at its end and only a new start sets it back to
    // the first.
    m_index = m_count;
    ActionInterval::stop();
}

// --- RepeatForever -------------------------------------------------------------------------------

RefPtr<RepeatForever> RepeatForever::create(const RefPtr<FiniteTimeAction>& action)
{
    return RefPtr<RepeatForever>::adopt(new RepeatForever(action));
}

void RepeatForever::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    // Runs a clone, so the action given to create() stays unstarted and each start of the repeat
    // gets a fresh body.
    RefPtr<Action> c = m_inner->clone();
    m_current = static_cast<FiniteTimeAction*>(c.get());
    m_current->startWithTarget(target);
}

// Returns false on every path, so the manager never retires a repeat by itself; it runs until it
// is removed. Time overrun by a round is dropped: a 0.1 s body stepped by 0.04 s takes three steps
// each round.
bool RepeatForever::step(float dt)
{
    if (!m_current)
        return false;
    Node* target = m_target;
    RefPtr<FiniteTimeAction> cur = m_current;
    const bool done = cur->step(dt);
    // If a callback stopped or restarted the repeat, cur is no longer its body and must not be
    // started again.
    if (m_target != target || m_current != cur)
        return false;
    if (done) {
        // The next round restarts the same copy (a start resets every action's
        // state), so a spinning wheel allocates nothing per round; a
        // zero-length body waits for the next frame.
        cur->startWithTarget(m_target);
    }
    return false;
}

void RepeatForever::stop()
{
    // The body is stopped first, then let go; a step() still under way notices the change and
    // returns.
    if (m_current)
        m_current->stop();
    m_current = nullptr;
    Action::stop();
}

} // namespace engine
