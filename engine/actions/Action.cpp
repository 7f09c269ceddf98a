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
    float t = m_duration <= 0 ? 1.f : std::clamp(m_elapsed / m_duration, 0.f, 1.f);
    if (m_elapsed >= m_duration - kEpsilon)
        t = 1.f;
    update(t);
}

void ActionInstant::step(float)
{
    if (m_done)
        return;
    m_done = true;
    update(1.f);
}

} // namespace engine
