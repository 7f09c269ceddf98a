#pragma once

#include "engine/actions/Action.h"
#include "engine/base/Types.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace engine {

// Moves by a displacement. Moves stack: each applies only the change of its
// own progress, so moves that overlap add up, and a node always ends the sum
// of their displacements away from where it began.
class MoveBy : public ActionInterval {
public:
    static RefPtr<MoveBy> create(float duration, const Vec2& delta);
    void startWithTarget(Node* target) override;
    bool step(float dt) override { return stepWith<MoveBy>(dt); }
    void update(float t) final;
    RefPtr<Action> clone() const override { return create(m_duration, m_delta); }

protected:
    MoveBy(float duration, const Vec2& delta) : ActionInterval(duration), m_delta(delta) {}
    Vec2 m_delta;
    Vec2 m_applied;
};

// Moves to a point: the displacement is fixed when it starts, then it stacks
// like MoveBy.
class MoveTo : public MoveBy {
public:
    static RefPtr<MoveTo> create(float duration, const Vec2& position);
    void startWithTarget(Node* target) override;
    RefPtr<Action> clone() const override { return create(m_duration, m_end); }

private:
    MoveTo(float duration, const Vec2& end) : MoveBy(duration, Vec2::ZERO), m_end(end) {}
    Vec2 m_end;
};

class ScaleTo : public ActionInterval {
public:
    static RefPtr<ScaleTo> create(float duration, float scale);
    static RefPtr<ScaleTo> create(float duration, float sx, float sy);
    void startWithTarget(Node* target) override;
    bool step(float dt) override { return stepWith<ScaleTo>(dt); }
    void update(float t) final;
    RefPtr<Action> clone() const override { return create(m_duration, m_endX, m_endY); }

private:
    ScaleTo(float d, float sx, float sy) : ActionInterval(d), m_endX(sx), m_endY(sy) {}
    float m_startX = 1, m_startY = 1, m_endX, m_endY;
};

class RotateBy : public ActionInterval {
public:
    static RefPtr<RotateBy> create(float duration, float degrees);
    void startWithTarget(Node* target) override;
    bool step(float dt) override { return stepWith<RotateBy>(dt); }
    void update(float t) final;
    RefPtr<Action> clone() const override { return create(m_duration, m_delta); }

private:
    RotateBy(float d, float deg) : ActionInterval(d), m_delta(deg) {}
    float m_start = 0, m_delta;
};

// Fades the node's opacity to a value 0..255.
class FadeTo : public ActionInterval {
public:
    static RefPtr<FadeTo> create(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    bool step(float dt) override { return stepWith<FadeTo>(dt); }
    void update(float t) final;
    RefPtr<Action> clone() const override { return create(m_duration, m_to); }

protected:
    FadeTo(float d, uint8_t to) : ActionInterval(d), m_to(to) {}
    uint8_t m_from = 255, m_to;
};

class FadeIn : public FadeTo {
public:
    static RefPtr<FadeIn> create(float duration);
    RefPtr<Action> clone() const override { return create(m_duration); }

private:
    explicit FadeIn(float d) : FadeTo(d, 255) {}
};

class FadeOut : public FadeTo {
public:
    static RefPtr<FadeOut> create(float duration);
    RefPtr<Action> clone() const override { return create(m_duration); }

private:
    explicit FadeOut(float d) : FadeTo(d, 0) {}
};

class DelayTime : public ActionInterval {
public:
    static RefPtr<DelayTime> create(float duration);
    void update(float) override {}
    RefPtr<Action> clone() const override { return create(m_duration); }

private:
    explicit DelayTime(float d) : ActionInterval(d) {}
};

class Show : public ActionInstant {
public:
    static RefPtr<Show> create();
    void update(float) override;
    RefPtr<Action> clone() const override { return create(); }
};

class Hide : public ActionInstant {
public:
    static RefPtr<Hide> create();
    void update(float) override;
    RefPtr<Action> clone() const override { return create(); }
};

// Calls a function once. The target stays alive for the call.
class CallFunc : public ActionInstant {
public:
    static RefPtr<CallFunc> create(std::function<void()> fn);
    void update(float) override;
    RefPtr<Action> clone() const override { return create(m_fn); }

private:
    explicit CallFunc(std::function<void()> fn) : m_fn(std::move(fn)) {}
    std::function<void()> m_fn;
};

// Runs actions one after another. Time left over when one ends goes on to the
// next, so a sequence of durations totalling N frames ends on frame N.
class Sequence : public ActionInterval {
public:
    static RefPtr<Sequence> create(std::initializer_list<RefPtr<FiniteTimeAction>> actions);
    static RefPtr<Sequence> create(const std::vector<RefPtr<FiniteTimeAction>>& actions);
    ~Sequence() override;
    void startWithTarget(Node* target) override;
    bool step(float dt) override;
    void stop() override;
    bool isDone() const override { return m_index >= m_count; }
    void update(float) override {}
    RefPtr<Action> clone() const override;

private:
    struct Part {
        RefPtr<FiniteTimeAction> action;
        ActionInterval* interval; // the action as an interval, or nullptr for an instant
    };
    Sequence(const RefPtr<FiniteTimeAction>* actions, size_t count);
    void startCurrent();
    // In a block of the action pool, like the sequence itself.
    Part* m_parts = nullptr;
    size_t m_count = 0;
    size_t m_index = 0;
    RefPtr<FiniteTimeAction> m_current;
};

// Repeats a finite action without end.
class RepeatForever : public Action {
public:
    static RefPtr<RepeatForever> create(const RefPtr<FiniteTimeAction>& action);
    void startWithTarget(Node* target) override;
    bool step(float dt) override;
    void stop() override;
    bool isDone() const override { return false; }
    RefPtr<Action> clone() const override { return create(m_inner); }

private:
    explicit RepeatForever(RefPtr<FiniteTimeAction> a) : m_inner(std::move(a)) {}
    RefPtr<FiniteTimeAction> m_inner;
    RefPtr<FiniteTimeAction> m_current;
};

} // namespace engine
