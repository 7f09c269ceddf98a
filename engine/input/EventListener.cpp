#include "engine/input/EventListener.h"

namespace engine {

RefPtr<EventListenerTouchAllAtOnce> EventListenerTouchAllAtOnce::create()
{
    return RefPtr<EventListenerTouchAllAtOnce>::adopt(new EventListenerTouchAllAtOnce());
}

RefPtr<EventListenerTouchOneByOne> EventListenerTouchOneByOne::create()
{
    return RefPtr<EventListenerTouchOneByOne>::adopt(new EventListenerTouchOneByOne());
}

RefPtr<EventListenerKeyboard> EventListenerKeyboard::create()
{
    return RefPtr<EventListenerKeyboard>::adopt(new EventListenerKeyboard());
}

} // namespace engine
