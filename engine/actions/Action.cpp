#include "engine/actions/Action.h"

namespace engine {

void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    m_elapsed = 0;
    m_firstTick = true;
}

bool ActionInterval::step(float dt)
{
    update(advance(dt));
    return ActionInterval::isDone();
}

bool ActionInstant::step(float)
{
    if (m_done)
        return true;
    m_done = true;
    update(1.f);
    // A callback may have started this action again.
    return m_done;
}

} // namespace engine
