/*
 * Keeps a tree of nodes, passes life-cycle calls down it, and draws it with transform, opacity and
 * colour combined from parent to child. A parent holds one counted reference to each child, while
 * the child's pointer back is not counted. Entering and leaving switch the running flag and the
 * physics body; actions, schedules and listeners sit in the director's managers with the node as
 * their target, so cleanup() or the destructor has to withdraw them. Changes to order or geometry
 * only set a dirty flag, and the next reader does the work.
 */
#include "engine/scene/Node.h"

#include "engine/actions/ActionManager.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// Shared by all nodes and raised on each add or z-order change, so no two arrivals get the same
// number.
uint64_t g_arrivalCounter = 0;
constexpr float kDegToRad = 3.14159265358979323846f / 180.f;
} // namespace

RefPtr<Node> Node::create() { return createNode<Node>(); }

Node::Node() = default;

// The managers are told to forget this target first, so that they are not left with a pointer to a
// dead node.
Node::~Node()
{
    Director& d = Director::getInstance();
    d.getActionManager().removeAllActionsFromTarget(this);
    d.getScheduler().unscheduleAll(this);
    d.getEventDispatcher().removeEventListenersForTarget(this);
    if (m_physicsBody)
        m_physicsBody->detachFromNode(this);
    for (Node* child : m_children) {
        // A child that someone else still holds outlives its parent and must not point back to it.
        child->m_parent = nullptr;
        child->release();
    }
}

// --- hierarchy --------------------------------------------------------------

void Node::addChild(Node* child)
{
    // Keeps the z-order and tag the child already has. Null is tested here because the fields are
    // read before the full overload can reject it.
    addChild(child, child ? child->m_localZOrder : 0, child ? child->m_tag : kInvalidTag);
}

void Node::addChild(Node* child, int localZOrder) { addChild(child, localZOrder, child ? child->m_tag : kInvalidTag); }

void Node::addChild(Node* child, int localZOrder, int tag)
{
    assert(child && "addChild needs a node; check the factory's result first");
    assert(child->m_parent == nullptr && "the child already has a parent; remove it first");
    assert(child != this && "a node cannot be its own child");
    // Repeats the asserts for builds where they are compiled out; the call then does nothing.
    if (!child || child->m_parent || child == this)
        return;
    // This reference is given back by removeChild(), removeAllChildren() or the parent's
    // destructor.
    child->retain();
    child->m_parent = this;
    child->m_localZOrder = localZOrder;
    child->m_tag = tag;
    child->m_orderOfArrival = ++g_arrivalCounter;
    m_children.push_back(child);
    m_childrenDirty = true;
    // Under a running parent the child enters at once; otherwise it waits for the parent's own
    // onEnter().
    if (m_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void Node::removeChild(Node* child, bool cleanup)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return;
    // Out of the list before the hooks run, so a hook that removes the same child again finds
    // nothing and returns. The parent pointer stays set until the hooks are done.
    m_children.erase(it);
    if (child->m_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without cleanup the child keeps its actions, schedules and body, for a caller that means to
    // add it again.
    if (cleanup)
        child->cleanup();
    child->m_parent = nullptr;
    // Comes last, since it may delete the child.
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    if (Node* child = getChildByTag(tag))
        removeChild(child, cleanup);
}

void Node::removeAllChildren(bool cleanup)
{
    std::vector<Node*> children;
    // The hooks below may add or remove children; after the swap they change the member list, not
    // the one being walked.
    children.swap(m_children);
    for (Node* child : children) {
        if (child->m_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup)
            child->cleanup();
        child->m_parent = nullptr;
        child->release();
    }
}

void Node::removeFromParent(bool cleanup)
{
    // May delete this node if the parent held the last reference, so the caller must not touch it
    // afterwards unless it holds its own.
    if (m_parent)
        m_parent->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const
{
    for (Node* child : m_children)
        if (child->m_tag == tag)
            return child;
    return nullptr;
}

// Returns the live list, not a copy: adding or removing children while walking it invalidates the
// iterators.
const std::vector<Node*>& Node::getChildren() const
{
    sortChildrenIfNeeded();
    return m_children;
}

void Node::sortChildrenIfNeeded() const
{
    if (!m_childrenDirty)
        return;
    // std::sort does not keep equal elements in order, so arrival decides ties. Children with (z,
    // arrival) of (0, 9), (-1, 12) and (0, 5) end up as (-1, 12), (0, 5), (0, 9).
    std::sort(m_children.begin(), m_children.end(), [](const Node* a, const Node* b) {
        if (a->m_localZOrder != b->m_localZOrder)
            return a->m_localZOrder < b->m_localZOrder;
        return a->m_orderOfArrival < b->m_orderOfArrival;
    });
    m_childrenDirty = false;
}

// Climbs to the root, which is the node itself when it has no parent. Gives nullptr when that root
// is not a Scene, as in a detached subtree.
Scene* Node::getScene() const
{
    const Node* n = this;
    while (n->m_parent)
        n = n->m_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

void Node::setLocalZOrder(int z)
{
    // Setting the same z again must not cost the node its place among its equals.
    if (z == m_localZOrder)
        return;
    m_localZOrder = z;
    if (m_parent) {
        // A node that changes its z-order goes behind others of the same z
        // that arrived before it, as if it had just been added.
        m_orderOfArrival = ++g_arrivalCounter;
        m_parent->m_childrenDirty = true;
    }
}

// --- geometry -------------------------------------------------------------------

void Node::setPosition(const Vec2& p)
{
    if (p == m_position)
        return;
    m_position = p;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& a)
{
    if (a == m_anchor)
        return;
    m_anchor = a;
    markTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore)
{
    m_ignoreAnchor = ignore;
    markTransformDirty();
}

void Node::setContentSize(const Size& s)
{
    if (s == m_contentSize)
        return;
    m_contentSize = s;
    markTransformDirty();
}

void Node::setScale(float s) { setScale(s, s); }

void Node::setScale(float sx, float sy)
{
    m_scaleX = sx;
    m_scaleY = sy;
    markTransformDirty();
}

void Node::setRotation(float degrees)
{
    m_rotation = degrees;
    markTransformDirty();
}

// Rebuilt only after a change; the result is cached and the reference points to that cache.
const AffineTransform& Node::getNodeToParentTransform() const
{
    if (!m_transformDirty)
        return m_transform;
    // Anchor to the origin, scale, rotate clockwise, then to the position.
    Vec2 anchor = m_ignoreAnchor ? Vec2::ZERO : getAnchorPointInPoints();
    float c = 1, s = 0;
    if (m_rotation != 0) {
        // Positive degrees turn clockwise while y points up, hence the minus: 90 degrees gives c =
        // 0 and s = -1, so the x axis turns to point down.
        float r = -m_rotation * kDegToRad;
        c = std::cos(r);
        s = std::sin(r);
    }
    AffineTransform t;
    t.a = c * m_scaleX;
    t.b = s * m_scaleX;
    t.c = -s * m_scaleY;
    t.d = c * m_scaleY;
    // Chosen so that the anchor lands exactly on the position. With position (100, 50), anchor
    // (20, 10), scale 2 and no rotation the offset is (60, 30), and 2 * 20 + 60 = 100.
    t.tx = m_position.x - (t.a * anchor.x + t.c * anchor.y);
    t.ty = m_position.y - (t.b * anchor.x + t.d * anchor.y);
    m_transform = t;
    m_transformDirty = false;
    return m_transform;
}

AffineTransform Node::getNodeToWorldTransform() const
{
    AffineTransform t = getNodeToParentTransform();
    // Each ancestor goes on the left because it applies after the transforms below it. The product
    // is not cached, so the cost grows with depth.
    for (const Node* p = m_parent; p; p = p->m_parent)
        t = p->getNodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return getWorldToNodeTransform().apply(worldPoint); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return getNodeToWorldTransform().apply(nodePoint); }

// In the parent's coordinates, from this node's own content size; children are not counted.
Rect Node::getBoundingBox() const { return getNodeToParentTransform().boundsOf(m_contentSize); }

bool Node::isVisibleInTree() const
{
    for (const Node* n = this; n; n = n->m_parent)
        if (!n->m_visible)
            return false;
    return true;
}

// --- life -------------------------------------------------------------------------

void Node::onEnter()
{
    // Set before the children are visited, so a child added by one of their hooks is entered by
    // addChild() itself.
    m_running = true;
    if (m_physicsBody)
        m_physicsBody->onNodeEnter(this);
    // Copy: an enter hook may add or remove children.
    std::vector<RefPtr<Node>> children(m_children.begin(), m_children.end());
    for (auto& child : children)
        if (child->m_parent == this && !child->m_running)
            child->onEnter();
}

void Node::onEnterTransitionDidFinish()
{
    // The copied references keep a child alive even if a sibling's hook removes it.
    std::vector<RefPtr<Node>> children(m_children.begin(), m_children.end());
    for (auto& child : children)
        if (child->m_parent == this)
            child->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart()
{
    std::vector<RefPtr<Node>> children(m_children.begin(), m_children.end());
    for (auto& child : children)
        if (child->m_parent == this)
            child->onExitTransitionDidStart();
}

void Node::onExit()
{
    // Cleared first, so a child added by an exit hook is not entered into a node that is leaving.
    m_running = false;
    if (m_physicsBody)
        m_physicsBody->onNodeExit(this);
    std::vector<RefPtr<Node>> children(m_children.begin(), m_children.end());
    for (auto& child : children)
        if (child->m_parent == this && child->m_running)
            child->onExit();
}

// Detaches the whole subtree from the managers and drops its physics bodies; a node that is added
// again later has to set these up anew.
void Node::cleanup()
{
    Director& d = Director::getInstance();
    d.getActionManager().removeAllActionsFromTarget(this);
    d.getScheduler().unscheduleAll(this);
    d.getEventDispatcher().removeEventListenersForTarget(this);
    // Otherwise a later scheduleUpdate() would return early and the node would get no updates.
    m_updateScheduled = false;
    if (m_physicsBody) {
        // The local reference keeps the body alive until detachFromNode() has returned.
        RefPtr<NodeAttachment> body = std::move(m_physicsBody);
        body->detachFromNode(this);
    }
    std::vector<RefPtr<Node>> children(m_children.begin(), m_children.end());
    for (auto& child : children)
        child->cleanup();
}

// Marks the nodes that are in the subtree now; a child added later does not take over the flag.
void Node::pause()
{
    m_paused = true;
    for (Node* child : m_children)
        child->pause();
}

// Also clears the flag of descendants that were paused on their own.
void Node::resume()
{
    m_paused = false;
    for (Node* child : m_children)
        child->resume();
}

// --- actions ------------------------------------------------------------------------

Action* Node::runAction(Action* action)
{
    assert(action && "runAction needs an action");
    if (!action)
        return nullptr;
    Director::getInstance().getActionManager().addAction(action, this);
    return action;
}

void Node::stopAllActions() { Director::getInstance().getActionManager().removeAllActionsFromTarget(this); }

Action* Node::getActionByTag(int tag) const
{
    return Director::getInstance().getActionManager().getActionByTag(tag, this);
}

size_t Node::getNumberOfRunningActions() const
{
    return Director::getInstance().getActionManager().getNumberOfRunningActionsInTarget(this);
}

// --- updates ------------------------------------------------------------------------

void Node::scheduleUpdate()
{
    if (m_updateScheduled)
        return;
    m_updateScheduled = true;
    Director::getInstance().getScheduler().scheduleUpdate(this);
}

void Node::unscheduleUpdate()
{
    if (!m_updateScheduled)
        return;
    m_updateScheduled = false;
    Director::getInstance().getScheduler().unscheduleUpdate(this);
}

void Node::schedule(std::function<void(float)> fn, const std::string& key, float interval, unsigned repeat, float delay)
{
    // Registered with this node as the target, so cleanup() and the destructor can withdraw it
    // without knowing the key.
    Director::getInstance().getScheduler().schedule(this, std::move(fn), key, interval, repeat, delay);
}

void Node::unschedule(const std::string& key) { Director::getInstance().getScheduler().unschedule(this, key); }

// --- physics ----------------------------------------------------------------------------

void Node::setPhysicsBody(NodeAttachment* body)
{
    // Setting the same body again would otherwise detach it and enter it anew.
    if (body == m_physicsBody.get())
        return;
    RefPtr<NodeAttachment> old = std::move(m_physicsBody);
    if (old)
        old->detachFromNode(this);
    m_physicsBody = body;
    // On a node that is not running the body waits for onEnter(). A null body just removes the old
    // one.
    if (body && m_running)
        body->onNodeEnter(this);
}

// --- drawing ---------------------------------------------------------------------------

void Node::visit(Renderer& renderer, const AffineTransform& parentTransform, float parentOpacity,
                 const Color3B& parentColor)
{
    if (!m_visible)
        return;
    AffineTransform t = parentTransform * getNodeToParentTransform();
    // An opacity of 51 is 0.2; under a parent at 0.5 it becomes 0.1, or stays 0.2 without
    // cascading.
    float opacity = (m_opacity / 255.f) * (m_cascadeOpacity ? parentOpacity : 1.f);
    Color3B color = m_color;
    // Integer arithmetic per channel: 128 under a parent's 128 gives 64, and a white parent
    // changes nothing.
    if (m_cascadeColor)
        color = Color3B(static_cast<uint8_t>(m_color.r * parentColor.r / 255),
                        static_cast<uint8_t>(m_color.g * parentColor.g / 255),
                        static_cast<uint8_t>(m_color.b * parentColor.b / 255));
    // The two loops below rely on this order: children with negative z come first and are drawn
    // beneath this node's own picture, the others over it.
    sortChildrenIfNeeded();
    size_t i = 0;
    for (; i < m_children.size() && m_children[i]->m_localZOrder < 0; ++i)
        m_children[i]->visit(renderer, t, opacity, color);
    draw(renderer, t, opacity, color);
    for (; i < m_children.size(); ++i)
        m_children[i]->visit(renderer, t, opacity, color);
}

// A plain node has no picture of its own; it only groups and places its children.
void Node::draw(Renderer&, const AffineTransform&, float, const Color3B&) {}

} // namespace engine
