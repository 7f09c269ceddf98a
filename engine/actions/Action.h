#pragma once

#include "engine/base/Ref.h"

namespace engine {

class Node;

// Something a node does over time. The action manager steps it once per fixed
// frame with that frame's dt until it is done.
class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    virtual void startWithTarget(Node* target) { m_target = target; }
    virtual void stop() { m_target = nullptr; }
    virtual void step(float dt) = 0;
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
    void step(float dt) override;
    bool isDone() const override { return m_elapsed >= m_duration - kEpsilon && !m_firstTick; }
    float getElapsed() const { return m_elapsed; }

protected:
    explicit ActionInterval(float duration) { m_duration = duration < 0 ? 0 : duration; }
    // Tolerance in seconds so 6 steps of 1/60 s end a 0.1 s action.
    static constexpr float kEpsilon = 1e-5f;
    float m_elapsed = 0;
    bool m_firstTick = true;
};

// Happens at once, on the first step.
class ActionInstant : public FiniteTimeAction {
public:
    void step(float) override;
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
