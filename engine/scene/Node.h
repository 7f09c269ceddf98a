#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Action;
class ActionManager;
struct ActionEntry;
class PhysicsBody;
class Renderer;
class Scene;
class Node;

// Something a module attaches to a node (the physics body). The node keeps a
// reference and tells it when it enters or leaves a running scene and when it
// is cleaned up or destroyed.
class NodeAttachment : public Ref {
public:
    virtual void onNodeEnter(Node* node) { (void)node; }
    virtual void onNodeExit(Node* node) { (void)node; }
    // The node is going away or dropping the attachment; forget it.
    virtual void detachFromNode(Node* node) = 0;
};

// A node of the scene graph. Children are kept sorted by z-order, then by the
// order in which they were added. Positions are in the parent's space with y up.
class Node : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    static RefPtr<Node> create();
    Node();
    ~Node() override;

    // Two-step construction: subclasses set themselves up here.
    virtual bool init() { return true; }

    // --- hierarchy ---------------------------------------------------------
    void addChild(Node* child);
    void addChild(Node* child, int localZOrder);
    void addChild(Node* child, int localZOrder, int tag);
    void addChild(const RefPtr<Node>& child) { addChild(child.get()); }
    void addChild(const RefPtr<Node>& child, int z) { addChild(child.get(), z); }
    void addChild(const RefPtr<Node>& child, int z, int tag) { addChild(child.get(), z, tag); }
    // Removing with clean-up stops the child's actions, updates and listeners.
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    Node* getChildByTag(int tag) const;
    // Children in drawing order (z-order, then order of arrival).
    const std::vector<Node*>& getChildren() const;
    size_t getChildrenCount() const { return m_children.size(); }
    Node* getParent() const { return m_parent; }
    Scene* getScene() const;

    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    const std::string& getName() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    int getLocalZOrder() const { return m_localZOrder; }
    void setLocalZOrder(int z);

    // --- geometry ----------------------------------------------------------
    virtual void setPosition(const Vec2& p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return m_position; }
    float getPositionX() const { return m_position.x; }
    float getPositionY() const { return m_position.y; }
    void setPositionX(float x) { setPosition(Vec2(x, m_position.y)); }
    void setPositionY(float y) { setPosition(Vec2(m_position.x, y)); }
    void setAnchorPoint(const Vec2& a);
    const Vec2& getAnchorPoint() const { return m_anchor; }
    Vec2 getAnchorPointInPoints() const
    {
        return {m_anchor.x * m_contentSize.width, m_anchor.y * m_contentSize.height};
    }
    // Layers and scenes put their origin at the position instead of the anchor.
    void setIgnoreAnchorPointForPosition(bool ignore);
    virtual void setContentSize(const Size& s);
    const Size& getContentSize() const { return m_contentSize; }
    void setScale(float s);
    void setScale(float sx, float sy);
    float getScale() const { return m_scaleX; }
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    // Degrees, clockwise.
    void setRotation(float degrees);
    float getRotation() const { return m_rotation; }

    // Bounding box of the content rectangle, in the parent's space.
    Rect getBoundingBox() const;
    const AffineTransform& getNodeToParentTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;

    // --- look --------------------------------------------------------------
    virtual void setVisible(bool v) { m_visible = v; }
    bool isVisible() const { return m_visible; }
    // True when this node and every ancestor is visible.
    bool isVisibleInTree() const;
    virtual void setOpacity(uint8_t o) { m_opacity = o; }
    uint8_t getOpacity() const { return m_opacity; }
    virtual void setColor(const Color3B& c) { m_color = c; }
    const Color3B& getColor() const { return m_color; }
    // A node's opacity multiplies into its children (on by default).
    void setCascadeOpacityEnabled(bool on) { m_cascadeOpacity = on; }
    void setCascadeColorEnabled(bool on) { m_cascadeColor = on; }

    // --- life in the running scene ------------------------------------------
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    bool isRunning() const { return m_running; }
    // Stops actions, updates and listeners of this node and everything below.
    virtual void cleanup();

    // Pausing stops actions, the frame update and the listeners of this node
    // and of everything below it; resume starts them all again.
    virtual void pause();
    virtual void resume();
    bool isPaused() const { return m_paused; }
    // Running, not paused: actions, updates and listeners are live.
    bool isActive() const { return m_running && !m_paused; }

    // --- actions -------------------------------------------------------------
    Action* runAction(Action* action);
    Action* runAction(const RefPtr<Action>& action) { return runAction(action.get()); }
    void stopAllActions();
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // --- frame update -----------------------------------------------------------
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt) { (void)dt; }
    // A callback every `interval` seconds (0: every frame), `repeat` extra times
    // (kRepeatForever for no end), first after `delay`.
    static constexpr unsigned kRepeatForever = ~0u;
    void schedule(std::function<void(float)> fn, const std::string& key, float interval = 0,
                  unsigned repeat = kRepeatForever, float delay = 0);
    void unschedule(const std::string& key);

    // --- physics -------------------------------------------------------------
    void setPhysicsBody(NodeAttachment* body);
    NodeAttachment* getPhysicsAttachment() const { return m_physicsBody.get(); }
    // Typed access where the physics module's header is included.
    template <class T = PhysicsBody>
    T* getPhysicsBody() const
    {
        return static_cast<T*>(m_physicsBody.get());
    }

    // --- drawing -------------------------------------------------------------
    // Walks this node and its children in drawing order.
    virtual void visit(Renderer& renderer, const AffineTransform& parentTransform, float parentOpacity,
                       const Color3B& parentColor);
    // Draws this node's own content; `opacity` is 0..1 with cascades applied.
    virtual void draw(Renderer& renderer, const AffineTransform& transform, float opacity, const Color3B& color);

protected:
    void sortChildrenIfNeeded() const;
    void markTransformDirty() { m_transformDirty = true; }

private:
    friend class Scene;
    friend class ActionManager;

    Node* m_parent = nullptr;
    mutable std::vector<Node*> m_children; // owned: one reference each
    mutable bool m_childrenDirty = false;
    uint64_t m_orderOfArrival = 0;
    int m_tag = kInvalidTag;
    std::string m_name;
    int m_localZOrder = 0;

    Vec2 m_position;
    Vec2 m_anchor;
    Size m_contentSize;
    float m_scaleX = 1, m_scaleY = 1;
    float m_rotation = 0;
    bool m_ignoreAnchor = false;
    mutable AffineTransform m_transform;
    mutable bool m_transformDirty = true;

    bool m_visible = true;
    uint8_t m_opacity = 255;
    Color3B m_color = Color3B::WHITE;
    bool m_cascadeOpacity = true;
    bool m_cascadeColor = false;

    bool m_running = false;
    bool m_paused = false;
    bool m_updateScheduled = false;
    ActionEntry* m_actionEntry = nullptr; // the action manager's, while actions run
    RefPtr<NodeAttachment> m_physicsBody;
};

// Creates a node subclass the engine way: allocate, then init(); a failed init
// gives nullptr.
template <class T, class... Args>
RefPtr<T> createNode(Args&&... args)
{
    RefPtr<T> n = RefPtr<T>::adopt(new T(std::forward<Args>(args)...));
    if (!n->init())
        return nullptr;
    return n;
}

} // namespace engine
