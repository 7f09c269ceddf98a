#pragma once

#include "engine/actions/ActionPool.h"
#include "engine/base/Ref.h"

#include <algorithm>
#include <cstddef>

namespace engine {

class Node;

// Something a node does over time. The action manager steps it once per fixed
// frame with that frame's dt until it is done. Actions live in the action
// pool's recycled blocks.
class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    static void* operator new(std::size_t bytes) { return actionpool::allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { actionpool::deallocate(p, bytes); }

    virtual void startWithTarget(Node* target) { m_target = target; }
    virtual void stop() { m_target = nullptr; }
    // One frame; true when the action is done after it (as isDone() says).
    virtual bool step(float dt) = 0;
    virtual bool isDone() const = 0;
    // A fresh, unstarted copy (sequences and repeats run copies).
    virtual RefPtr<Action> clone() const = 0;

    Node* getTarget() const { return m_target; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

protected:
    Node* m_target = nullptr;
    int m_tag = kInvalidTag;
};

// An action with a known duration in seconds; update(t) sees 0..1.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return m_duration; }
    // Progress 0..1 of the whole action.
    virtual void update(float t) = 0;

protected:
    float m_duration = 0;
};

// Runs over its duration. Elapsed time is kept in whole frames' dt so that
// durations measured in frames come out exact.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool step(float dt) override;
    bool isDone() const override { return m_elapsed >= m_duration - kEpsilon && !m_firstTick; }
    float getElapsed() const { return m_elapsed; }

protected:
    explicit ActionInterval(float duration) { m_duration = duration < 0 ? 0 : duration; }
    // Tolerance in seconds so 6 steps of 1/60 s end a 0.1 s action.
    static constexpr float kEpsilon = 1e-5f;
    // One frame of the clock: the progress for update(), 1 at the end. The
    // step that starts an action already counts its dt, so a 0.5 s action
    // ends on its 30th step at 60 Hz.
    float advance(float dt)
    {
        if (m_firstTick) {
            m_firstTick = false;
            m_elapsed = 0;
        }
        m_elapsed += dt;
        return m_elapsed >= m_duration - kEpsilon ? 1.f : std::max(m_elapsed / m_duration, 0.f);
    }
    // step() of a class whose update() is known: the frame's work without a
    // second virtual call, which counts for actions that run by the hundred.
    template <class Self>
    bool stepWith(float dt)
    {
        static_cast<Self*>(this)->Self::update(advance(dt));
        return ActionInterval::isDone();
    }
    float m_elapsed = 0;
    bool m_firstTick = true;
};

// Happens at once, on the first step.
class ActionInstant : public FiniteTimeAction {
public:
    bool step(float) override;
    bool isDone() const override { return m_done; }
    void startWithTarget(Node* target) override
    {
        FiniteTimeAction::startWithTarget(target);
        m_done = false;
    }

protected:
    bool m_done = false;
};

} // namespace engine
