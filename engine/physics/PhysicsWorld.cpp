/*
 * Runs a Chipmunk space for one scene and tells listeners when bodies start to touch. Each step
 * syncs the bodies with their nodes, advances the space, whose begin callback checks masks and
 * calls listeners, and then prunes the listener list. Joining, leaving and enabling go through
 * requestSync, which updates the space at once or, while a step has it locked, when the step ends.
 * The world holds a reference to each attached body until its leaving is complete or the world
 * itself goes.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/base/Log.h"

#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <cmath>

namespace engine {

// --- making and finding worlds ------------------------------------------------------

RefPtr<Scene> PhysicsWorld::createScene(const Vec2& gravity)
{
    RefPtr<Scene> scene = Scene::create();
    if (!scene)
        return nullptr;
    if (PhysicsWorld* world = install(scene.get()))
        world->setGravity(gravity);
    return scene;
}

PhysicsWorld* PhysicsWorld::install(Scene* scene)
{
    if (!scene)
        return nullptr;
    // A second install returns the world already there; a system of another type gives null and is
    // left in place.
    if (SceneSystem* existing = scene->getSystem()) {
        auto* world = dynamic_cast<PhysicsWorld*>(existing);
        if (!world)
            log(LogLevel::Error, "Physics: the scene already carries another system; no physics world added");
        return world;
    }
    auto owned = std::unique_ptr<PhysicsWorld>(new PhysicsWorld(scene));
    PhysicsWorld* world = owned.get();
    scene->setSystem(std::move(owned));
    // Must follow setSystem, because onNodeEnter finds the world through the scene.
    registerRunningBodies(scene);
    return world;
}

PhysicsWorld* PhysicsWorld::of(const Node* node)
{
    Scene* scene = node ? node->getScene() : nullptr;
    return scene ? dynamic_cast<PhysicsWorld*>(scene->getSystem()) : nullptr;
}

// Repeats the enter event for nodes that were running before the world existed. The walk goes on
// below a node that is not running or has no body.
void PhysicsWorld::registerRunningBodies(Node* node)
{
    if (node->isRunning())
        if (auto* body = dynamic_cast<PhysicsBody*>(node->getPhysicsAttachment()))
            body->onNodeEnter(node);
    for (Node* child : node->getChildren())
        registerRunningBodies(child);
}

PhysicsWorld::PhysicsWorld(Scene* scene) : m_scene(scene), m_space(cpSpaceNew())
{
    cpSpaceSetUserData(m_space, this);
    cpSpaceSetGravity(m_space, cpv(m_gravity.x, m_gravity.y));
    // The default handler serves pairs that have no handler of their own, and no other handler is
    // added here, so each new contact comes to onBegin.
    cpCollisionHandler* handler = cpSpaceAddDefaultCollisionHandler(m_space);
    handler->userData = this;
    handler->beginFunc = [](cpArbiter* arbiter, cpSpace*, cpDataPointer data) -> cpBool {
        return static_cast<PhysicsWorld*>(data)->onBegin(arbiter) ? cpTrue : cpFalse;
    };
}

PhysicsWorld::~PhysicsWorld()
{
    assert(!cpSpaceIsLocked(m_space) && "a physics world was destroyed during its own step");
    // Bodies may outlive the world (their nodes kept elsewhere): cut them loose first.
    for (RefPtr<PhysicsBody>& body : m_bodies) {
        // The bodies free their own Chipmunk objects, so these must be out of the space before it
        // is freed.
        if (body->m_inSpace)
            removeFromSpace(body.get());
        // Without this, a later exit or setEnabled on a surviving body would call into a dead
        // world.
        body->m_world = nullptr;
        body->m_leaving = false;
    }
    // Moved to a local first, so anything destroyed by the release that calls back finds an empty
    // list, not one being cleared.
    std::vector<RefPtr<PhysicsBody>> bodies = std::move(m_bodies);
    bodies.clear();
    // Releasing listener owners may destroy nodes; they find no world any more.
    std::vector<ListenerEntry> listeners = std::move(m_listeners);
    listeners.clear();
    cpSpaceFree(m_space);
}

void PhysicsWorld::setGravity(const Vec2& gravity)
{
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y)) {
        log(LogLevel::Warn, "Physics: gravity (%g, %g) is not a number; keeping (%g, %g)", gravity.x, gravity.y,
            m_gravity.x, m_gravity.y);
        return;
    }
    // Only the space learns of it; the bodies are kinematic and do not fall.
    m_gravity = gravity;
    cpSpaceSetGravity(m_space, cpv(gravity.x, gravity.y));
}

size_t PhysicsWorld::getBodyCount() const
{
    // A body that left during a step stays in the list until the step ends but is no longer
    // counted.
    return static_cast<size_t>(
        std::count_if(m_bodies.begin(), m_bodies.end(), [](const RefPtr<PhysicsBody>& b) { return !b->m_leaving; }));
}

bool PhysicsWorld::isStepping() const { return cpSpaceIsLocked(m_space); }

// --- bodies joining and leaving -------------------------------------------------------

void PhysicsWorld::attach(PhysicsBody* body)
{
    if (body->m_world == this) {
        // It came back before its leaving was carried out. Cancelling keeps its place in the list,
        // and the pending sync then sees only the final state.
        if (body->m_leaving) {
            body->m_leaving = false;
            requestSync(body);
        }
        return;
    }
    if (body->m_world) {
        PhysicsWorld* old = body->m_world;
        // A detach would be deferred now. With m_world already pointing here, the old world's sync
        // would return early and never take the body out of its space.
        if (old->isStepping()) {
            log(LogLevel::Error,
                "Physics: body %d moved between scenes during a step; it joins the new one on "
                "its next enter",
                body->m_tag);
            return;
        }
        // The old world is not stepping, so this finishes at once and m_world is null again.
        old->detach(body);
    }
    m_bodies.emplace_back(body);
    body->m_world = this;
    body->m_leaving = false;
    requestSync(body);
}

void PhysicsWorld::detach(PhysicsBody* body)
{
    if (body->m_world != this || body->m_leaving)
        return;
    // From here wantsSimulation is false, so the body gets no new contacts in a running step even
    // though it is still in the space.
    body->m_leaving = true;
    requestSync(body);
}

void PhysicsWorld::requestSync(PhysicsBody* body)
{
    // Chipmunk does not allow bodies or shapes to be added or removed while the space is locked.
    if (!cpSpaceIsLocked(m_space)) {
        sync(body);
        return;
    }
    // Keyed by the body: several changes in one step collapse into one update
    // that applies the final state.
    cpSpaceAddPostStepCallback(
        m_space,
        [](cpSpace*, void* key, void* data) { static_cast<PhysicsWorld*>(data)->sync(static_cast<PhysicsBody*>(key)); },
        body, this);
}

void PhysicsWorld::sync(PhysicsBody* body)
{
    if (body->m_world != this)
        return;
    // A body whose node is at no usable place sits out until it has one again.
    const bool want = body->wantsSimulation() && body->followNode();
    // The space is touched only on a change; for a body already in it, followNode above has done
    // the moving.
    if (want && !body->m_inSpace)
        addToSpace(body);
    else if (!want && body->m_inSpace)
        removeFromSpace(body);
    if (body->m_leaving) {
        body->m_world = nullptr;
        body->m_leaving = false;
        auto it = std::find(m_bodies.begin(), m_bodies.end(), body);
        if (it != m_bodies.end()) {
            // Released at the end of this block, after the erase, so a destructor that runs then
            // meets a consistent list. The body must not be used past this point.
            RefPtr<PhysicsBody> last = std::move(*it); // may be the last reference
            m_bodies.erase(it);
        }
    }
}

void PhysicsWorld::addToSpace(PhysicsBody* body)
{
    cpSpaceAddBody(m_space, body->m_body);
    cpSpaceAddShape(m_space, body->m_shape);
    // Must mirror the space exactly: Chipmunk asserts when an object is added twice or removed
    // while absent, and callers decide by this flag.
    body->m_inSpace = true;
}

void PhysicsWorld::removeFromSpace(PhysicsBody* body)
{
    cpSpaceRemoveShape(m_space, body->m_shape);
    cpSpaceRemoveBody(m_space, body->m_body);
    body->m_inSpace = false;
}

// --- listeners ----------------------------------------------------------------------

void PhysicsWorld::addContactListener(PhysicsContactListener* listener, Node* owner)
{
    assert(listener && owner && "addContactListener needs a listener and the node that owns its callback");
    if (!listener || !owner)
        return;
    // An entry marked as removed but not yet erased does not count, so a listener removed in a
    // callback can be added again at once.
    for (const ListenerEntry& e : m_listeners)
        if (e.listener == listener && !e.removed)
            return;
    m_listeners.push_back({listener, owner, false});
}

bool PhysicsWorld::addContactListenerFor(Node* owner, PhysicsContactListener* listener)
{
    PhysicsWorld* world = of(owner);
    if (!world) {
        log(LogLevel::Error,
            "Physics: contact listener of node %d not added: the node is not in a physics scene "
            "(add it from onEnter)",
            owner ? owner->getTag() : Node::kInvalidTag);
        return false;
    }
    world->addContactListener(listener, owner);
    return true;
}

void PhysicsWorld::removeContactListener(PhysicsContactListener* listener)
{
    // Marking silences the listener immediately; erasing is left to pruneListeners, which waits
    // until no dispatch is walking the list.
    for (ListenerEntry& e : m_listeners)
        if (e.listener == listener)
            e.removed = true;
    pruneListeners();
}

void PhysicsWorld::removeContactListenersForTarget(Node* owner)
{
    for (ListenerEntry& e : m_listeners)
        if (e.owner == owner)
            e.removed = true;
    pruneListeners();
}

void PhysicsWorld::pruneListeners()
{
    if (m_dispatchDepth > 0)
        return;
    // Moved out first: dropping an owner may destroy nodes that call back in.
    std::vector<ListenerEntry> dropped;
    // A count of 1 means only this entry still holds the owner, so both go. The stable partition
    // keeps the others in the order they were added.
    auto keep = std::stable_partition(m_listeners.begin(), m_listeners.end(), [](const ListenerEntry& e) {
        return !e.removed && e.owner->getReferenceCount() > 1;
    });
    std::move(keep, m_listeners.end(), std::back_inserter(dropped));
    // The list is shortened before anything is released, so calls made from destructors see its
    // final state.
    m_listeners.erase(keep, m_listeners.end());
    dropped.clear();
}

// --- the step -----------------------------------------------------------------------

void PhysicsWorld::step(float dt)
{
    if (cpSpaceIsLocked(m_space)) {
        log(LogLevel::Error, "Physics: step asked for inside a step; ignored");
        return;
    }
    // Written as !(dt > 0) so that NaN is caught along with zero and negative values.
    if (!(dt > 0) || !std::isfinite(dt)) {
        if (!m_warnedBadStep)
            log(LogLevel::Warn, "Physics: step of %g s skipped", dt);
        m_warnedBadStep = true;
        return;
    }
    // Every body to where its node now is. By index: nothing leaves while the
    // space is unlocked, but a body may be destroyed by the last release.
    for (size_t i = 0; i < m_bodies.size(); ++i)
        sync(m_bodies[i].get());
    // Contact callbacks run inside this call, and the syncs they deferred run before it returns.
    cpSpaceStep(m_space, dt);
    pruneListeners();
}

// The answer goes to Chipmunk: false makes it ignore the pair until the two separate.
bool PhysicsWorld::onBegin(cpArbiter* arbiter)
{
    CP_ARBITER_GET_SHAPES(arbiter, shapeA, shapeB);
    auto* a = static_cast<PhysicsBody*>(cpShapeGetUserData(shapeA));
    auto* b = static_cast<PhysicsBody*>(cpShapeGetUserData(shapeB));
    // A body disabled or removed earlier in this step is already out.
    if (!a || !b || !a->wantsSimulation() || !b->wantsSimulation())
        return false;
    const bool notify =
        (a->m_categoryMask & b->m_contactTestMask) != 0 || (b->m_categoryMask & a->m_contactTestMask) != 0;
    // A report needs a match in one direction, a collision in both. If a has category 1 and b has
    // contact test 1 but collision mask 2, listeners are told and the pair still does not collide.
    const bool collide = (a->m_categoryMask & b->m_collisionMask) != 0 && (b->m_categoryMask & a->m_collisionMask) != 0;
    if (!notify)
        return collide;
    const bool answer = dispatchBegin(a, b);
    // A listener can veto a collision but cannot bring one about.
    return collide && answer;
}

bool PhysicsWorld::dispatchBegin(PhysicsBody* a, PhysicsBody* b)
{
    PhysicsContact contact(a, b);
    bool answer = true;
    ++m_dispatchDepth;
    // By index over the listeners present now: a callback may add or remove some.
    const size_t count = m_listeners.size();
    // Pruning is off while m_dispatchDepth is above zero, so indexes hold; a listener added by a
    // callback lies past count and first hears the next contact.
    for (size_t i = 0; i < count && i < m_listeners.size(); ++i) {
        if (m_listeners[i].removed)
            continue;
        // Copies, because a callback that adds a listener may reallocate the vector, and one that
        // drops a node must not destroy the owner during its own call.
        RefPtr<PhysicsContactListener> listener = m_listeners[i].listener;
        RefPtr<Node> owner = m_listeners[i].owner;
        if (!listener->onContactBegin || !owner->isActive() || owner->getScene() != m_scene)
            continue;
        // One false decides the answer, but the remaining listeners are still told.
        if (!listener->onContactBegin(contact))
            answer = false;
    }
    --m_dispatchDepth;
    return answer;
}

} // namespace engine
