#include "engine/render/ParallaxNode.h"

#include <algorithm>

namespace engine {

void PointObject::setRatio(const Vec2& ratio)
{
    m_ratio = ratio;
    if (m_owner)
        m_owner->place(*this);
}

void PointObject::setOffset(const Vec2& offset)
{
    m_offset = offset;
    if (m_owner)
        m_owner->place(*this);
}

RefPtr<ParallaxNode> ParallaxNode::create() { return createNode<ParallaxNode>(); }

ParallaxNode::~ParallaxNode()
{
    for (auto& r : m_records)
        r->m_owner = nullptr;
}

void ParallaxNode::addChild(Node* child, int localZOrder, const Vec2& ratio, const Vec2& offset)
{
    if (!child)
        return;
    Node::addChild(child, localZOrder);
    m_records.push_back(RefPtr<PointObject>::adopt(new PointObject(child, ratio, offset, this)));
    place(*m_records.back());
}

void ParallaxNode::setPosition(const Vec2& p)
{
    Node::setPosition(p);
    for (auto& r : m_records)
        place(*r);
}

// In the parent's space the child lands at position * ratio + offset; its
// position inside this node is that less this node's own position.
void ParallaxNode::place(PointObject& r)
{
    Node* child = r.getChild();
    if (!child || child->getParent() != this)
        return;
    const Vec2& pos = getPosition();
    child->setPosition(Vec2(-pos.x + pos.x * r.m_ratio.x + r.m_offset.x, -pos.y + pos.y * r.m_ratio.y + r.m_offset.y));
}

} // namespace engine
