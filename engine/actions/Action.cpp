#include "engine/actions/Action.h"

#include <algorithm>

namespace engine {

void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    m_elapsed = 0;
    m_firstTick = true;
}

void ActionInterval::step(float dt)
{
    if (m_firstTick) {
        // The step that starts an action already counts its dt, so a 0.5 s
        // action ends on its 30th step at 60 Hz.
        m_firstTick = false;
        m_elapsed = 0;
    }
    m_elapsed += dt;
    update(m_elapsed >= m_duration - kEpsilon ? 1.f : std::max(m_elapsed / m_duration, 0.f));
}

void ActionInstant::step(float)
{
    if (m_done)
        return;
    m_done = true;
    update(1.f);
}

} // namespace engine
