#pragma once

#include "engine/scene/Node.h"

#include <vector>

namespace engine {

class ParallaxNode;

// The parallax node's record of one child: the child sits at the node's
// position times `ratio`, plus `offset` (in the coordinates of the node's parent).
class PointObject : public Ref {
public:
    Node* getChild() const { return m_child.get(); }
    const Vec2& getRatio() const { return m_ratio; }
    void setRatio(const Vec2& ratio);
    const Vec2& getOffset() const { return m_offset; }
    // Moves the child at once.
    void setOffset(const Vec2& offset);

private:
    friend class ParallaxNode;
    PointObject(Node* child, Vec2 ratio, Vec2 offset, ParallaxNode* owner)
        : m_child(child), m_ratio(ratio), m_offset(offset), m_owner(owner)
    {
    }
    RefPtr<Node> m_child;
    Vec2 m_ratio, m_offset;
    ParallaxNode* m_owner;
};

// Moves each child by its own fraction of the node's movement: a scrolling
// background of layers. Children keep their positions up to date whenever the
// node moves or an offset changes, so they can be read in the frame update.
class ParallaxNode : public Node {
public:
    static RefPtr<ParallaxNode> create();
    ~ParallaxNode() override;

    using Node::addChild;
    void addChild(Node* child, int localZOrder, const Vec2& ratio, const Vec2& offset);
    void addChild(const RefPtr<Node>& child, int localZOrder, const Vec2& ratio, const Vec2& offset)
    {
        addChild(child.get(), localZOrder, ratio, offset);
    }
    // One record per child, in the order the children were added.
    const std::vector<RefPtr<PointObject>>& getParallaxArray() const { return m_records; }

    using Node::setPosition;
    void setPosition(const Vec2& p) override;

private:
    friend class PointObject;
    void place(PointObject& record);
    std::vector<RefPtr<PointObject>> m_records;
};

} // namespace engine
