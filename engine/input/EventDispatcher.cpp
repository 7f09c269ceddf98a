#include "engine/input/EventDispatcher.h"

#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <unordered_map>

namespace engine {

EventDispatcher::~EventDispatcher() = default;

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node)
{
    assert(listener && node && "a scene-graph listener needs a listener and its node");
    if (!listener || !node)
        return;
    listener->m_owner = node;
    listener->m_fixedPriority = 0;
    listener->m_removed = false;
    m_listeners.emplace_back(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority, Node* owner)
{
    assert(listener && priority != 0 && "fixed priority 0 is the scene graph's; use another value");
    if (!listener)
        return;
    listener->m_owner = owner;
    listener->m_fixedPriority = priority == 0 ? 1 : priority;
    listener->m_removed = false;
    m_listeners.emplace_back(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener)
{
    for (auto& l : m_listeners)
        if (l.get() == listener)
            l->m_removed = true;
    compact();
}

void EventDispatcher::removeEventListenersForTarget(Node* node)
{
    bool any = false;
    for (auto& l : m_listeners)
        if (l->m_owner == node) {
            l->m_removed = true;
            any = true;
        }
    if (any)
        compact();
}

void EventDispatcher::removeAllEventListeners()
{
    for (auto& l : m_listeners)
        l->m_removed = true;
    compact();
}

size_t EventDispatcher::listenerCount() const
{
    return static_cast<size_t>(
        std::count_if(m_listeners.begin(), m_listeners.end(), [](auto& l) { return !l->m_removed; }));
}

void EventDispatcher::compact()
{
    if (m_dispatching > 0)
        return;
    std::erase_if(m_listeners, [](auto& l) { return l->m_removed; });
}

bool EventDispatcher::isLive(const EventListener* l) const
{
    if (l->m_removed || !l->m_enabled)
        return false;
    Node* owner = l->m_owner;
    if (!owner)
        return true;
    // Live only in the running scene, visible all the way up, and not paused.
    if (!owner->isActive() || !owner->isVisibleInTree())
        return false;
    Scene* running = Director::getInstance().getRunningScene();
    return running && owner->getScene() == running;
}

namespace {
// Drawing order of every node under `node`: later means more in front.
void collectDrawOrder(Node* node, std::unordered_map<const Node*, size_t>& order, size_t& counter)
{
    const auto& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        collectDrawOrder(children[i], order, counter);
    order[node] = counter++;
    for (; i < children.size(); ++i)
        collectDrawOrder(children[i], order, counter);
}
} // namespace

std::vector<EventListener*> EventDispatcher::orderedListeners(EventListener::Type type)
{
    std::vector<EventListener*> fixedLow, graph, fixedHigh;
    for (auto& l : m_listeners) {
        if (l->getType() != type || !isLive(l.get()))
            continue;
        if (l->m_fixedPriority < 0)
            fixedLow.push_back(l.get());
        else if (l->m_fixedPriority > 0)
            fixedHigh.push_back(l.get());
        else
            graph.push_back(l.get());
    }
    auto byPriority = [](EventListener* a, EventListener* b) { return a->m_fixedPriority < b->m_fixedPriority; };
    std::stable_sort(fixedLow.begin(), fixedLow.end(), byPriority);
    std::stable_sort(fixedHigh.begin(), fixedHigh.end(), byPriority);
    if (graph.size() > 1) {
        std::unordered_map<const Node*, size_t> order;
        size_t counter = 0;
        if (Scene* s = Director::getInstance().getRunningScene())
            collectDrawOrder(s, order, counter);
        // Front to back; listeners of one node keep the order they were added.
        std::stable_sort(graph.begin(), graph.end(),
                         [&](EventListener* a, EventListener* b) { return order[a->m_owner] > order[b->m_owner]; });
    }
    std::vector<EventListener*> out;
    out.reserve(fixedLow.size() + graph.size() + fixedHigh.size());
    out.insert(out.end(), fixedLow.begin(), fixedLow.end());
    out.insert(out.end(), graph.begin(), graph.end());
    out.insert(out.end(), fixedHigh.begin(), fixedHigh.end());
    return out;
}

namespace {
Vec2 toDesign(Vec2 viewPoint) { return Director::getInstance().convertToGL(viewPoint); }
Vec2 toView(Vec2 designPoint) { return Director::getInstance().convertToUI(designPoint); }
} // namespace

void EventDispatcher::touchBegan(int id, Vec2 p) { dispatchTouch(Phase::Began, id, p, toDesign(p)); }
void EventDispatcher::touchMoved(int id, Vec2 p) { dispatchTouch(Phase::Moved, id, p, toDesign(p)); }
void EventDispatcher::touchEnded(int id, Vec2 p) { dispatchTouch(Phase::Ended, id, p, toDesign(p)); }
void EventDispatcher::touchCancelled(int id, Vec2 p) { dispatchTouch(Phase::Cancelled, id, p, toDesign(p)); }

void EventDispatcher::inject(InputKind kind, int id, Vec2 designPoint, KeyCode key)
{
    // The design point is kept as given; only the view point is worked out.
    switch (kind) {
    case InputKind::TouchBegan: dispatchTouch(Phase::Began, id, toView(designPoint), designPoint); break;
    case InputKind::TouchMoved: dispatchTouch(Phase::Moved, id, toView(designPoint), designPoint); break;
    case InputKind::TouchEnded: dispatchTouch(Phase::Ended, id, toView(designPoint), designPoint); break;
    case InputKind::TouchCancelled: dispatchTouch(Phase::Cancelled, id, toView(designPoint), designPoint); break;
    case InputKind::KeyPressed: dispatchKey(true, key); break;
    case InputKind::KeyReleased: dispatchKey(false, key); break;
    }
}

void EventDispatcher::injectTap(Vec2 designPoint, int id)
{
    inject(InputKind::TouchBegan, id, designPoint);
    inject(InputKind::TouchEnded, id, designPoint);
}

void EventDispatcher::injectKey(KeyCode key)
{
    inject(InputKind::KeyPressed, 0, {}, key);
    inject(InputKind::KeyReleased, 0, {}, key);
}

void EventDispatcher::cancelAllTouches()
{
    std::vector<RefPtr<Touch>> live;
    for (auto& [id, t] : m_touches)
        live.push_back(t);
    for (auto& t : live)
        dispatchTouch(Phase::Cancelled, t->getId(), t->getLocationInView(), t->getLocation());
}

void EventDispatcher::dispatchTouch(Phase phase, int id, Vec2 viewPoint, Vec2 gl)
{
    Director& director = Director::getInstance();
    if (m_observer) {
        static constexpr InputKind kinds[] = {InputKind::TouchBegan, InputKind::TouchMoved, InputKind::TouchEnded,
                                              InputKind::TouchCancelled};
        m_observer(kinds[static_cast<int>(phase)], id, gl, 0);
    }
    RefPtr<Touch> touch;
    if (phase == Phase::Began) {
        touch = makeRef<Touch>(id, viewPoint, gl);
        m_touches[id] = touch;
    } else {
        auto it = m_touches.find(id);
        if (it == m_touches.end())
            return; // a touch that began while input was blocked
        touch = it->second;
        touch->moveTo(viewPoint, gl);
        if (phase == Phase::Ended || phase == Phase::Cancelled)
            m_touches.erase(it);
    }
    // Transitions block input; a touch begun before keeps its bookkeeping.
    if (!m_enabled || director.isInTransition())
        return;

    ++m_dispatching;
    bool swallowed = false;
    std::vector<RefPtr<EventListener>> keep;
    for (EventListener* l : orderedListeners(EventListener::Type::TouchOneByOne)) {
        keep.emplace_back(l);
        auto* one = static_cast<EventListenerTouchOneByOne*>(l);
        if (!isLive(one))
            continue;
        auto claimed = std::find(one->m_claimed.begin(), one->m_claimed.end(), id);
        if (phase == Phase::Began) {
            if (one->onTouchBegan && one->onTouchBegan(touch.get())) {
                one->m_claimed.push_back(id);
                if (one->m_swallow) {
                    swallowed = true;
                    break;
                }
            }
            continue;
        }
        if (claimed == one->m_claimed.end())
            continue;
        if (phase != Phase::Moved)
            one->m_claimed.erase(claimed);
        if (phase == Phase::Moved && one->onTouchMoved)
            one->onTouchMoved(touch.get());
        else if (phase == Phase::Ended && one->onTouchEnded)
            one->onTouchEnded(touch.get());
        else if (phase == Phase::Cancelled && one->onTouchCancelled)
            one->onTouchCancelled(touch.get());
        if (one->m_swallow) {
            swallowed = true;
            break;
        }
    }
    if (!swallowed) {
        TouchList list{touch.get()};
        for (EventListener* l : orderedListeners(EventListener::Type::TouchAllAtOnce)) {
            keep.emplace_back(l);
            auto* all = static_cast<EventListenerTouchAllAtOnce*>(l);
            if (!isLive(all))
                continue;
            const auto& fn = phase == Phase::Began   ? all->onTouchesBegan
                             : phase == Phase::Moved ? all->onTouchesMoved
                             : phase == Phase::Ended ? all->onTouchesEnded
                                                     : all->onTouchesCancelled;
            if (fn)
                fn(list);
        }
    }
    --m_dispatching;
    compact();
}

void EventDispatcher::keyPressed(KeyCode key) { dispatchKey(true, key); }
void EventDispatcher::keyReleased(KeyCode key) { dispatchKey(false, key); }

void EventDispatcher::dispatchKey(bool pressed, KeyCode key)
{
    if (m_observer)
        m_observer(pressed ? InputKind::KeyPressed : InputKind::KeyReleased, 0, {}, key);
    if (!m_enabled || Director::getInstance().isInTransition())
        return;
    ++m_dispatching;
    std::vector<RefPtr<EventListener>> keep;
    for (EventListener* l : orderedListeners(EventListener::Type::Keyboard)) {
        keep.emplace_back(l);
        auto* k = static_cast<EventListenerKeyboard*>(l);
        if (!isLive(k))
            continue;
        if (k->onKeyTake && k->onKeyTake(key, pressed))
            break;
        const auto& fn = pressed ? k->onKeyPressed : k->onKeyReleased;
        if (fn)
            fn(key);
    }
    --m_dispatching;
    compact();
}

} // namespace engine
