#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/scene/Node.h"

#include <cstdint>

struct cpBody;
struct cpShape;

namespace engine {

class PhysicsWorld;

// Surface properties of a shape. Bodies here are moved by their nodes, so
// these only describe the shape; nothing bounces or slides.
struct PhysicsMaterial {
    float density = 0;
    float restitution = 0.5f;
    float friction = 0.5f;
};
inline constexpr PhysicsMaterial PHYSICSBODY_MATERIAL_DEFAULT{0.0f, 0.5f, 0.5f};

// A box or a circle carried by a node. The body sits at the centre of the
// node's content (in world space, so a parent's moves carry it along) and its
// shape is shifted from there by the offset. Attach it with
// node->setPhysicsBody(body); it joins the physics world of the node's scene
// whenever the node is running there.
//
// Contacts: two bodies that start to touch are reported to the world's contact
// listeners when categoryA & contactTestB or categoryB & contactTestA is
// non-zero. Masks changed while two bodies touch apply from their next meeting.
class PhysicsBody : public NodeAttachment {
public:
    static constexpr uint32_t kAllBits = 0xFFFFFFFFu;

    // Sizes in design units; a size or radius that is not positive gives a body
    // that never touches anything (with a log line).
    static RefPtr<PhysicsBody> createBox(const Size& size,
                                         const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                         const Vec2& offset = Vec2::ZERO);
    static RefPtr<PhysicsBody> createCircle(float radius,
                                            const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                            const Vec2& offset = Vec2::ZERO);
    ~PhysicsBody() override;

    // Kept for the game's description of a body. Every body follows its node,
    // so neither flag makes the world move anything by itself.
    void setDynamic(bool dynamic) { m_dynamic = dynamic; }
    bool isDynamic() const { return m_dynamic; }
    void setGravityEnable(bool enable) { m_gravityEnabled = enable; }
    bool isGravityEnabled() const { return m_gravityEnabled; }
    // With rotation enabled the shape turns with the node; otherwise it stays
    // upright whatever the node's rotation (default: enabled).
    void setRotationEnable(bool enable) { m_rotationEnabled = enable; }
    bool isRotationEnabled() const { return m_rotationEnabled; }

    // A disabled body never touches anything. Disabling inside a contact
    // callback takes effect at once for the rest of the step; the body leaves
    // the simulation after the step.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    void setTag(int tag) { m_tag = tag; }
    int getTag() const { return m_tag; }

    // Defaults: category and collision all bits, contact test none.
    void setCategoryBitmask(uint32_t mask) { m_categoryMask = mask; }
    void setCollisionBitmask(uint32_t mask) { m_collisionMask = mask; }
    void setContactTestBitmask(uint32_t mask) { m_contactTestMask = mask; }
    uint32_t getContactTestBitmask() const { return m_contactTestMask; }

    // The node carrying the body, once it has entered a running scene; null
    // before that and after the node dropped it.
    Node* getNode() const { return m_node; }
    // The world the body is in, or null.
    PhysicsWorld* getWorld() const { return m_leaving ? nullptr : m_world; }

    const Vec2& getPositionOffset() const { return m_offset; }
    // World position of the body (its node's centre) as of the last step.
    Vec2 getPosition() const;
    // True when the body is taking part in contacts right now.
    bool isInSimulation() const { return m_inSpace; }

    // NodeAttachment
    void onNodeEnter(Node* node) override;
    void onNodeExit(Node* node) override;
    void detachFromNode(Node* node) override;

private:
    friend class PhysicsWorld;

    PhysicsBody(const PhysicsMaterial& material, const Vec2& offset);
    // Whether the body should be in its world's simulation now.
    bool wantsSimulation() const { return m_world && !m_leaving && m_enabled && m_node && m_shape; }
    // Puts the body where its node now is; false when that place is unusable
    // (the body then sits out).
    bool followNode();

    cpBody* m_body = nullptr;
    cpShape* m_shape = nullptr;
    PhysicsMaterial m_material;
    Vec2 m_offset;

    Node* m_node = nullptr;
    PhysicsWorld* m_world = nullptr;
    bool m_leaving = false; // asked to leave its world; done after the step
    bool m_inSpace = false;
    bool m_warnedBadPlace = false;

    bool m_enabled = true;
    bool m_dynamic = true;
    bool m_gravityEnabled = true;
    bool m_rotationEnabled = true;
    int m_tag = 0;
    uint32_t m_categoryMask = kAllBits;
    uint32_t m_collisionMask = kAllBits;
    uint32_t m_contactTestMask = 0;
};

} // namespace engine
