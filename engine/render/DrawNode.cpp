/*
 * Turns rectangles, discs and convex polygons into one shared triangle list, which is sent to the
 * renderer in a single call. Rectangles and discs are reduced to corner lists and pass through
 * drawSolidPoly, the one place that appends vertices and indices. Shapes add up until clear(), and
 * later ones lie over earlier ones. Drawing tints a copy, so the stored colours stay as they were
 * given.
 */
#include "engine/render/DrawNode.h"

#include <cmath>

namespace engine {

RefPtr<DrawNode> DrawNode::create() { return createNode<DrawNode>(); }

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    // The corners go round the outline, as the fan needs; listed crosswise they would give a bow
    // tie.
    Vec2 pts[4] = {origin, {destination.x, origin.y}, destination, {origin.x, destination.y}};
    drawSolidPoly(pts, 4, color);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, float scaleX,
                               float scaleY, const Color4F& color)
{
    if (segments < 3)
        segments = 3;
    std::vector<Vec2> pts(segments);
    // With 4 segments the step is a quarter turn, so the corners sit at angle, angle + 90°, angle
    // + 180° and angle + 270°.
    const float step = 2.f * static_cast<float>(M_PI) / static_cast<float>(segments);
    for (unsigned i = 0; i < segments; ++i) {
        float a = angle + step * static_cast<float>(i);
        pts[i] = {center.x + radius * std::cos(a) * scaleX, center.y + radius * std::sin(a) * scaleY};
    }
    drawSolidPoly(pts.data(), pts.size(), color);
}

void DrawNode::drawSolidPoly(const Vec2* points, size_t count, const Color4F& color)
{
    if (!points || count < 3)
        return;
    Color4B c(color);
    // Indices count from the start of the whole list: a second rectangle has base 4 and uses
    // vertices 4 to 7.
    int base = static_cast<int>(m_vertices.size());
    for (size_t i = 0; i < count; ++i)
        m_vertices.push_back(Vertex{points[i], c, {}});
    // A fan from the first corner.
    for (size_t i = 1; i + 1 < count; ++i) {
        // A polygon of n corners gives n - 2 triangles: five corners make (0,1,2), (0,2,3) and
        // (0,3,4).
        m_indices.push_back(base);
        m_indices.push_back(base + static_cast<int>(i));
        m_indices.push_back(base + static_cast<int>(i + 1));
    }
}

void DrawNode::clear()
{
    m_vertices.clear();
    m_indices.clear();
}

void DrawNode::draw(Renderer& renderer, const AffineTransform& transform, float opacity, const Color3B& color)
{
    if (m_indices.empty() || opacity <= 0)
        return;
    // Tinting m_vertices in place would darken the shapes further with each draw. The scratch list
    // is a member so that its memory is reused.
    m_scratch.resize(m_vertices.size());
    for (size_t i = 0; i < m_vertices.size(); ++i) {
        const Color4B& c = m_vertices[i].color;
        m_scratch[i] = m_vertices[i];
        m_scratch[i].color =
            Color4B(static_cast<uint8_t>(c.r * color.r / 255), static_cast<uint8_t>(c.g * color.g / 255),
                    static_cast<uint8_t>(c.b * color.b / 255), static_cast<uint8_t>(c.a * opacity + 0.5f));
    }
    renderer.drawTriangles(nullptr, transform, m_scratch.data(), m_scratch.size(), m_indices.data(), m_indices.size(),
                           m_blend);
}

} // namespace engine
