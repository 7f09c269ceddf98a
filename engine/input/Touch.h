#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace engine {

// One finger (or the mouse). Locations are in design coordinates, y up;
// "in view" means window pixels, y down.
class Touch : public Ref {
public:
    Touch(int id, Vec2 viewPoint, Vec2 glPoint)
        : m_id(id), m_view(viewPoint), m_start(glPoint), m_point(glPoint), m_prev(glPoint)
    {
    }
    int getId() const { return m_id; }
    Vec2 getLocation() const { return m_point; }
    Vec2 getPreviousLocation() const { return m_prev; }
    Vec2 getLocationInView() const { return m_view; }
    void moveTo(Vec2 viewPoint, Vec2 glPoint)
    {
        m_prev = m_point;
        m_point = glPoint;
        m_view = viewPoint;
    }

private:
    friend class EventDispatcher;
    // A touch object used again for a new touch.
    void begin(int id, Vec2 viewPoint, Vec2 glPoint)
    {
        m_id = id;
        m_view = viewPoint;
        m_start = m_point = m_prev = glPoint;
    }
    int m_id;
    Vec2 m_view, m_start, m_point, m_prev;
};

} // namespace engine
