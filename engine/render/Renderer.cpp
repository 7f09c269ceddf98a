#include "engine/render/Renderer.h"

#include "engine/base/Log.h"
#include "engine/render/AlphaCoverage.h"
#include "engine/render/PrescaledAtlas.h"
#include "engine/render/Texture.h"

#include <SDL_image.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

constexpr int kQuadIndices[6] = {0, 1, 2, 2, 1, 3};
constexpr float kSizeSlack = 1.f / 64;
constexpr size_t kSolidReserved = 512; // vertices of one piece of solid geometry (a disc has 50)

SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b)
{
    SDL_Rect r;
    if (!SDL_IntersectRect(&a, &b, &r))
        return SDL_Rect{0, 0, 0, 0};
    return r;
}

} // namespace

namespace {
bool isSoftware(SDL_Renderer* renderer)
{
    SDL_RendererInfo info;
    return renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}
} // namespace

Renderer::Renderer(SDL_Renderer* renderer) : m_renderer(renderer), m_software(isSoftware(renderer))
{
    m_solid.reserve(kSolidReserved);
    if (m_software)
        m_atlas = std::make_unique<PrescaledAtlas>(renderer);
    updateViewFromDirector();
}

Renderer::Renderer(SDL_Renderer* renderer, float targetHeight)
    : m_renderer(renderer), m_fixedView(true), m_targetHeight(targetHeight), m_software(isSoftware(renderer))
{
    m_solid.reserve(kSolidReserved);
    m_view = {1, 0, 0, -1, 0, targetHeight};
}

Renderer::~Renderer()
{
    m_atlas.reset();
    m_batchTexture = nullptr;
    if (!m_borrowed)
        Texture::releaseDeviceTextures(m_renderer);
}

void Renderer::updateViewFromDirector()
{
    if (m_fixedView)
        return;
    const Director& d = Director::getInstance();
    float s = d.getViewScale();
    Vec2 off = d.getViewOffset();
    float h = d.getDesignResolutionSize().height;
    m_view = {s, 0, 0, -s, off.x, off.y + h * s};
}

// --- frame ------------------------------------------------------------------------------

void Renderer::beginFrame()
{
    updateViewFromDirector();
    m_stats = {};
    if (m_atlas) {
        const uint64_t rebuilds = m_atlas->rebuilds();
        m_atlas->update();
        if (m_atlas->rebuilds() != rebuilds)
            m_stats.atlasCopies = static_cast<int>(m_atlas->copiedInLastRebuild());
    }
    if (SDL_GetRendererOutputSize(m_renderer, &m_outputWidth, &m_outputHeight) != 0)
        m_outputWidth = m_outputHeight = 0;
    m_clips.clear();
    SDL_RenderSetClipRect(m_renderer, nullptr);
    // Not in the first frame: that one must be on screen at once.
    if (!m_primed && ++m_framesBegun == 2)
        primePipelines();
    SDL_SetRenderDrawColor(m_renderer, m_clearColor.r, m_clearColor.g, m_clearColor.b, m_clearColor.a);
    SDL_RenderClear(m_renderer);
}

void Renderer::primePipelines()
{
    m_primed = true;
    if (!m_renderer || m_software)
        return;
    SDL_Texture* white = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (white) {
        const Uint32 px = 0xffffffff;
        SDL_UpdateTexture(white, nullptr, &px, 4);
    }
    const SDL_Vertex v[3] = {{{0, 0}, {255, 255, 255, 128}, {0, 0}},
                             {{1, 0}, {200, 200, 200, 255}, {1, 0}},
                             {{0, 1}, {255, 255, 255, 255}, {0, 1}}};
    for (SDL_BlendMode b : {SDL_BLENDMODE_NONE, SDL_BLENDMODE_BLEND, SDL_BLENDMODE_ADD, SDL_BLENDMODE_MOD}) {
        SDL_SetRenderDrawBlendMode(m_renderer, b);
        SDL_RenderGeometry(m_renderer, nullptr, v, 3, nullptr, 0);
        if (!white)
            continue;
        SDL_SetTextureBlendMode(white, b);
        for (SDL_ScaleMode m : {SDL_ScaleModeNearest, SDL_ScaleModeLinear}) {
            SDL_SetTextureScaleMode(white, m);
            SDL_RenderGeometry(m_renderer, white, v, 3, nullptr, 0);
        }
    }
    SDL_RenderFlush(m_renderer);
    if (white)
        SDL_DestroyTexture(white);
}

void Renderer::drawScene(Scene& scene, float opacity)
{
    scene.visit(*this, AffineTransform::IDENTITY, std::clamp(opacity, 0.f, 1.f), Color3B::WHITE);
}

void Renderer::drawCurtain(const Color4F& color)
{
    Size s = Director::getInstance().getDesignResolutionSize();
    Color4B c(color);
    Vertex v[4] = {{{0, 0}, c, {}}, {{s.width, 0}, c, {}}, {{0, s.height}, c, {}}, {{s.width, s.height}, c, {}}};
    drawTriangles(nullptr, AffineTransform::IDENTITY, v, 4, kQuadIndices, 6);
}

void Renderer::endFrame()
{
    flush();
    m_lastStats = m_stats;
    if (!m_pendingShot.empty()) {
        m_shotOk = saveScreenshot(m_pendingShot);
        m_pendingShot.clear();
    }
    ++m_framesEnded;
    if (m_present)
        SDL_RenderPresent(m_renderer);
    else
        SDL_RenderFlush(m_renderer);
}

// --- geometry ---------------------------------------------------------------------------

void Renderer::drawQuad(Texture* texture, const AffineTransform& transform, const Vertex quad[4],
                        const BlendFunc& blend)
{
    drawQuads(texture, transform, quad, 1, blend);
}

// SDL's software renderer draws a textured upright quad of one colour whose
// corners all sample one texel as a filled rectangle, as it draws a plain one. Other
// triangles it fills texel by texel, with 32-bit sums of the texel's
// coordinate times four times the triangle's area: they join only where that
// cannot overflow (a crash, or wrong texels).
bool Renderer::takesSolid(const Texture* texture, const Rect& pixels, bool upright) const
{
    if (!texture || !texture->hasWhite())
        return false;
    if (!m_software || upright)
        return true;
    const Vec2 uv = whiteTexel(texture);
    const double texel = std::max(uv.x * texture->getPixelsWide(), uv.y * texture->getPixelsHigh()) + 1; // pixels
    return texel * 4 * pixels.size.width * pixels.size.height < 2147483648.0;
}

Vec2 Renderer::whiteTexel(const Texture* texture)
{
    const Rect& uv = texture->getWhiteUV();
    return {uv.getMidX(), uv.getMidY()};
}

const Vertex* Renderer::joinBatch(Texture*& texture, const BlendFunc& blend, const AffineTransform& m,
                                  const Vertex* vertices, size_t count, bool upright)
{
    const SDL_BlendMode mode = blend.toSDL();
    if (mode != m_batchBlend)
        return vertices;
    if (!texture && m_batchTexture) {
        // Solid geometry joins the picture being collected.
        Vec2 lo = m.apply(vertices[0].position), hi = lo;
        for (size_t i = 1; i < count; ++i) {
            const Vec2 p = m.apply(vertices[i].position);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        if (!takesSolid(m_batchTexture, Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y), upright))
            return vertices;
        const Vec2 uv = whiteTexel(m_batchTexture);
        m_solid.assign(vertices, vertices + count);
        for (Vertex& v : m_solid)
            v.texCoord = uv;
        texture = m_batchTexture;
        return m_solid.data();
    }
    if (texture && !m_batchTexture && !m_batchDevice && !m_indices.empty() &&
        takesSolid(texture, m_solidBounds, m_solidUpright)) {
        // The solid geometry collected so far joins this picture.
        const Vec2 uv = whiteTexel(texture);
        for (SDL_Vertex& v : m_vertices)
            v.tex_coord = {uv.x, uv.y};
        m_batchTexture = texture;
    }
    return vertices;
}

void Renderer::drawQuads(Texture* texture, const AffineTransform& transform, const Vertex* quads, size_t count,
                         const BlendFunc& blend)
{
    if (count == 0)
        return;
    m_stats.quads += static_cast<int>(count);
    m_stats.triangles += static_cast<int>(count * 2);
    addQuads(texture, transform, quads, count, blend);
}

namespace {
bool oneColour(const Vertex* quad)
{
    for (int i = 1; i < 4; ++i)
        if (std::memcmp(&quad[i].color, &quad[0].color, sizeof(Color4B)) != 0)
            return false;
    return true;
}
} // namespace

// Screen-upright quads (every sprite, and solid rectangles) in the order
// SDL's software renderer turns into one copy or fill each.
void Renderer::addQuads(Texture* texture, const AffineTransform& transform, const Vertex* quads, size_t count,
                        const BlendFunc& blend)
{
    if (!m_clips.empty() && (m_clips.back().w <= 0 || m_clips.back().h <= 0))
        return;
    const AffineTransform m = m_view * transform;
    if (m_atlas && m_prescaling && texture && count == 1 && drawPrescaled(texture, m, quads, blend))
        return;
    const bool solid = !texture;
    bool upright = solid;
    for (size_t q = 0; upright && q < count; ++q) {
        const Vertex* c = quads + 4 * q;
        const Vec2 bl = m.apply(c[0].position), br = m.apply(c[1].position), tl = m.apply(c[2].position),
                   tr = m.apply(c[3].position);
        upright = bl.y == br.y && tl.y == tr.y && bl.x == tl.x && br.x == tr.x && oneColour(c);
    }
    quads = joinBatch(texture, blend, m, quads, count * 4, upright);
    prepareBatch(texture, blend, count * 4);
    const int base = static_cast<int>(m_vertices.size());
    const AlphaCoverage* coverage =
        texture && m_trimming && !m_software && leavesClearAlone(m_batchBlend) && m.b == 0 && m.c == 0
            ? texture->getAlphaCoverage()
            : nullptr;
    for (size_t q = 0; q < count; ++q) {
        SDL_Vertex corners[4];
        for (int i = 0; i < 4; ++i) {
            const Vertex& v = quads[4 * q + i];
            corners[i] = SDL_Vertex{
                {m.a * v.position.x + m.c * v.position.y + m.tx, m.b * v.position.x + m.d * v.position.y + m.ty},
                {v.color.r, v.color.g, v.color.b, v.color.a},
                {v.texCoord.x, v.texCoord.y}};
        }
        if (coverage && addUncovered(*texture, *coverage, corners))
            continue;
        const int first = static_cast<int>(m_vertices.size());
        m_vertices.insert(m_vertices.end(), corners, corners + 4);
        for (int k : kQuadIndices)
            m_indices.push_back(first + k);
    }
    if (solid && !texture)
        noteSolid(base, upright);
}

// Straight alpha and additive light leave the target as it was where the
// picture's alpha is 0.
bool Renderer::leavesClearAlone(SDL_BlendMode mode) { return mode == SDL_BLENDMODE_BLEND || mode == SDL_BLENDMODE_ADD; }

// A large quad upright on the target, its picture the right way round, is
// drawn as runs of the cells of its picture that are not clear: a GPU then
// shades only those pixels (most of a layer of clouds is sky). The runs share
// their edges exactly, so every pixel is drawn once, as before. False when the
// quad is not such a quad (draw it whole).
bool Renderer::addUncovered(const Texture& texture, const AlphaCoverage& coverage, const SDL_Vertex c[4])
{
    constexpr int C = AlphaCoverage::kCell;
    constexpr float kMinTexels = 16.f * C * C;
    // Corners bottom-left, bottom-right, top-left, top-right; the target's y runs down.
    const float X0 = c[0].position.x, X1 = c[1].position.x, Y0 = c[2].position.y, Y1 = c[0].position.y;
    const float uL = c[0].tex_coord.x, uR = c[1].tex_coord.x, vT = c[2].tex_coord.y, vB = c[0].tex_coord.y;
    if (c[2].position.x != X0 || c[3].position.x != X1 || c[1].position.y != Y1 || c[3].position.y != Y0 ||
        c[2].tex_coord.x != uL || c[3].tex_coord.x != uR || c[1].tex_coord.y != vB || c[3].tex_coord.y != vT)
        return false;
    if (!(X0 < X1 && Y0 < Y1 && uL < uR && vT < vB))
        return false;
    for (int i = 1; i < 4; ++i)
        if (std::memcmp(&c[i].color, &c[0].color, sizeof(SDL_Color)) != 0)
            return false;
    const float W = static_cast<float>(texture.getPixelsWide()), H = static_cast<float>(texture.getPixelsHigh());
    const float tx0 = uL * W, tx1 = uR * W, ty0 = vT * H, ty1 = vB * H; // texels
    if ((tx1 - tx0) * (ty1 - ty0) < kMinTexels)
        return false;

    const int c0 = static_cast<int>(std::floor(tx0 / C)), c1 = static_cast<int>(std::ceil(tx1 / C));
    const int r0 = static_cast<int>(std::floor(ty0 / C)), r1 = static_cast<int>(std::ceil(ty1 / C));
    constexpr int kMaxRuns = 64; // runs in a row of 128 cells (4096 texels) at most
    if (c1 - c0 > 2 * kMaxRuns)
        return false;
    // Cell boundaries on the target and in the picture; the outer ones are the quad's own.
    auto xAt = [&](int k) { return k == c0 ? X0 : k == c1 ? X1 : X0 + (X1 - X0) * ((k * C - tx0) / (tx1 - tx0)); };
    auto uAt = [&](int k) { return k == c0 ? uL : k == c1 ? uR : static_cast<float>(k * C) / W; };
    auto yAt = [&](int k) { return k == r0 ? Y0 : k == r1 ? Y1 : Y0 + (Y1 - Y0) * ((k * C - ty0) / (ty1 - ty0)); };
    auto vAt = [&](int k) { return k == r0 ? vT : k == r1 ? vB : static_cast<float>(k * C) / H; };
    const SDL_Color colour = c[0].color;
    auto add = [&](int a, int b, int top, int bottom) {
        const float left = xAt(a), right = xAt(b), uLeft = uAt(a), uRight = uAt(b);
        const float y0 = yAt(top), y1 = yAt(bottom), vTop = vAt(top), vBottom = vAt(bottom);
        const int first = static_cast<int>(m_vertices.size());
        m_vertices.push_back(SDL_Vertex{{left, y1}, colour, {uLeft, vBottom}});
        m_vertices.push_back(SDL_Vertex{{right, y1}, colour, {uRight, vBottom}});
        m_vertices.push_back(SDL_Vertex{{left, y0}, colour, {uLeft, vTop}});
        m_vertices.push_back(SDL_Vertex{{right, y0}, colour, {uRight, vTop}});
        for (int k : kQuadIndices)
            m_indices.push_back(first + k);
    };
    // A run goes on down while the rows below have the very same run, so a
    // blob or an opaque stretch is one quad (fewer triangles to set up).
    struct Run {
        int a, b, top; // cells [a, b) of rows [top, ...)
    };
    Run open[kMaxRuns], next[kMaxRuns];
    int opened = 0;
    bool leftOut = false;
    for (int r = r0; r < r1; ++r) {
        int count = 0, kept = 0;
        for (int a = c0; a < c1;) {
            if (coverage.isClear(a, r)) {
                leftOut = true;
                ++a;
                continue;
            }
            int b = a + 1;
            while (b < c1 && !coverage.isClear(b, r))
                ++b;
            // Both lists run left to right: the open run it continues is at or after `kept`.
            while (kept < opened && open[kept].a < a) {
                add(open[kept].a, open[kept].b, open[kept].top, r);
                ++kept;
            }
            if (kept < opened && open[kept].a == a && open[kept].b == b)
                next[count++] = open[kept++];
            else
                next[count++] = Run{a, b, r};
            a = b;
        }
        for (; kept < opened; ++kept)
            add(open[kept].a, open[kept].b, open[kept].top, r);
        std::copy(next, next + count, open);
        opened = count;
    }
    for (int i = 0; i < opened; ++i)
        add(open[i].a, open[i].b, open[i].top, r1);
    if (leftOut)
        ++m_stats.trimmedQuads;
    return true;
}

namespace {

// The corners of a solid rectangle drawn as two triangles that meet along a
// diagonal, in drawQuad's order (bottom-left, bottom-right, top-left,
// top-right); false for any other shape.
bool asUprightQuad(const AffineTransform& m, const Vertex* v, const int* indices, Vertex quad[4])
{
    Vec2 p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = m.apply(v[i].position);
    const float x0 = std::min({p[0].x, p[1].x, p[2].x, p[3].x}), x1 = std::max({p[0].x, p[1].x, p[2].x, p[3].x});
    const float y0 = std::min({p[0].y, p[1].y, p[2].y, p[3].y}), y1 = std::max({p[0].y, p[1].y, p[2].y, p[3].y});
    // Screen y runs down: the bottom-left corner is (x0, y1).
    const Vec2 corners[4] = {{x0, y1}, {x1, y1}, {x0, y0}, {x1, y0}};
    int at[4] = {-1, -1, -1, -1}; // corner k is vertex at[k]
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            if (at[k] < 0 && p[i].x == corners[k].x && p[i].y == corners[k].y) {
                at[k] = i;
                break;
            }
    for (int k = 0; k < 4; ++k)
        if (at[k] < 0)
            return false;
    // The triangles share exactly one diagonal: bottom-left and top-right, or bottom-right and top-left.
    int uses[4] = {0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        if (indices[i] < 0 || indices[i] > 3)
            return false;
        ++uses[indices[i]];
    }
    const bool diagonal = (uses[at[0]] == 2 && uses[at[3]] == 2) || (uses[at[1]] == 2 && uses[at[2]] == 2);
    if (!diagonal || uses[0] + uses[1] + uses[2] + uses[3] != 6 || !uses[0] || !uses[1] || !uses[2] || !uses[3])
        return false;
    for (int k = 0; k < 4; ++k)
        quad[k] = v[at[k]];
    return true;
}

} // namespace

void Renderer::drawTriangles(Texture* texture, const AffineTransform& transform, const Vertex* vertices,
                             size_t vertexCount, const int* indices, size_t indexCount, const BlendFunc& blend)
{
    if (vertexCount == 0 || indexCount < 3)
        return;
    m_stats.triangles += static_cast<int>(indexCount / 3);
    const AffineTransform m = m_view * transform;
    Vertex quad[4];
    if (!texture && vertexCount == 4 && indexCount == 6 && asUprightQuad(m, vertices, indices, quad)) {
        addQuads(nullptr, transform, quad, 1, blend);
        return;
    }
    if (!m_clips.empty() && (m_clips.back().w <= 0 || m_clips.back().h <= 0))
        return;
    const bool solid = !texture;
    vertices = joinBatch(texture, blend, m, vertices, vertexCount, false);
    prepareBatch(texture, blend, vertexCount);
    int base = static_cast<int>(m_vertices.size());
    for (size_t i = 0; i < vertexCount; ++i) {
        const Vertex& v = vertices[i];
        Vec2 p = m.apply(v.position);
        m_vertices.push_back(
            SDL_Vertex{{p.x, p.y}, {v.color.r, v.color.g, v.color.b, v.color.a}, {v.texCoord.x, v.texCoord.y}});
    }
    // Whole triangles only; one with an index out of range is dropped.
    for (size_t i = 0; i + 3 <= indexCount; i += 3) {
        int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        int n = static_cast<int>(vertexCount);
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n)
            continue;
        m_indices.push_back(base + a);
        m_indices.push_back(base + b);
        m_indices.push_back(base + c);
    }
    if (solid && !texture)
        noteSolid(base, false);
}

// A batch of solid geometry keeps where its pixels lie and whether it is all
// upright rectangles, to tell whether the next picture may take it.
void Renderer::noteSolid(int firstVertex, bool upright)
{
    float x0 = m_vertices[firstVertex].position.x, x1 = x0;
    float y0 = m_vertices[firstVertex].position.y, y1 = y0;
    for (size_t i = static_cast<size_t>(firstVertex); i < m_vertices.size(); ++i) {
        x0 = std::min(x0, m_vertices[i].position.x);
        x1 = std::max(x1, m_vertices[i].position.x);
        y0 = std::min(y0, m_vertices[i].position.y);
        y1 = std::max(y1, m_vertices[i].position.y);
    }
    if (firstVertex > 0) {
        x0 = std::min(x0, m_solidBounds.getMinX());
        y0 = std::min(y0, m_solidBounds.getMinY());
        x1 = std::max(x1, m_solidBounds.getMaxX());
        y1 = std::max(y1, m_solidBounds.getMaxY());
        upright = upright && m_solidUpright;
    }
    m_solidBounds = Rect(x0, y0, x1 - x0, y1 - y0);
    m_solidUpright = upright;
}

// A quad that SDL's software renderer would draw as one blit (upright in the
// target, one colour, not mirrored), wide enough to keep: drawn from the atlas
// when it holds it, at the whole pixels SDL would pick. Unscaled ones are
// held too, so that they do not split the batch of the backdrops around them.
bool Renderer::drawPrescaled(Texture* texture, const AffineTransform& m, const Vertex q[4], const BlendFunc& blend)
{
    if (m.b != 0 || m.c != 0)
        return false;
    const Color4B& c = q[0].color;
    for (int i = 1; i < 4; ++i)
        if (q[i].color.r != c.r || q[i].color.g != c.g || q[i].color.b != c.b || q[i].color.a != c.a)
            return false;
    Vec2 p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = m.apply(q[i].position);
    const float x0 = std::min({p[0].x, p[1].x, p[2].x, p[3].x}), x1 = std::max({p[0].x, p[1].x, p[2].x, p[3].x});
    const float y0 = std::min({p[0].y, p[1].y, p[2].y, p[3].y}), y1 = std::max({p[0].y, p[1].y, p[2].y, p[3].y});
    // Each corner on the rectangle, the texture running the same way as the target.
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    for (int i = 0; i < 4; ++i) {
        const bool left = p[i].x == x0, top = p[i].y == y0;
        if (left == (p[i].x == x1) || top == (p[i].y == y1))
            return false;
        (left ? u0 : u1) = q[i].texCoord.x;
        (top ? v0 : v1) = q[i].texCoord.y;
    }
    for (int i = 0; i < 4; ++i)
        if (q[i].texCoord.x != (p[i].x == x0 ? u0 : u1) || q[i].texCoord.y != (p[i].y == y0 ? v0 : v1))
            return false;
    if (!(u0 < u1 && v0 < v1))
        return false;

    // The source rectangle as SDL reads it from the texture coordinates.
    const float tw = static_cast<float>(texture->getPixelsWide()), th = static_cast<float>(texture->getPixelsHigh());
    PrescaledAtlas::Key key;
    key.src.x = static_cast<int>(u0 * tw);
    key.src.y = static_cast<int>(v0 * th);
    key.src.w = static_cast<int>(u1 * tw - static_cast<float>(key.src.x));
    key.src.h = static_cast<int>(v1 * th - static_cast<float>(key.src.y));
    // Whole pixels as SDL truncates them, but a size a rounding error short
    // of a whole one counts as that one (else a tile would be a pixel
    // narrower in some frames).
    key.w = static_cast<int>(x1 - x0 + kSizeSlack);
    key.h = static_cast<int>(y1 - y0 + kSizeSlack);
    if (key.src.w <= 0 || key.src.h <= 0 || key.h <= 0 || !PrescaledAtlas::wideEnough(key.w, m_outputWidth))
        return false;
    key.texture = texture;
    key.version = texture->getVersion();
    key.r = c.r;
    key.g = c.g;
    key.b = c.b;
    // SDL truncates the corner to whole pixels; the size stays the one kept.
    const int left = static_cast<int>(x0), top = static_cast<int>(y0);
    key.top = std::clamp(-top, 0, key.h);
    key.bottom = std::clamp(m_outputHeight - top, 0, key.h);
    if (key.top >= key.bottom)
        return false; // above or below the target: SDL draws nothing of it
    PrescaledAtlas::Place at;
    if (!m_atlas->find(key, at))
        return false;

    prepareBatch(nullptr, blend, 4, at.texture);
    const float x = static_cast<float>(left), xr = x + static_cast<float>(key.w);
    const float y = static_cast<float>(top + key.top), yb = static_cast<float>(top + key.bottom);
    const SDL_Color white{255, 255, 255, c.a};
    const int base = static_cast<int>(m_vertices.size());
    m_vertices.push_back(SDL_Vertex{{x, yb}, white, {at.u0, at.v1}});
    m_vertices.push_back(SDL_Vertex{{xr, yb}, white, {at.u1, at.v1}});
    m_vertices.push_back(SDL_Vertex{{x, y}, white, {at.u0, at.v0}});
    m_vertices.push_back(SDL_Vertex{{xr, y}, white, {at.u1, at.v0}});
    for (int k : kQuadIndices)
        m_indices.push_back(base + k);
    return true;
}

void Renderer::prepareBatch(Texture* texture, const BlendFunc& blend, size_t vertexCount, SDL_Texture* device)
{
    SDL_BlendMode mode = blend.toSDL();
    if (texture != m_batchTexture || device != m_batchDevice || mode != m_batchBlend)
        flush();
    m_batchTexture = texture;
    m_batchDevice = device;
    m_batchBlend = mode;
    m_vertices.reserve(m_vertices.size() + vertexCount);
}

void Renderer::flush()
{
    // The next geometry starts a batch of its own (and never looks at a
    // picture that may be gone by then).
    Texture* texture = m_batchTexture;
    SDL_Texture* device = m_batchDevice;
    m_batchTexture = nullptr;
    m_batchDevice = nullptr;
    if (!m_indices.empty())
        send(texture, device);
    m_vertices.clear();
    m_indices.clear();
}

void Renderer::send(Texture* texture, SDL_Texture* device)
{
    SDL_Texture* tex = device;
    if (tex) {
        SDL_SetTextureBlendMode(tex, m_batchBlend);
    } else if (texture) {
        tex = texture->getDeviceTexture(m_renderer);
        if (!tex)
            return;
        SDL_SetTextureBlendMode(tex, m_batchBlend);
    } else {
        SDL_SetRenderDrawBlendMode(m_renderer, m_batchBlend);
    }
    if (SDL_RenderGeometry(m_renderer, tex, m_vertices.data(), static_cast<int>(m_vertices.size()), m_indices.data(),
                           static_cast<int>(m_indices.size())) != 0) {
        log(LogLevel::Warn, "Renderer: SDL_RenderGeometry failed: %s", SDL_GetError());
    }
    ++m_stats.drawCalls;
}

// --- clipping ---------------------------------------------------------------------------

void Renderer::pushClip(const Rect& r)
{
    flush();
    Vec2 a = m_view.apply(r.origin);
    Vec2 b = m_view.apply({r.getMaxX(), r.getMaxY()});
    int x0 = static_cast<int>(std::floor(std::min(a.x, b.x) + 0.5f));
    int y0 = static_cast<int>(std::floor(std::min(a.y, b.y) + 0.5f));
    int x1 = static_cast<int>(std::floor(std::max(a.x, b.x) + 0.5f));
    int y1 = static_cast<int>(std::floor(std::max(a.y, b.y) + 0.5f));
    SDL_Rect px{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (!m_clips.empty())
        px = intersect(px, m_clips.back());
    m_clips.push_back(px);
    applyClip();
}

void Renderer::popClip()
{
    flush();
    if (!m_clips.empty())
        m_clips.pop_back();
    applyClip();
}

void Renderer::applyClip()
{
    if (m_clips.empty() || m_clips.back().w <= 0 || m_clips.back().h <= 0)
        SDL_RenderSetClipRect(m_renderer, nullptr); // empty clips draw nothing at all (see drawQuads)
    else
        SDL_RenderSetClipRect(m_renderer, &m_clips.back());
}

// --- screenshots ------------------------------------------------------------------------

SDL_Surface* Renderer::readPixels()
{
    flush();
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(m_renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
        log(LogLevel::Warn, "Renderer: no frame to read: %s", SDL_GetError());
        return nullptr;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        log(LogLevel::Warn, "Renderer: cannot make a %dx%d picture: %s", w, h, SDL_GetError());
        return nullptr;
    }
    // Read the whole output, whatever clip is active.
    SDL_RenderSetClipRect(m_renderer, nullptr);
    int rc = SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch);
    applyClip();
    if (rc != 0) {
        log(LogLevel::Warn, "Renderer: cannot read the frame: %s", SDL_GetError());
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

bool Renderer::saveScreenshot(const std::string& path)
{
    SDL_Surface* s = readPixels();
    if (!s)
        return false;
    // Through our own FILE, so that a write that fails on flushing (a full
    // disk) is seen too.
    std::string why;
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        if (SDL_RWops* out = SDL_RWFromFP(file, SDL_FALSE)) {
            if (IMG_SavePNG_RW(s, out, 0) != 0)
                why = IMG_GetError();
            SDL_RWclose(out);
        } else {
            why = SDL_GetError();
        }
        if ((std::fflush(file) != 0 || std::ferror(file)) && why.empty())
            why = std::strerror(errno);
        if (std::fclose(file) != 0 && why.empty())
            why = std::strerror(errno);
    } else {
        why = std::strerror(errno);
    }
    const bool ok = why.empty();
    if (!ok)
        log(LogLevel::Warn, "Renderer: cannot save screenshot %s: %s", path.c_str(), why.c_str());
    else
        log(LogLevel::Info, "Renderer: screenshot saved to %s", path.c_str());
    SDL_FreeSurface(s);
    return ok;
}

void Renderer::requestScreenshot(const std::string& path) { m_pendingShot = path; }

} // namespace engine
