/*
 * Builds Chipmunk bodies with box or circle shapes and ties them to scene nodes. Node events look
 * up the physics world of the node's scene and ask it to attach or detach the body; the world in
 * turn calls followNode to copy the node's place and angle into Chipmunk. The Chipmunk objects are
 * owned here, while the node and world are plain pointers, the latter written by the world alone.
 */
#include "engine/physics/PhysicsBody.h"

#include "engine/base/Log.h"
#include "engine/physics/PhysicsWorld.h"

#include <chipmunk/chipmunk.h>

#include <cmath>

namespace engine {
namespace {

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

Vec2 usableOffset(const Vec2& offset)
{
    if (finite(offset))
        return offset;
    log(LogLevel::Warn, "Physics: body offset (%g, %g) is not a number; using (0, 0)", offset.x, offset.y);
    return Vec2::ZERO;
}

void applyMaterial(cpShape* shape, const PhysicsMaterial& m)
{
    cpShapeSetElasticity(shape, std::isfinite(m.restitution) ? m.restitution : 0);
    cpShapeSetFriction(shape, std::isfinite(m.friction) ? m.friction : 0);
}

} // namespace

// A kinematic body is not moved by gravity or by collisions, so its place comes from followNode
// alone.
PhysicsBody::PhysicsBody(const PhysicsMaterial& material, const Vec2& offset)
    : m_body(cpBodyNewKinematic()), m_material(material), m_offset(usableOffset(offset))
{
    cpBodySetUserData(m_body, this);
}

PhysicsBody::~PhysicsBody()
{
    // The world holds a reference while the body is in its simulation, so it
    // has always left by now.
    assert(!m_inSpace && "a physics body was destroyed while still in its world");
    // The shape refers to the body, so it is freed first.
    if (m_shape)
        cpShapeFree(m_shape);
    cpBodyFree(m_body);
}

RefPtr<PhysicsBody> PhysicsBody::createBox(const Size& size, const PhysicsMaterial& material, const Vec2& offset)
{
    RefPtr<PhysicsBody> body = RefPtr<PhysicsBody>::adopt(new PhysicsBody(material, offset));
    // The negated test also catches NaN, which fails every comparison. The body is returned
    // without a shape, and wantsSimulation then keeps it out of the space.
    if (!(size.width > 0 && size.height > 0 && std::isfinite(size.width) && std::isfinite(size.height))) {
        log(LogLevel::Warn, "Physics: box of %g x %g is empty; the body will touch nothing", size.width, size.height);
        return body;
    }
    const Vec2 o = body->m_offset;
    // A 40 x 20 box with offset (5, 0) spans x from -15 to 25 and y from -10 to 10 around the
    // body.
    cpBB box = cpBBNew(o.x - size.width / 2, o.y - size.height / 2, o.x + size.width / 2, o.y + size.height / 2);
    body->m_shape = cpBoxShapeNew2(body->m_body, box, 0);
    // The world's begin callback gets from the shape back to this object through the user data.
    cpShapeSetUserData(body->m_shape, body.get());
    applyMaterial(body->m_shape, material);
    return body;
}

RefPtr<PhysicsBody> PhysicsBody::createCircle(float radius, const PhysicsMaterial& material, const Vec2& offset)
{
    RefPtr<PhysicsBody> body = RefPtr<PhysicsBody>::adopt(new PhysicsBody(material, offset));
    if (!(radius > 0 && std::isfinite(radius))) {
        log(LogLevel::Warn, "Physics: circle of radius %g is empty; the body will touch nothing", radius);
        return body;
    }
    const Vec2 o = body->m_offset;
    body->m_shape = cpCircleShapeNew(body->m_body, radius, cpv(o.x, o.y));
    cpShapeSetUserData(body->m_shape, body.get());
    applyMaterial(body->m_shape, material);
    return body;
}

void PhysicsBody::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    // Set before the sync is requested: during a step the space changes only afterwards, but new
    // contacts already check this flag.
    m_enabled = enabled;
    if (m_world)
        m_world->requestSync(this);
}

Vec2 PhysicsBody::getPosition() const
{
    cpVect p = cpBodyGetPosition(m_body);
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

bool PhysicsBody::followNode()
{
    if (!m_node)
        return false;
    const AffineTransform t = m_node->getNodeToWorldTransform();
    const Size& content = m_node->getContentSize();
    // Only this point and the angle are taken from the node; its scale does not resize the shape.
    const Vec2 centre = t.apply({content.width / 2, content.height / 2});
    if (!finite(centre)) {
        if (!m_warnedBadPlace)
            log(LogLevel::Warn,
                "Physics: node (tag %d) of body %d is at no finite place; the body touches nothing until it is back",
                m_node->getTag(), m_tag);
        m_warnedBadPlace = true;
        return false;
    }
    m_warnedBadPlace = false;
    cpBodySetPosition(m_body, cpv(centre.x, centre.y));
    // The angle of the transformed x axis: a = 0, b = 1 gives about 1.571, a quarter turn, and a =
    // 0, b = 2 gives the same.
    float angle = m_rotationEnabled ? std::atan2(t.b, t.a) : 0.f;
    if (!std::isfinite(angle))
        angle = 0;
    if (cpBodyGetAngle(m_body) != angle)
        cpBodySetAngle(m_body, angle);
    return true;
}

void PhysicsBody::onNodeEnter(Node* node)
{
    if (m_node && m_node != node) {
        log(LogLevel::Error, "Physics: body %d already belongs to another node; give each node its own body", m_tag);
        return;
    }
    // Kept after the node exits, so the body stays bound to this node until detachFromNode.
    m_node = node;
    PhysicsWorld* world = PhysicsWorld::of(node);
    if (world)
        world->attach(this);
    else if (m_world)
        m_world->detach(this);
}

void PhysicsBody::onNodeExit(Node* node)
{
    if (node != m_node)
        return;
    RefPtr<PhysicsBody> keep(this); // leaving the world may drop its reference
    if (m_world)
        m_world->detach(this);
}

void PhysicsBody::detachFromNode(Node* node)
{
    if (node != m_node)
        return;
    RefPtr<PhysicsBody> keep(this);
    // Unlike an exit, this frees the body for another node.
    m_node = nullptr;
    if (m_world)
        m_world->detach(this);
}

} // namespace engine
