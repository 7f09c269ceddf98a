#pragma once

#include "engine/render/BlendFunc.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

#include <vector>

namespace engine {

// Plain-colour shapes in the node's space. Their colours' alpha multiplies
// with the node's opacity, and the node's colour tints them. The content size
// stays as set (zero by default): the shapes do not change it.
class DrawNode : public Node {
public:
    static RefPtr<DrawNode> create();

    // The rectangle with corners `origin` and `destination`.
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // A disc of `segments` sides (at least 3); `angle` in radians turns the
    // first corner; scaleX, scaleY stretch it into an ellipse.
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, float scaleX, float scaleY,
                         const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, const Color4F& color)
    {
        drawSolidCircle(center, radius, angle, segments, 1, 1, color);
    }
    // A convex polygon.
    void drawSolidPoly(const Vec2* points, size_t count, const Color4F& color);
    void clear();
    // The shapes' corners in node space with their colours, in the order
    // drawn (a rectangle is its four corners).
    const std::vector<Vertex>& getVertices() const { return m_vertices; }

    void setBlendFunc(const BlendFunc& blend) { m_blend = blend; }
    const BlendFunc& getBlendFunc() const { return m_blend; }

    void draw(Renderer& renderer, const AffineTransform& transform, float opacity, const Color3B& color) override;

private:
    std::vector<Vertex> m_vertices; // colours before opacity and tint
    std::vector<int> m_indices;
    std::vector<Vertex> m_scratch;
    BlendFunc m_blend = BlendFunc::ALPHA;
};

} // namespace engine
