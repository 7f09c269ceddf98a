#include "engine/render/PrescaledAtlas.h"

#include "engine/base/Log.h"

#include <algorithm>

namespace engine {

namespace {
// Keys that did not fit are remembered up to this many; wanted keys per rebuild too.
constexpr size_t kMaxRefused = 64;
constexpr size_t kMaxWanted = 16;
} // namespace

bool PrescaledAtlas::Key::operator==(const Key& o) const
{
    return texture == o.texture && version == o.version && src.x == o.src.x && src.y == o.src.y && src.w == o.src.w &&
           src.h == o.src.h && w == o.w && h == o.h && r == o.r && g == o.g && b == o.b;
}

PrescaledAtlas::PrescaledAtlas(SDL_Renderer* renderer) : m_renderer(renderer) {}

PrescaledAtlas::~PrescaledAtlas() { release(); }

size_t PrescaledAtlas::byteSize() const
{
    return m_atlas ? static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4 : 0;
}

void PrescaledAtlas::release()
{
    if (m_atlas)
        SDL_DestroyTexture(m_atlas);
    m_atlas = nullptr;
    m_width = m_height = 0;
    m_entries.clear();
    m_refused.clear();
}

bool PrescaledAtlas::find(const Key& key, Place& out)
{
    for (Entry& e : m_entries) {
        if (!(e.key == key) || key.top < e.key.top || key.bottom > e.key.bottom)
            continue;
        e.lastUsed = m_frame;
        // A quarter pixel in, so that SDL's truncation lands on the very pixel.
        const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
        const int y = e.place.y - e.key.top;
        out.texture = m_atlas;
        out.u0 = (static_cast<float>(e.place.x) + 0.25f) / w;
        out.v0 = (static_cast<float>(y + key.top) + 0.25f) / h;
        out.u1 = (static_cast<float>(e.place.x + e.place.w) + 0.25f) / w;
        out.v1 = (static_cast<float>(y + key.bottom) + 0.25f) / h;
        return true;
    }
    if (std::find(m_refused.begin(), m_refused.end(), key) != m_refused.end())
        return false;
    for (Entry& e : m_wanted) {
        if (e.key == key) {
            e.key.top = std::min(e.key.top, key.top);
            e.key.bottom = std::max(e.key.bottom, key.bottom);
            return false;
        }
    }
    if (m_wanted.size() < kMaxWanted)
        m_wanted.push_back(Entry{key, RefPtr<Texture>(key.texture), {}, m_frame});
    return false;
}

// Held only by the atlas: the game is done with the picture.
bool PrescaledAtlas::orphan(const Entry& e) { return e.keep->getReferenceCount() == 1; }

void PrescaledAtlas::update()
{
    ++m_frame;
    m_wanted.erase(std::remove_if(m_wanted.begin(), m_wanted.end(), orphan), m_wanted.end());
    const bool gone = std::any_of(m_entries.begin(), m_entries.end(), orphan);
    const bool stale = std::any_of(m_entries.begin(), m_entries.end(),
                                   [this](const Entry& e) { return m_frame - e.lastUsed > kForgetAfter; });
    const bool due = !m_atlas || m_frame - m_builtAt >= kRebuildGap;
    if (gone || ((stale || !m_wanted.empty()) && due))
        rebuild();
}

void PrescaledAtlas::rebuild()
{
    // What is in the atlas now, and where, so that it is not drawn again.
    std::vector<std::pair<Key, SDL_Rect>> drawn;
    for (const Entry& e : m_entries)
        drawn.emplace_back(e.key, e.place);
    std::vector<Entry> keep;
    // A copy of pixels that have changed since can never be drawn again.
    for (Entry& e : m_entries)
        if (m_frame - e.lastUsed <= kForgetAfter && e.key.version == e.key.texture->getVersion() && !orphan(e))
            keep.push_back(std::move(e));
    m_entries.clear();
    // A picture whose pixels changed since it was asked for would be copied
    // in vain, again and again if it changes every frame.
    for (Entry& e : m_wanted)
        if (e.key.version == e.key.texture->getVersion())
            keep.push_back(std::move(e));
    m_wanted.clear();
    // A picture held and asked for with more rows: one copy of them all.
    for (size_t i = 0; i < keep.size(); ++i) {
        for (size_t j = i + 1; j < keep.size();) {
            if (keep[j].key == keep[i].key) {
                keep[i].key.top = std::min(keep[i].key.top, keep[j].key.top);
                keep[i].key.bottom = std::max(keep[i].key.bottom, keep[j].key.bottom);
                keep[i].lastUsed = std::max(keep[i].lastUsed, keep[j].lastUsed);
                keep.erase(keep.begin() + static_cast<std::ptrdiff_t>(j));
            } else {
                ++j;
            }
        }
    }
    m_builtAt = m_frame;
    if (keep.empty()) {
        release();
        return;
    }

    // One column, tallest first; what would take it past its limits stays out.
    auto rows = [](const Key& k) { return k.bottom - k.top; };
    std::stable_sort(keep.begin(), keep.end(),
                     [&](const Entry& a, const Entry& b) { return rows(a.key) > rows(b.key); });
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(m_renderer, &info);
    const int maxSide = info.max_texture_height > 0 ? info.max_texture_height : 16384;
    int width = 0, height = 0;
    std::vector<Entry> placed;
    for (Entry& e : keep) {
        const int w = std::max(width, e.key.w);
        const int h = rows(e.key);
        const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(height + h) * 4;
        if (e.key.w >= maxSide || height + h >= maxSide || bytes > kMaxBytes) {
            if (m_refused.size() < kMaxRefused)
                m_refused.push_back(e.key);
            continue;
        }
        e.place = SDL_Rect{0, height, e.key.w, h};
        width = w;
        height += h;
        placed.push_back(std::move(e));
    }
    if (placed.empty()) {
        release();
        return;
    }

    // A pixel more each way: texture coordinates stay within 0..1 with the
    // quarter pixel added. An atlas that holds the new one and is not twice
    // its size is drawn over rather than made again: sets of pictures that
    // come and go (the menus' and a run's) settle in one atlas instead of
    // making a new one each time.
    ++width;
    ++height;
    const bool fits = width <= m_width && height <= m_height &&
                      2 * static_cast<size_t>(width) * static_cast<size_t>(height) >=
                          static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    if (m_atlas && !fits) {
        SDL_DestroyTexture(m_atlas);
        m_atlas = nullptr;
        drawn.clear();
    }
    if (!m_atlas) {
        m_atlas = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
        if (!m_atlas) {
            log(LogLevel::Warn, "Renderer: no %dx%d atlas for scaled pictures: %s", width, height, SDL_GetError());
            for (const Entry& e : placed)
                if (m_refused.size() < kMaxRefused)
                    m_refused.push_back(e.key);
            release();
            return;
        }
        SDL_SetTextureBlendMode(m_atlas, SDL_BLENDMODE_BLEND);
    }
    if (!fits) {
        m_width = width;
        m_height = height;
    }
    ++m_rebuilds;
    m_copied = 0;

    SDL_Texture* previous = SDL_GetRenderTarget(m_renderer);
    SDL_SetRenderTarget(m_renderer, m_atlas);
    if (drawn.empty()) {
        SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 0);
        SDL_RenderClear(m_renderer);
    }
    for (Entry& e : placed) {
        const bool there = std::any_of(drawn.begin(), drawn.end(), [&](const std::pair<Key, SDL_Rect>& d) {
            return d.first == e.key && d.first.top == e.key.top && d.first.bottom == e.key.bottom &&
                   SDL_RectEquals(&d.second, &e.place);
        });
        if (!there && draw(e))
            ++m_copied;
        else if (!there)
            continue;
        m_entries.push_back(std::move(e));
    }
    SDL_SetRenderTarget(m_renderer, previous);
}

// Into its place in the atlas (the current target): the same scaling SDL does
// when it draws the quad itself, with the tint multiplied in and the blending
// left for the draw.
bool PrescaledAtlas::draw(const Entry& e)
{
    SDL_Texture* src = e.key.texture->getDeviceTexture(m_renderer);
    if (!src)
        return false;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    Uint8 r = 255, g = 255, b = 255, a = 255;
    SDL_GetTextureBlendMode(src, &blend);
    SDL_GetTextureColorMod(src, &r, &g, &b);
    SDL_GetTextureAlphaMod(src, &a);
    SDL_SetTextureBlendMode(src, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(src, e.key.r, e.key.g, e.key.b);
    SDL_SetTextureAlphaMod(src, 255);
    bool ok = true;
    if (e.key.top == 0 && e.key.bottom == e.key.h) {
        SDL_RenderCopy(m_renderer, src, &e.key.src, &e.place);
    } else if (e.key.w == e.key.src.w && e.key.h == e.key.src.h) {
        const SDL_Rect rows{e.key.src.x, e.key.src.y + e.key.top, e.key.src.w, e.place.h};
        SDL_RenderCopy(m_renderer, src, &rows, &e.place);
    } else if (SDL_Texture* whole = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                                      e.key.w, e.key.h)) {
        // Scaled whole first (SDL scales a clipped part a little differently), then its rows copied.
        SDL_Texture* atlas = SDL_GetRenderTarget(m_renderer);
        SDL_SetRenderTarget(m_renderer, whole);
        SDL_RenderCopy(m_renderer, src, &e.key.src, nullptr);
        SDL_SetRenderTarget(m_renderer, atlas);
        SDL_SetTextureBlendMode(whole, SDL_BLENDMODE_NONE);
        const SDL_Rect part{0, e.key.top, e.key.w, e.place.h};
        SDL_RenderCopy(m_renderer, whole, &part, &e.place);
        SDL_DestroyTexture(whole);
    } else {
        log(LogLevel::Warn, "Renderer: no %dx%d picture to scale into: %s", e.key.w, e.key.h, SDL_GetError());
        ok = false;
    }
    SDL_SetTextureBlendMode(src, blend);
    SDL_SetTextureColorMod(src, r, g, b);
    SDL_SetTextureAlphaMod(src, a);
    return ok;
}

} // namespace engine
