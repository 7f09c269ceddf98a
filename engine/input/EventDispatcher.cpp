/*
 * Takes touches and keys from the backend or from inject, tells the observer and, unless input is
 * blocked, offers them to the live listeners. dispatchTouch first updates the touches in progress,
 * then runs the one-by-one listeners and, if none swallowed the touch, the all-at-once ones;
 * dispatchKey makes a single pass. Both walk an ordered copy of m_listeners held in a Scratch, so
 * a callback may add or remove listeners or inject more input. m_dispatching counts the nesting:
 * it picks the Scratch and puts off erasing removed listeners until the outermost dispatch ends.
 */
#include "engine/input/EventDispatcher.h"

#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

#include <algorithm>

namespace engine {

namespace {
// Touches at once and listeners of one kind, more than any screen has.
constexpr size_t kTouches = 10;
constexpr size_t kListeners = 64;
} // namespace

EventDispatcher::EventDispatcher()
{
    m_touches.reserve(kTouches);
    // dispatchTouch stops filling this list at kTouches, so it never outgrows the room reserved
    // here.
    m_usedTouches.reserve(kTouches);
    // The first touch needs no allocation either.
    m_usedTouches.push_back(makeRef<Touch>(0, Vec2::ZERO, Vec2::ZERO));
}

EventDispatcher::~EventDispatcher() = default;

// The node is kept as a plain pointer that isLive follows, so it must stay valid until the
// listener is removed, for instance by removeEventListenersForTarget. Priority 0 is what marks the
// listener as the scene graph's.
void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node)
{
    assert(listener && node && "a scene-graph listener needs a listener and its node");
    if (!listener || !node)
        return;
    listener->m_owner = node;
    listener->m_fixedPriority = 0;
    // A listener removed earlier still carries the flag, and isLive would pass it over.
    listener->m_removed = false;
    m_listeners.emplace_back(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority, Node* owner)
{
    assert(listener && priority != 0 && "fixed priority 0 is the scene graph's; use another value");
    if (!listener)
        return;
    listener->m_owner = owner;
    // With asserts compiled out, a 0 becomes 1: left at 0, the listener would be sorted by its
    // node in the scene graph, and here the node may be null.
    listener->m_fixedPriority = priority == 0 ? 1 : priority;
    listener->m_removed = false;
    m_listeners.emplace_back(listener);
}

// Flags every entry of this listener, so one added twice goes completely. During a dispatch the
// flag alone silences it, and compact erases it later.
void EventDispatcher::removeEventListener(EventListener* listener)
{
    for (auto& l : m_listeners)
        if (l.get() == listener)
            l->m_removed = true;
    compact();
}

// A null node matches the fixed-priority listeners that were added without an owner.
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

// Removed listeners can still sit in m_listeners while a dispatch runs, so they are left out of
// the count.
size_t EventDispatcher::listenerCount() const
{
    return static_cast<size_t>(
        std::count_if(m_listeners.begin(), m_listeners.end(), [](auto& l) { return !l->m_removed; }));
}

// Does nothing inside a dispatch. Each dispatch calls it after lowering m_dispatching, so a nested
// one still finds the count above 0 and the outermost one does the erasing.
void EventDispatcher::compact()
{
    if (m_dispatching > 0)
        return;
    std::erase_if(m_listeners, [](auto& l) { return l->m_removed; });
}

// Asked twice per dispatch: when the list is put together, and again just before each listener's
// turn, since an earlier callback may have removed, disabled, hidden or paused it. A listener
// without an owner depends on its own flags alone.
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
// The node of a listener with the number it gets in drawing order.
using Numbered = std::pair<const Node*, size_t>;

// Numbers the nodes under `node` in drawing order (later is more in front),
// noting the number of each listed node.
void numberDrawOrder(const Node* node, std::vector<Numbered>& owners, size_t& counter)
{
    // Relies on the children being sorted by local z-order: those below 0 are drawn before their
    // parent, the others after it. With children at -1, 0 and 2, the first gets 0, the parent 1
    // and the others 2 and 3.
    const auto& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        numberDrawOrder(children[i], owners, counter);
    const size_t mine = counter++;
    // No early exit, because a node with several listeners is listed once for each of them.
    for (Numbered& o : owners)
        if (o.first == node)
            o.second = mine;
    for (; i < children.size(); ++i)
        numberDrawOrder(children[i], owners, counter);
}

// Stable, and in place: std::stable_sort takes a buffer from the heap, and
// these lists are short.
template <class Less>
void insertionSort(std::vector<RefPtr<EventListener>>& v, std::vector<Numbered>* alongside, size_t first, size_t last,
                   Less less)
{
    // `less` takes positions, not elements, and must be strict: equal neighbours are then never
    // swapped, which keeps the sort stable.
    for (size_t i = first + 1; i < last; ++i)
        for (size_t j = i; j > first && less(j, j - 1); --j) {
            std::swap(v[j], v[j - 1]);
            // `alongside` starts at 0 where the sorted range starts at `first`. With first = 2,
            // swapping v[3] and v[2] swaps its entries 1 and 0, so each number stays with its
            // listener.
            if (alongside)
                std::swap((*alongside)[j - first], (*alongside)[j - 1 - first]);
        }
}
} // namespace

// Must be called before m_dispatching goes up: the outermost dispatch gets entry 0, and one
// started from its callback gets entry 1. The entries are held by pointer, so the outer dispatch's
// reference survives when m_scratch grows.
EventDispatcher::Scratch& EventDispatcher::scratch()
{
    const size_t depth = static_cast<size_t>(m_dispatching);
    while (m_scratch.size() <= depth) {
        auto s = std::make_unique<Scratch>();
        s->listeners.reserve(kListeners);
        s->drawOrder.reserve(kListeners);
        s->touches.reserve(kTouches);
        m_scratch.push_back(std::move(s));
    }
    Scratch& s = *m_scratch[depth];
    s.listeners.clear();
    s.touches.clear();
    return s;
}

void EventDispatcher::orderListeners(EventListener::Type type, Scratch& s)
{
    std::vector<RefPtr<EventListener>>& v = s.listeners;
    v.clear();
    for (auto& l : m_listeners)
        if (l->getType() == type && isLive(l.get()))
            v.push_back(l);
    // Fixed priorities below 0, the scene graph's (0), then those above 0.
    auto band = [&](size_t i) { return v[i]->m_fixedPriority < 0 ? 0 : v[i]->m_fixedPriority == 0 ? 1 : 2; };
    // Priorities 5, 0, -3, 0, -1 come out as -3, -1, 0, 0, 5, with the two zeros still in the
    // order they were added.
    insertionSort(v, nullptr, 0, v.size(), [&](size_t a, size_t b) {
        return band(a) != band(b) ? band(a) < band(b) : v[a]->m_fixedPriority < v[b]->m_fixedPriority;
    });
    // The scene graph's listeners now lie together in [first, last). For -3, -1, 0, 0, 5 that is 2
    // to 4.
    size_t first = 0;
    while (first < v.size() && band(first) == 0)
        ++first;
    size_t last = first;
    while (last < v.size() && band(last) == 1)
        ++last;
    // One listener or none has nothing to be ordered against, which saves walking the whole scene.
    if (last - first < 2)
        return;
    s.drawOrder.clear();
    for (size_t i = first; i < last; ++i)
        s.drawOrder.emplace_back(v[i]->m_owner, 0);
    size_t counter = 0;
    if (Scene* scene = Director::getInstance().getRunningScene())
        numberDrawOrder(scene, s.drawOrder, counter);
    // Front to back; listeners of one node keep the order they were added.
    insertionSort(v, &s.drawOrder, first, last,
                  [&](size_t a, size_t b) { return s.drawOrder[a - first].second > s.drawOrder[b - first].second; });
}

// The result points into m_touches, so it holds only until a touch is added or erased there.
RefPtr<Touch>* EventDispatcher::findTouch(int id)
{
    for (auto& t : m_touches)
        if (t->getId() == id)
            return &t;
    return nullptr;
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

// Works on a copy, because each dispatch erases its touch from m_touches. Sorting by id makes the
// order independent of how the touches began. Each touch is cancelled where it last was.
void EventDispatcher::cancelAllTouches()
{
    std::vector<RefPtr<Touch>> live(m_touches.begin(), m_touches.end());
    std::sort(live.begin(), live.end(), [](auto& a, auto& b) { return a->getId() < b->getId(); });
    for (auto& t : live)
        dispatchTouch(Phase::Cancelled, t->getId(), t->getLocationInView(), t->getLocation());
}

void EventDispatcher::dispatchTouch(Phase phase, int id, Vec2 viewPoint, Vec2 gl)
{
    Director& director = Director::getInstance();
    // Told before any check, so it also hears input that is blocked or belongs to an unknown
    // touch. `kinds` must list its values in the order of Phase, which indexes it.
    if (m_observer) {
        static constexpr InputKind kinds[] = {InputKind::TouchBegan, InputKind::TouchMoved, InputKind::TouchEnded,
                                              InputKind::TouchCancelled};
        m_observer(kinds[static_cast<int>(phase)], id, gl, 0);
    }
    // This reference keeps the touch alive through the callbacks and its count above 1, so a
    // nested touch cannot take the object for reuse.
    RefPtr<Touch> touch;
    RefPtr<Touch>* slot = findTouch(id);
    if (phase == Phase::Began) {
        // A touch object that nobody holds any more serves again.
        auto spare = std::find_if(m_usedTouches.begin(), m_usedTouches.end(),
                                  [](const RefPtr<Touch>& t) { return t->getReferenceCount() == 1; });
        if (spare != m_usedTouches.end()) {
            touch = std::move(*spare);
            m_usedTouches.erase(spare);
            touch->begin(id, viewPoint, gl);
        } else {
            touch = makeRef<Touch>(id, viewPoint, gl);
        }
        // A second begin for an id in progress replaces the old object, so m_touches holds one
        // touch per id.
        if (slot)
            *slot = touch;
        else
            m_touches.push_back(touch);
    } else {
        if (!slot)
            return; // a touch that began while input was blocked
        touch = *slot;
        touch->moveTo(viewPoint, gl);
        if (phase == Phase::Ended || phase == Phase::Cancelled) {
            // `slot` is turned into an index for the erase and is stale afterwards; `touch` still
            // holds the object.
            m_touches.erase(m_touches.begin() + (slot - m_touches.data()));
            if (m_usedTouches.size() < kTouches)
                m_usedTouches.push_back(touch);
        }
    }
    // Transitions block input; a touch begun before keeps its bookkeeping.
    if (!m_enabled || director.isInTransition())
        return;

    Scratch& s = scratch();
    ++m_dispatching;
    bool swallowed = false;
    orderListeners(EventListener::Type::TouchOneByOne, s);
    for (const RefPtr<EventListener>& l : s.listeners) {
        auto* one = static_cast<EventListenerTouchOneByOne*>(l.get());
        if (!isLive(one))
            continue;
        // A one-by-one listener gets the later phases only for ids it claimed when the touch
        // began.
        auto claimed = std::find(one->m_claimed.begin(), one->m_claimed.end(), id);
        if (phase == Phase::Began) {
            if (one->onTouchBegan && one->onTouchBegan(touch.get())) {
                one->m_claimed.push_back(id);
                if (one->m_swallow) {
                    swallowed = true;
                    break;
                }
            }
            // A listener that declined, or claimed without swallowing, lets the next one claim the
            // same touch too.
            continue;
        }
        if (claimed == one->m_claimed.end())
            continue;
        // The claim goes before the callback runs, since the callback may dispatch again and
        // change m_claimed, leaving the iterator invalid.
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
        // The one-by-one pass is over, so orderListeners may refill the same s.listeners. The
        // touch list holds a plain pointer, kept valid by `touch`.
        s.touches.assign(1, touch.get());
        orderListeners(EventListener::Type::TouchAllAtOnce, s);
        for (const RefPtr<EventListener>& l : s.listeners) {
            auto* all = static_cast<EventListenerTouchAllAtOnce*>(l.get());
            if (!isLive(all))
                continue;
            const auto& fn = phase == Phase::Began   ? all->onTouchesBegan
                             : phase == Phase::Moved ? all->onTouchesMoved
                             : phase == Phase::Ended ? all->onTouchesEnded
                                                     : all->onTouchesCancelled;
            if (fn)
                fn(s.touches);
        }
    }
    // Drops the references taken for this dispatch while it still counts as running; only then may
    // compact erase the flagged listeners.
    s.listeners.clear();
    --m_dispatching;
    compact();
}

void EventDispatcher::keyPressed(KeyCode key) { dispatchKey(true, key); }
void EventDispatcher::keyReleased(KeyCode key) { dispatchKey(false, key); }

// Unlike a touch, a key is not tracked between press and release. Each goes to the live listeners
// in turn until one takes it through onKeyTake; hearing it in onKeyPressed or onKeyReleased does
// not stop it.
void EventDispatcher::dispatchKey(bool pressed, KeyCode key)
{
    if (m_observer)
        m_observer(pressed ? InputKind::KeyPressed : InputKind::KeyReleased, 0, {}, key);
    if (!m_enabled || Director::getInstance().isInTransition())
        return;
    Scratch& s = scratch();
    ++m_dispatching;
    orderListeners(EventListener::Type::Keyboard, s);
    for (const RefPtr<EventListener>& l : s.listeners) {
        auto* k = static_cast<EventListenerKeyboard*>(l.get());
        if (!isLive(k))
            continue;
        // A listener that takes the key here does not get its own onKeyPressed or onKeyReleased
        // for it either.
        if (k->onKeyTake && k->onKeyTake(key, pressed))
            break;
        const auto& fn = pressed ? k->onKeyPressed : k->onKeyReleased;
        if (fn)
            fn(key);
    }
    s.listeners.clear();
    --m_dispatching;
    compact();
}

} // namespace engine
