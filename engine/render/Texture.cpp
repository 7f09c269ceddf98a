#include "engine/render/Texture.h"

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/render/AlphaCoverage.h"
#include "engine/scene/Director.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace engine {

namespace {

// The CPU copy's layout: what the software renderer draws fastest, and what
// every renderer takes for 32-bit textures.
constexpr Uint32 kSurfaceFormat = SDL_PIXELFORMAT_ARGB8888;
constexpr Uint32 k4444Format = SDL_PIXELFORMAT_ARGB4444;
// Pixels converted at once when an upload changes their format.
constexpr size_t kBandBytes = 256 * 1024;
// At most this many changed regions are remembered for partial uploads.
constexpr size_t kMaxDirtyRegions = 32;

PixelFormat g_defaultFormat = PixelFormat::RGBA8888;

std::unordered_set<Texture*>& liveTextures()
{
    // Never destroyed: cached textures may go away after statics are torn down.
    static auto* s = new std::unordered_set<Texture*>;
    return *s;
}

// Rounds every channel to 4 bits (the nearest of 0, 17, ..., 255).
void quantise4444(SDL_Surface* s)
{
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<uint8_t*>(static_cast<char*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w * 4; ++x)
            row[x] = static_cast<uint8_t>(((row[x] + 8) / 17) * 17);
    }
    SDL_UnlockSurface(s);
}

bool isRgba32(const SDL_Surface* s)
{
    const Uint32 f = s->format->format;
    return f == SDL_PIXELFORMAT_ARGB8888 || f == SDL_PIXELFORMAT_ABGR8888 || f == SDL_PIXELFORMAT_RGBA8888 ||
           f == SDL_PIXELFORMAT_BGRA8888;
}

// Converts an owned surface, freeing it; nullptr when SDL cannot.
SDL_Surface* convertOwned(SDL_Surface* s, Uint32 format)
{
    SDL_Surface* out = SDL_ConvertSurfaceFormat(s, format, 0);
    SDL_FreeSurface(s);
    return out;
}

// What a texture keeps of an owned surface: 32 bits a pixel for RGBA8888 (in
// the byte order it came in, when it has 8-bit channels: upload converts it a
// band at a time), 16 for RGBA4444, which loses nothing once the channels are
// rounded to 4 bits. nullptr when SDL cannot convert it.
SDL_Surface* keptForm(SDL_Surface* s, PixelFormat format)
{
    const Uint32 f = s->format->format;
    if (format == PixelFormat::RGBA8888)
        return f == kSurfaceFormat || f == SDL_PIXELFORMAT_ABGR8888 ? s : convertOwned(s, kSurfaceFormat);
    if (!isRgba32(s) && !(s = convertOwned(s, kSurfaceFormat)))
        return nullptr;
    quantise4444(s);
    return convertOwned(s, k4444Format);
}

// An owned surface scaled to `fit` (smoothly), freeing the original; nullptr
// when SDL cannot. The whole picture is scaled before the cut, so that each
// pixel kept is the one a renderer would draw there.
SDL_Surface* fitOwned(SDL_Surface* s, ImageFit fit)
{
    const int fullWidth = std::max(1, static_cast<int>(std::lround(static_cast<double>(s->w) * fit.height / s->h)));
    const int width = fit.maxWidth > 0 ? std::min(fullWidth, fit.maxWidth) : fullWidth;
    if (fullWidth == s->w && fit.height == s->h && width == fullWidth)
        return s;
    if (s->format->format != kSurfaceFormat && !(s = convertOwned(s, kSurfaceFormat)))
        return nullptr;
    SDL_Surface* full = SDL_CreateRGBSurfaceWithFormat(0, fullWidth, fit.height, 32, kSurfaceFormat);
    if (full && SDL_SoftStretchLinear(s, nullptr, full, nullptr) != 0) {
        SDL_FreeSurface(full);
        full = nullptr;
    }
    SDL_FreeSurface(s);
    if (!full || width == fullWidth)
        return full;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, fit.height, 32, kSurfaceFormat);
    SDL_Rect middle{(fullWidth - width) / 2, 0, width, fit.height};
    SDL_SetSurfaceBlendMode(full, SDL_BLENDMODE_NONE);
    if (out && SDL_BlitSurface(full, &middle, out, nullptr) != 0) {
        SDL_FreeSurface(out);
        out = nullptr;
    }
    SDL_FreeSurface(full);
    return out;
}

float resolveScale(float contentScale)
{
    if (contentScale > 0)
        return contentScale;
    float f = Director::getInstance().getContentScaleFactor();
    return f > 0 ? f : 1.f;
}

} // namespace

const char* pixelFormatName(PixelFormat f) { return f == PixelFormat::RGBA4444 ? "RGBA4444" : "RGBA8888"; }

void Texture::setDefaultPixelFormat(PixelFormat f) { g_defaultFormat = f; }
PixelFormat Texture::getDefaultPixelFormat() { return g_defaultFormat; }

Texture::Texture(SDL_Surface* argb, PixelFormat format, float contentScale)
    : m_surface(argb), m_width(argb->w), m_height(argb->h), m_contentScale(contentScale), m_format(format)
{
    liveTextures().insert(this);
}

Texture::~Texture()
{
    liveTextures().erase(this);
    for (auto& d : m_devices)
        SDL_DestroyTexture(d.texture);
    SDL_FreeSurface(m_surface);
}

SDL_Surface* Texture::decodeFile(const std::string& path, PixelFormat format, std::string* error, ImageFit fit)
{
    auto fail = [&](const std::string& why) -> SDL_Surface* {
        if (error)
            *error = "Texture: " + why;
        else
            log(LogLevel::Warn, "Texture: %s", why.c_str());
        return nullptr;
    };
    SDL_RWops* file = FileUtils::getInstance().openFile(path);
    SDL_Surface* loaded = file ? IMG_Load_RW(file, 1) : nullptr;
    if (!loaded)
        return fail("cannot load " + path + ": " + IMG_GetError());
    if (loaded->w <= 0 || loaded->h <= 0) {
        SDL_FreeSurface(loaded);
        return fail(path + " is an empty picture");
    }
    if (fit && !(loaded = fitOwned(loaded, fit)))
        return fail("cannot scale " + path + ": " + SDL_GetError());
    SDL_Surface* kept = keptForm(loaded, format);
    if (!kept)
        return fail("cannot convert " + path + ": " + SDL_GetError());
    return kept;
}

RefPtr<Texture> Texture::createFromDecoded(SDL_Surface* decoded, const std::string& path, PixelFormat format,
                                           float contentScale, ImageFit fit)
{
    if (!decoded)
        return nullptr;
    auto t = RefPtr<Texture>::adopt(new Texture(decoded, format, resolveScale(contentScale)));
    t->m_name = path;
    t->m_file = path;
    t->m_fit = fit;
    t->findCoverage();
    return t;
}

RefPtr<Texture> Texture::createFromFile(const std::string& path, PixelFormat format, float contentScale)
{
    return createFromDecoded(decodeFile(path, format), path, format, contentScale);
}

RefPtr<Texture> Texture::createFromSurface(SDL_Surface* surface, PixelFormat format, float contentScale)
{
    if (!surface || surface->w <= 0 || surface->h <= 0) {
        log(LogLevel::Warn, "Texture: empty picture");
        return nullptr;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, kSurfaceFormat, 0);
    SDL_Surface* kept = argb ? keptForm(argb, format) : nullptr;
    if (!kept) {
        log(LogLevel::Warn, "Texture: cannot convert picture: %s", SDL_GetError());
        return nullptr;
    }
    auto t = RefPtr<Texture>::adopt(new Texture(kept, format, resolveScale(contentScale)));
    t->findCoverage();
    return t;
}

void Texture::findCoverage()
{
    constexpr int kMinSide = 4 * AlphaCoverage::kCell;
    if (m_width < kMinSide || m_height < kMinSide)
        return;
    m_coverage = std::make_unique<AlphaCoverage>(m_surface);
    if (m_coverage->empty() || m_coverage->clearCount() == 0)
        m_coverage.reset(); // nothing to leave out
}

RefPtr<Texture> Texture::createBlank(int w, int h, float contentScale)
{
    if (w <= 0 || h <= 0) {
        log(LogLevel::Warn, "Texture: bad size %dx%d", w, h);
        return nullptr;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, kSurfaceFormat);
    if (!s) {
        log(LogLevel::Warn, "Texture: cannot make a %dx%d picture: %s", w, h, SDL_GetError());
        return nullptr;
    }
    SDL_FillRect(s, nullptr, 0);
    return RefPtr<Texture>::adopt(new Texture(s, PixelFormat::RGBA8888, resolveScale(contentScale)));
}

size_t Texture::getByteSize() const
{
    size_t bpp = m_format == PixelFormat::RGBA4444 ? 2 : 4;
    return static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * bpp;
}

size_t Texture::getCpuByteSize() const
{
    return m_surface ? static_cast<size_t>(m_surface->pitch) * static_cast<size_t>(m_surface->h) : 0;
}

size_t Texture::getDeviceByteSize() const
{
    size_t total = 0;
    for (const Device& d : m_devices) {
        Uint32 format = 0;
        int w = 0, h = 0;
        if (SDL_QueryTexture(d.texture, &format, nullptr, &w, &h) == 0)
            total += static_cast<size_t>(w) * static_cast<size_t>(h) * SDL_BYTESPERPIXEL(format);
    }
    return total;
}

void Texture::setWhiteRect(const Rect& r)
{
    // One pixel in from each side when there is room (a 4-pixel block gives its middle 2x2).
    const float inset = std::min(r.size.width, r.size.height) >= 4 ? 1.f : 0.f;
    m_whiteUV = Rect((r.origin.x + inset) / m_width, (r.origin.y + inset) / m_height,
                     (r.size.width - 2 * inset) / m_width, (r.size.height - 2 * inset) / m_height);
    m_hasWhite = true;
}

void Texture::setAntiAlias(bool on)
{
    m_linear = on;
    for (auto& d : m_devices)
        SDL_SetTextureScaleMode(d.texture, on ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

void Texture::markDirty()
{
    m_coverage.reset();
    ++m_version;
    m_dirty.clear();
    m_dirty.emplace_back(m_version, SDL_Rect{0, 0, m_width, m_height});
}

void Texture::markDirty(const SDL_Rect& region)
{
    m_coverage.reset();
    ++m_version;
    if (m_dirty.size() >= kMaxDirtyRegions)
        m_dirty.erase(m_dirty.begin());
    m_dirty.emplace_back(m_version, region);
}

bool Texture::supportsNative4444(SDL_Renderer* renderer)
{
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0)
        return false;
    for (Uint32 i = 0; i < info.num_texture_formats; ++i)
        if (info.texture_formats[i] == SDL_PIXELFORMAT_ARGB4444)
            return true;
    return false;
}

void Texture::upload(Device& d, bool full)
{
    auto copy = [&](const SDL_Rect& r) {
        const Uint32 have = m_surface->format->format, want = d.native4444 ? k4444Format : kSurfaceFormat;
        const int haveBpp = m_surface->format->BytesPerPixel;
        const uint8_t* src = static_cast<const uint8_t*>(m_surface->pixels) + r.y * m_surface->pitch + r.x * haveBpp;
        if (have == want) {
            SDL_UpdateTexture(d.texture, &r, src, m_surface->pitch);
            return;
        }
        const int pitch = r.w * SDL_BYTESPERPIXEL(want);
        const int rows = std::max(1, static_cast<int>(kBandBytes / static_cast<size_t>(pitch)));
        std::vector<uint8_t> band(static_cast<size_t>(std::min(rows, r.h)) * pitch);
        for (int y = 0; y < r.h; y += rows) {
            const int n = std::min(rows, r.h - y);
            SDL_ConvertPixels(r.w, n, have, src + y * m_surface->pitch, m_surface->pitch, want, band.data(), pitch);
            const SDL_Rect part{r.x, r.y + y, r.w, n};
            SDL_UpdateTexture(d.texture, &part, band.data(), pitch);
        }
    };
    if (!m_surface) { // a dropped copy: every device holds the current pixels already
        d.version = m_version;
        return;
    }
    bool partial = !full && !m_dirty.empty() && m_dirty.front().first <= d.version + 1;
    if (partial) {
        for (const auto& [version, rect] : m_dirty)
            if (version > d.version)
                copy(rect);
    } else {
        copy(SDL_Rect{0, 0, m_width, m_height});
    }
    d.version = m_version;
}

bool Texture::reload()
{
    SDL_Surface* s = decodeFile(m_file, m_format, nullptr, m_fit);
    if (!s)
        return false;
    if (s->w != m_width || s->h != m_height) {
        log(LogLevel::Warn, "Texture: %s is now %dx%d, not %dx%d; not drawn", m_file.c_str(), s->w, s->h, m_width,
            m_height);
        SDL_FreeSurface(s);
        return false;
    }
    ++m_reloads;
    log(LogLevel::Info, "Texture: %s decoded again for another renderer", m_file.c_str());
    m_surface = s;
    return true;
}

Texture::Device* Texture::deviceFor(SDL_Renderer* renderer)
{
    for (auto& d : m_devices)
        if (d.renderer == renderer)
            return &d;
    return nullptr;
}

Texture::Device* Texture::makeDevice(SDL_Renderer* renderer, bool target)
{
    if (!m_surface && (m_file.empty() || !reload()))
        return nullptr;
    const bool native = !target && m_format == PixelFormat::RGBA4444 && supportsNative4444(renderer);
    SDL_Texture* t =
        SDL_CreateTexture(renderer, native ? static_cast<Uint32>(SDL_PIXELFORMAT_ARGB4444) : kSurfaceFormat,
                          target ? SDL_TEXTUREACCESS_TARGET : SDL_TEXTUREACCESS_STATIC, m_width, m_height);
    if (!t) {
        log(LogLevel::Warn, "Texture: cannot make a device texture for %s (%dx%d): %s", m_name.c_str(), m_width,
            m_height, SDL_GetError());
    } else {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, m_linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        m_devices.push_back({renderer, t, 0, native, target});
        upload(m_devices.back(), true);
    }
    // The file can give the pixels again; the renderer keeps them meanwhile.
    if (!m_file.empty() && m_surface) {
        SDL_FreeSurface(m_surface);
        m_surface = nullptr;
        m_dirty.clear();
    }
    return t ? &m_devices.back() : nullptr;
}

SDL_Texture* Texture::getDeviceTexture(SDL_Renderer* renderer)
{
    Device* d = deviceFor(renderer);
    if (!d)
        d = makeDevice(renderer, false);
    else if (d->version != m_version)
        upload(*d, false);
    return d ? d->texture : nullptr;
}

SDL_Texture* Texture::getTargetTexture(SDL_Renderer* renderer)
{
    if (!m_file.empty() || !m_surface)
        return nullptr;
    Device* d = deviceFor(renderer);
    if (d && !d->target) {
        SDL_DestroyTexture(d->texture);
        m_devices.erase(m_devices.begin() + (d - m_devices.data()));
        d = nullptr;
    }
    if (!d)
        d = makeDevice(renderer, true);
    else if (d->version != m_version)
        upload(*d, false);
    return d ? d->texture : nullptr;
}

void Texture::markDrawnBy(SDL_Renderer* renderer)
{
    markDirty();
    if (Device* d = deviceFor(renderer))
        d->version = m_version;
}

TextureMemory Texture::getMemoryInUse()
{
    TextureMemory m;
    for (const Texture* t : liveTextures()) {
        ++m.textures;
        m.cpuBytes += t->getCpuByteSize();
        m.deviceBytes += t->getDeviceByteSize();
    }
    return m;
}

void Texture::releaseDeviceTextures(SDL_Renderer* renderer)
{
    for (Texture* tex : liveTextures()) {
        auto& devs = tex->m_devices;
        for (auto it = devs.begin(); it != devs.end();) {
            if (it->renderer == renderer) {
                SDL_DestroyTexture(it->texture);
                it = devs.erase(it);
            } else {
                ++it;
            }
        }
    }
}

} // namespace engine
