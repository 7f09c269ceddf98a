#include "engine/render/Renderer.h"

#include "engine/base/Log.h"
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
// SDL's software renderer turns textured quads into scaled blits; plain
// colours stay plain there (and cost it nothing extra).
bool drawsSolidFromWhite(SDL_Renderer* renderer) { return renderer && !isSoftware(renderer); }
} // namespace

Renderer::Renderer(SDL_Renderer* renderer) : m_renderer(renderer), m_solidFromWhite(drawsSolidFromWhite(renderer))
{
    if (isSoftware(renderer))
        m_atlas = std::make_unique<PrescaledAtlas>(renderer);
    updateViewFromDirector();
}

Renderer::Renderer(SDL_Renderer* renderer, float targetHeight)
    : m_renderer(renderer),
      m_fixedView(true),
      m_targetHeight(targetHeight),
      m_solidFromWhite(drawsSolidFromWhite(renderer))
{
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
    if (m_atlas)
        m_atlas->update();
    int h = 0;
    if (SDL_GetRendererOutputSize(m_renderer, &m_outputWidth, &h) != 0)
        m_outputWidth = 0;
    m_stats = {};
    m_clips.clear();
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_SetRenderDrawColor(m_renderer, m_clearColor.r, m_clearColor.g, m_clearColor.b, m_clearColor.a);
    SDL_RenderClear(m_renderer);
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

Renderer::SolidMap Renderer::solidMap(Texture*& texture, const BlendFunc& blend, const Vertex* vertices,
                                      size_t count) const
{
    SolidMap map;
    if (!m_solidFromWhite || texture || !m_batchTexture || !m_batchTexture->hasWhite() || blend.toSDL() != m_batchBlend)
        return map;
    // Positions map linearly onto the white block: any triangle stays a proper one.
    float x0 = vertices[0].position.x, x1 = x0, y0 = vertices[0].position.y, y1 = y0;
    for (size_t i = 1; i < count; ++i) {
        x0 = std::min(x0, vertices[i].position.x);
        x1 = std::max(x1, vertices[i].position.x);
        y0 = std::min(y0, vertices[i].position.y);
        y1 = std::max(y1, vertices[i].position.y);
    }
    if (x1 <= x0 || y1 <= y0)
        return map; // a line or a point: nothing to map
    const Rect& uv = m_batchTexture->getWhiteUV();
    map.on = true;
    map.origin = {x0, y0};
    map.scale = {x1 > x0 ? uv.size.width / (x1 - x0) : 0.f, y1 > y0 ? uv.size.height / (y1 - y0) : 0.f};
    map.uv = uv;
    texture = m_batchTexture;
    return map;
}

Vec2 Renderer::SolidMap::apply(const Vertex& v) const
{
    if (!on)
        return v.texCoord;
    // y up in the node, v down in the picture.
    return {uv.origin.x + (v.position.x - origin.x) * scale.x, uv.getMaxY() - (v.position.y - origin.y) * scale.y};
}

void Renderer::drawQuads(Texture* texture, const AffineTransform& transform, const Vertex* quads, size_t count,
                         const BlendFunc& blend)
{
    if (count == 0)
        return;
    m_stats.quads += static_cast<int>(count);
    m_stats.triangles += static_cast<int>(count * 2);
    if (!m_clips.empty() && (m_clips.back().w <= 0 || m_clips.back().h <= 0))
        return;
    AffineTransform m = m_view * transform;
    if (m_atlas && m_prescaling && texture && count == 1 && drawPrescaled(texture, m, quads, blend))
        return;
    const SolidMap solid = solidMap(texture, blend, quads, count * 4);
    prepareBatch(texture, blend, count * 4);
    int base = static_cast<int>(m_vertices.size());
    for (size_t i = 0; i < count * 4; ++i) {
        const Vertex& v = quads[i];
        const Vec2 tc = solid.apply(v);
        m_vertices.push_back(
            SDL_Vertex{{m.a * v.position.x + m.c * v.position.y + m.tx, m.b * v.position.x + m.d * v.position.y + m.ty},
                       {v.color.r, v.color.g, v.color.b, v.color.a},
                       {tc.x, tc.y}});
    }
    for (size_t q = 0; q < count; ++q)
        for (int k : kQuadIndices)
            m_indices.push_back(base + static_cast<int>(q * 4) + k);
}

void Renderer::drawTriangles(Texture* texture, const AffineTransform& transform, const Vertex* vertices,
                             size_t vertexCount, const int* indices, size_t indexCount, const BlendFunc& blend)
{
    if (vertexCount == 0 || indexCount < 3)
        return;
    m_stats.triangles += static_cast<int>(indexCount / 3);
    if (!m_clips.empty() && (m_clips.back().w <= 0 || m_clips.back().h <= 0))
        return;
    const SolidMap solid = solidMap(texture, blend, vertices, vertexCount);
    prepareBatch(texture, blend, vertexCount);
    AffineTransform m = m_view * transform;
    int base = static_cast<int>(m_vertices.size());
    for (size_t i = 0; i < vertexCount; ++i) {
        const Vertex& v = vertices[i];
        Vec2 p = m.apply(v.position);
        const Vec2 tc = solid.apply(v);
        m_vertices.push_back(SDL_Vertex{{p.x, p.y}, {v.color.r, v.color.g, v.color.b, v.color.a}, {tc.x, tc.y}});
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
    PrescaledAtlas::Place at;
    if (!m_atlas->find(key, at))
        return false;

    prepareBatch(nullptr, blend, 4, at.texture);
    // SDL truncates the corner to whole pixels; the size stays the one kept.
    const float x = static_cast<float>(static_cast<int>(x0)), y = static_cast<float>(static_cast<int>(y0));
    const float xr = x + static_cast<float>(key.w), yb = y + static_cast<float>(key.h);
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
    if (m_indices.empty()) {
        m_vertices.clear();
        return;
    }
    SDL_Texture* tex = m_batchDevice;
    if (tex) {
        SDL_SetTextureBlendMode(tex, m_batchBlend);
    } else if (m_batchTexture) {
        tex = m_batchTexture->getDeviceTexture(m_renderer);
        if (!tex) {
            m_vertices.clear();
            m_indices.clear();
            return;
        }
        SDL_SetTextureBlendMode(tex, m_batchBlend);
    } else {
        SDL_SetRenderDrawBlendMode(m_renderer, m_batchBlend);
    }
    if (SDL_RenderGeometry(m_renderer, tex, m_vertices.data(), static_cast<int>(m_vertices.size()), m_indices.data(),
                           static_cast<int>(m_indices.size())) != 0) {
        log(LogLevel::Warn, "Renderer: SDL_RenderGeometry failed: %s", SDL_GetError());
    }
    ++m_stats.drawCalls;
    m_vertices.clear();
    m_indices.clear();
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
