#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/scene/Scene.h"

#include <functional>
#include <vector>

struct cpSpace;
struct cpArbiter;

namespace engine {

// Two bodies that have just started to touch. The bodies and their nodes stay
// alive for as long as the contact is being reported.
class PhysicsContact {
public:
    PhysicsBody* getBodyA() const { return m_bodyA.get(); }
    PhysicsBody* getBodyB() const { return m_bodyB.get(); }
    Node* getNodeA() const { return m_nodeA.get(); }
    Node* getNodeB() const { return m_nodeB.get(); }
    int getTagA() const { return m_bodyA->getTag(); }
    int getTagB() const { return m_bodyB->getTag(); }

private:
    friend class PhysicsWorld;
    PhysicsContact(PhysicsBody* a, PhysicsBody* b)
        : m_bodyA(a), m_bodyB(b), m_nodeA(a->getNode()), m_nodeB(b->getNode())
    {
    }
    RefPtr<PhysicsBody> m_bodyA, m_bodyB;
    RefPtr<Node> m_nodeA, m_nodeB;
};

// Hears the start of contacts in one world.
class PhysicsContactListener : public Ref {
public:
    static RefPtr<PhysicsContactListener> create() { return makeRef<PhysicsContactListener>(); }
    // Called once when two bodies start to touch. true keeps the contact as a
    // collision; false ignores the pair until the bodies have parted.
    std::function<bool(PhysicsContact&)> onContactBegin;
};

// The physics of one scene: finds where node-carried bodies start to touch and
// reports it. The director steps it once per fixed frame, after actions and
// node updates: each body is first put where its node now is.
//
// Every body is a kinematic body positioned by its node. All motion in this
// game comes from actions, so the world never pushes anything: a contact
// answered true counts as a collision (the pair stays in touch until it parts)
// but moves neither body. Structural changes asked for during the step (a body
// disabled, a node removed or destroyed inside a callback) are carried out
// right after it.
class PhysicsWorld : public SceneSystem {
public:
    // Points per second squared, the usual downward pull. Node-driven bodies
    // are not moved by it.
    static constexpr Vec2 kDefaultGravity{0, -98};

    // A new scene that carries a world.
    static RefPtr<Scene> createScene(const Vec2& gravity = kDefaultGravity);
    // Gives a scene a world (bodies already running in it join), or returns the
    // one it has. Null when the scene carries another kind of system.
    static PhysicsWorld* install(Scene* scene);
    // The world of the node's scene, or null.
    static PhysicsWorld* of(const Node* node);

    ~PhysicsWorld() override;

    void setGravity(const Vec2& gravity);
    const Vec2& getGravity() const { return m_gravity; }

    // Registers a listener for as long as its owner lives; it hears contacts
    // while the owner is running and not paused in this world's scene. Adding a
    // listener that is already registered does nothing.
    void addContactListener(PhysicsContactListener* listener, Node* owner);
    // Registers with the world of the owner's scene. A layer's init() runs
    // before the layer joins its scene, so call this from onEnter (or after
    // adding the layer); without a world it logs and answers false.
    static bool addContactListenerFor(Node* owner, PhysicsContactListener* listener);
    void removeContactListener(PhysicsContactListener* listener);
    void removeContactListenersForTarget(Node* owner);

    void step(float dt) override;

    Scene* getScene() const { return m_scene; }
    // Bodies whose nodes are running in this scene, enabled or not.
    size_t getBodyCount() const;
    bool isStepping() const;

private:
    friend class PhysicsBody;

    explicit PhysicsWorld(Scene* scene);
    void attach(PhysicsBody* body);
    void detach(PhysicsBody* body);
    // Brings the body's place in the simulation up to date, now or, inside a
    // step, right after it.
    void requestSync(PhysicsBody* body);
    void sync(PhysicsBody* body);
    void addToSpace(PhysicsBody* body);
    void removeFromSpace(PhysicsBody* body);
    bool onBegin(cpArbiter* arbiter);
    bool dispatchBegin(PhysicsBody* a, PhysicsBody* b);
    void pruneListeners();
    static void registerRunningBodies(Node* node);

    struct ListenerEntry {
        RefPtr<PhysicsContactListener> listener;
        // Kept alive so a callback never outlives the object it calls into;
        // dropped once nothing else holds the owner.
        RefPtr<Node> owner;
        bool removed = false;
    };

    Scene* m_scene;
    cpSpace* m_space;
    Vec2 m_gravity = kDefaultGravity;
    std::vector<RefPtr<PhysicsBody>> m_bodies;
    std::vector<ListenerEntry> m_listeners;
    int m_dispatchDepth = 0;
    bool m_warnedBadStep = false;
};

} // namespace engine
