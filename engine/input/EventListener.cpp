#include "engine/input/EventListener.h"

namespace engine {

RefPtr<EventListenerTouchAllAtOnce> EventListenerTouchAllAtOnce::create()
{
    return RefPtr<EventListenerTouchAllAtOnce>::adopt(new EventListenerTouchAllAtOnce());
}

RefPtr<EventListenerTouchOneByOne> EventListenerTouchOneByOne::create()
{
    auto l = RefPtr<EventListenerTouchOneByOne>::adopt(new EventListenerTouchOneByOne());
    // Claiming a touch adds to a list that already has room.
    l->m_claimed.reserve(4);
    return l;
}

RefPtr<EventListenerKeyboard> EventListenerKeyboard::create()
{
    return RefPtr<EventListenerKeyboard>::adopt(new EventListenerKeyboard());
}

} // namespace engine
