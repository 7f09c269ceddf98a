/*
 * Keeps a picture's pixels on the CPU and copies them into one device texture per renderer. They
 * come from a surface or a file, decoded at once, ahead on DecodeQueue's thread, or when first
 * drawn. getDeviceTexture finds or makes the renderer's device and uploads when its version
 * differs from m_version. A picture with a file gives up its CPU copy once a device is made and is
 * decoded again for another renderer. Only the decode job has a mutex; the other texture state
 * belongs to one thread.
 */
#include "engine/render/Texture.h"

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/render/AlphaCoverage.h"
#include "engine/scene/Director.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace engine {

// One decode, shared by the texture that asked and the decoding thread; the last holder frees it.
// path, format and fit are set before the job is queued and only read afterwards, so they need no
// lock. The mutex guards the rest. Whoever takes the surface must set it to null, or the
// destructor frees it as well.
struct TextureDecode {
    std::string path;
    PixelFormat format = PixelFormat::RGBA8888;
    ImageFit fit;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false; // under mutex: the decode is over, or was skipped
    bool dropped = false;  // under mutex: nobody wants the pixels any more
    SDL_Surface* surface = nullptr;
    std::string error;
    ~TextureDecode() { SDL_FreeSurface(surface); }
};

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

// Every texture enters itself here on construction and leaves on destruction. The set has no lock,
// so textures are to be made and destroyed on one thread.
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
        // Adding 8 before the division rounds to the nearest step: 100 gives 108 / 17 = 6, so 102,
        // and 255 stays 255. All four bytes are treated alike, so the channel order does not
        // matter.
        for (int x = 0; x < s->w * 4; ++x)
            row[x] = static_cast<uint8_t>(((row[x] + 8) / 17) * 17);
    }
    SDL_UnlockSurface(s);
}

// Tells whether quantise4444 can work on the surface in place: four channels of 8 bits each, in
// one of these orders.
bool isRgba32(const SDL_Surface* s)
{
    const Uint32 f = s->format->format;
    return f == SDL_PIXELFORMAT_ARGB8888 || f == SDL_PIXELFORMAT_ABGR8888 || f == SDL_PIXELFORMAT_RGBA8888 ||
           f == SDL_PIXELFORMAT_BGRA8888;
}

// Converts an owned surface, freeing it; nullptr when SDL cannot.
SDL_Surface* convertOwned(SDL_Surface* s, Uint32 format)
{
    // The source is freed whether or not the conversion worked, so callers must not touch it
    // again.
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
    // A failed conversion has already freed the surface, so there is nothing left to release here.
    if (!isRgba32(s) && !(s = convertOwned(s, kSurfaceFormat)))
        return nullptr;
    quantise4444(s);
    return convertOwned(s, k4444Format);
}

// Where a channel's byte lies in a pixel of a little-endian surface with 8-bit
// channels; -1 when it has none.
int channelByte(Uint32 mask)
{
    // A mask of 0x00FF0000 gives byte 2. A 5-bit or 6-bit channel matches no whole byte and gives
    // -1.
    for (int i = 0; i < 4; ++i)
        if (mask == (0xFFu << (8 * i)))
            return i;
    return -1;
}

// An owned surface scaled to `fit` (smoothly), freeing the original; nullptr
// when SDL cannot. Each pixel kept is sampled where a renderer drawing the
// whole picture, scaled and centred, would sample it (texel centres,
// bilinear, edges clamped), and straight into the cut: no scaled copy of the
// whole picture, no 32-bit copy of the decoded one.
SDL_Surface* fitOwned(SDL_Surface* s, ImageFit fit)
{
    // The height sets the scale and the width follows, then is cut to maxWidth. A 200x100 picture
    // fitted to height 50 and maxWidth 80 has k = 0.5 and a full width of 100, of which the middle
    // 80 are kept.
    const double k = static_cast<double>(fit.height) / s->h;
    const int fullWidth = std::max(1, static_cast<int>(std::lround(s->w * k)));
    const int width = fit.maxWidth > 0 ? std::min(fullWidth, fit.maxWidth) : fullWidth;
    if (fullWidth == s->w && fit.height == s->h && width == fullWidth)
        return s;
    const SDL_PixelFormat* f = s->format;
    int r = channelByte(f->Rmask), g = channelByte(f->Gmask), b = channelByte(f->Bmask), a = channelByte(f->Amask);
    // The sampling below reads single bytes, so palette and 16-bit pictures are converted first. A
    // picture without an alpha mask may pass as it is; its a stays -1.
    if (SDL_BYTEORDER != SDL_LIL_ENDIAN || (f->BytesPerPixel != 3 && f->BytesPerPixel != 4) || r < 0 || g < 0 ||
        b < 0 || (f->Amask && a < 0)) {
        if (!(s = convertOwned(s, kSurfaceFormat)))
            return nullptr;
        f = s->format;
        r = 2, g = 1, b = 0, a = 3;
    }
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, fit.height, 32, kSurfaceFormat);
    if (!out) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    // Per column and per row: the two source texels and the second one's weight (of 256).
    struct Tap {
        int first, second, weight;
    };
    auto taps = [](int count, int size, double scale, double offset) {
        std::vector<Tap> t(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            // Maps the centre of an output pixel back to the source. At scale 0.5 and offset 10,
            // pixel 0 lands on 10.5 / 0.5 - 0.5 = 20.5, halfway between texels 20 and 21, so the
            // weight is 128.
            const double at = (i + 0.5 + offset) / scale - 0.5;
            const double lo = std::floor(at);
            const int first = static_cast<int>(lo);
            // Clamping makes both taps the same texel beyond an edge, where the weight then has no
            // effect.
            t[size_t(i)] = {std::clamp(first, 0, size - 1), std::clamp(first + 1, 0, size - 1),
                            static_cast<int>(std::lround((at - lo) * 256))};
        }
        return t;
    };
    // The offset is half of what is cut away, which centres the cut. Rows are never cut, so theirs
    // is 0.
    const std::vector<Tap> cols = taps(width, s->w, k, (s->w * k - width) / 2);
    const std::vector<Tap> rows = taps(fit.height, s->h, k, 0);
    const int bpp = f->BytesPerPixel;
    const auto* src = static_cast<const uint8_t*>(s->pixels);
    for (int y = 0; y < fit.height; ++y) {
        const Tap& ty = rows[size_t(y)];
        const uint8_t* top = src + ty.first * s->pitch;
        const uint8_t* bottom = src + ty.second * s->pitch;
        auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + y * out->pitch);
        for (int x = 0; x < width; ++x) {
            const Tap& tx = cols[size_t(x)];
            const uint8_t* p00 = top + tx.first * bpp;
            const uint8_t* p01 = top + tx.second * bpp;
            const uint8_t* p10 = bottom + tx.first * bpp;
            const uint8_t* p11 = bottom + tx.second * bpp;
            auto mix = [&](int c) -> uint32_t {
                // A channel the source lacks, which can only be alpha here, comes out opaque.
                if (c < 0)
                    return 255;
                const int upper = p00[c] * (256 - tx.weight) + p01[c] * tx.weight;
                const int lower = p10[c] * (256 - tx.weight) + p11[c] * tx.weight;
                // The weights of each axis add up to 256, so the sum is scaled by 65536. Adding
                // half of that before the shift rounds to nearest, and the largest sum, 255 *
                // 65536, fits an int with room to spare.
                return static_cast<uint32_t>((upper * (256 - ty.weight) + lower * ty.weight + (1 << 15)) >> 16);
            };
            dst[x] = mix(a) << 24 | mix(r) << 16 | mix(g) << 8 | mix(b);
        }
    }
    SDL_FreeSurface(s);
    return out;
}

// One background thread decodes the pictures asked for ahead, one at a time:
// the 32-bit decode of a large sheet takes tens of megabytes while it lasts.
class DecodeQueue {
public:
    // Making the queue starts no thread; the first push does.
    static DecodeQueue& get()
    {
        static DecodeQueue queue;
        return queue;
    }
    // Lets a decode under way run to its end before joining. Jobs still queued are then marked
    // finished without pixels, so that nobody waits for them for ever.
    ~DecodeQueue()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        for (auto& job : m_jobs)
            finish(*job);
    }
    bool busy()
    {
        std::lock_guard lock(m_mutex);
        // A count of its own is needed because a job being decoded has already left m_jobs.
        return m_busy > 0;
    }
    void push(std::shared_ptr<TextureDecode> job)
    {
        std::lock_guard lock(m_mutex);
        ++m_busy;
        m_jobs.push_back(std::move(job));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_wake.notify_one();
    }

private:
    // Locks the job itself, so it must not be called with job.mutex held: std::mutex is not
    // recursive and the thread would block on itself.
    static void finish(TextureDecode& job)
    {
        std::lock_guard lock(job.mutex);
        job.finished = true;
        job.done.notify_all();
    }
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_stop)
                return;
            std::shared_ptr<TextureDecode> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // Released for the length of the decode, so that push and busy do not wait for a large
            // picture.
            lock.unlock();
            bool wanted = false;
            {
                std::lock_guard jobLock(job->mutex);
                // Read once before the decode: a job dropped later is still decoded, and its
                // pixels go when the last reference does.
                wanted = !job->dropped;
            }
            SDL_Surface* s = nullptr;
            std::string error;
            // Passing the error string keeps decodeFile from logging on this thread; takePending
            // logs it later.
            if (wanted)
                s = Texture::decodeFile(job->path, job->format, &error, job->fit);
            {
                std::lock_guard jobLock(job->mutex);
                // Stored before finish is called, so a waiter that sees finished set also finds
                // the pixels or the error.
                job->surface = s;
                job->error = std::move(error);
            }
            finish(*job);
            job.reset(); // a dropped job's pixels go now
            lock.lock();
            // Lowered last, so once busy answers false every job taken so far has its result in
            // place.
            --m_busy;
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<TextureDecode>> m_jobs;
    bool m_stop = false;
    size_t m_busy = 0; // queued or under way
    std::thread m_thread;
};

uint32_t bigEndian32(const unsigned char* p)
{
    // Each byte is widened before its shift, as a byte of 0x80 or more shifted by 24 would
    // overflow an int.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Zero or less asks for the director's factor, and 1 stands in when that is not positive either,
// so the result can be divided by.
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

// Takes over the surface and frees it in the destructor. It comes in the form keptForm chose, so
// it may be in another layout than ARGB8888.
Texture::Texture(SDL_Surface* argb, PixelFormat format, float contentScale)
    : m_surface(argb), m_width(argb->w), m_height(argb->h), m_contentScale(contentScale), m_format(format)
{
    liveTextures().insert(this);
}

// Starts with a size and no pixels; makeDevice fetches those from the file when they are first
// needed.
Texture::Texture(int width, int height, PixelFormat format, float contentScale)
    : m_width(width), m_height(height), m_contentScale(contentScale), m_format(format)
{
    liveTextures().insert(this);
}

// Does not wait for a decode ahead. The job is only marked as dropped; the decoding thread holds
// its own reference, so it can finish or skip it after the texture is gone.
Texture::~Texture()
{
    liveTextures().erase(this);
    if (m_pending) {
        std::lock_guard lock(m_pending->mutex);
        m_pending->dropped = true;
    }
    for (auto& d : m_devices)
        SDL_DestroyTexture(d.texture);
    SDL_FreeSurface(m_surface);
}

// The caller owns the surface returned. With an error string the reason goes there and nothing is
// logged here, which the decoding thread relies on; without one it is logged.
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
    // The 1 makes SDL_image close the file, whether or not the picture loads.
    SDL_Surface* loaded = file ? IMG_Load_RW(file, 1) : nullptr;
    if (!loaded)
        return fail("cannot load " + path + ": " + IMG_GetError());
    if (loaded->w <= 0 || loaded->h <= 0) {
        SDL_FreeSurface(loaded);
        return fail(path + " is an empty picture");
    }
    // fitOwned and keptForm free their input when they fail, so these error paths must not free it
    // a second time.
    if (fit && !(loaded = fitOwned(loaded, fit)))
        return fail("cannot scale " + path + ": " + SDL_GetError());
    SDL_Surface* kept = keptForm(loaded, format);
    if (!kept)
        return fail("cannot convert " + path + ": " + SDL_GetError());
    return kept;
}

// Takes over the decoded surface. The path and the fit are kept because a later reload has to give
// a picture of the same size, which adopt insists on.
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
    t->m_decoded = true;
    return t;
}

RefPtr<Texture> Texture::createFromFile(const std::string& path, PixelFormat format, float contentScale)
{
    return createFromDecoded(decodeFile(path, format), path, format, contentScale);
}

// Reads nothing from the file. The size given must be that of the picture, since adopt refuses
// pixels of any other size.
RefPtr<Texture> Texture::createDeferred(const std::string& path, int w, int h, PixelFormat format, float contentScale)
{
    if (w <= 0 || h <= 0 || path.empty()) {
        log(LogLevel::Warn, "Texture: bad picture %s of %dx%d", path.c_str(), w, h);
        return nullptr;
    }
    auto t = RefPtr<Texture>::adopt(new Texture(w, h, format, resolveScale(contentScale)));
    t->m_name = path;
    t->m_file = path;
    return t;
}

// Reads 24 bytes and decodes nothing. On failure width and height are left as they were, and the
// reason is given only when an error string was passed.
bool Texture::readPictureSize(const std::string& path, int& width, int& height, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = "Texture: " + path + ": " + why;
        return false;
    };
    SDL_RWops* file = FileUtils::getInstance().openFile(path);
    if (!file)
        return fail("cannot be opened");
    // The signature, then the first chunk, which must be IHDR: its length, its
    // name, then width and height.
    unsigned char head[24];
    const size_t got = SDL_RWread(file, head, 1, sizeof head);
    SDL_RWclose(file);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length is tested first, so the comparisons see only bytes that were read. After 8 bytes
    // of signature and 4 of length, the chunk's name starts at 12, the width at 16 and the height
    // at 20.
    if (got != sizeof head || std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return fail("not a PNG picture");
    const uint32_t w = bigEndian32(head + 16), h = bigEndian32(head + 20);
    constexpr uint32_t kMaxSide = 16384; // beyond what any renderer takes
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide)
        return fail("a picture of " + std::to_string(w) + "x" + std::to_string(h) + " pixels is not drawn");
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

RefPtr<Texture> Texture::createFromSurface(SDL_Surface* surface, PixelFormat format, float contentScale)
{
    if (!surface || surface->w <= 0 || surface->h <= 0) {
        log(LogLevel::Warn, "Texture: empty picture");
        return nullptr;
    }
    // Converts into a copy, so the caller keeps its own surface and keptForm is free to change or
    // release this one.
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

// Needs m_surface, so it has to run before makeDevice gives up the CPU copy. Pictures with a side
// shorter than four cells are skipped.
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
    // Starts out fully transparent. With no file to read from, the texture keeps its CPU copy, and
    // getTargetTexture accepts it.
    SDL_FillRect(s, nullptr, 0);
    return RefPtr<Texture>::adopt(new Texture(s, PixelFormat::RGBA8888, resolveScale(contentScale)));
}

// The nominal size by format, whatever is held at the moment: 100x50 in RGBA4444 gives 10000
// bytes. The two methods below count what is really there.
size_t Texture::getByteSize() const
{
    size_t bpp = m_format == PixelFormat::RGBA4444 ? 2 : 4;
    return static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * bpp;
}

size_t Texture::getCpuByteSize() const
{
    auto bytes = [](const SDL_Surface* s) { return s ? static_cast<size_t>(s->pitch) * static_cast<size_t>(s->h) : 0; };
    if (m_pending) { // decoded ahead, not taken in yet
        // The decoding thread may be storing its surface right now, so it is read under the job's
        // lock.
        std::lock_guard lock(m_pending->mutex);
        return bytes(m_surface) + bytes(m_pending->surface);
    }
    return bytes(m_surface);
}

size_t Texture::getDeviceByteSize() const
{
    size_t total = 0;
    for (const Device& d : m_devices) {
        Uint32 format = 0;
        int w = 0, h = 0;
        // Asks SDL for the real format, as an RGBA4444 picture takes 4 bytes a pixel on a renderer
        // without that format. A texture that cannot be queried adds nothing.
        if (SDL_QueryTexture(d.texture, &format, nullptr, &w, &h) == 0)
            total += static_cast<size_t>(w) * static_cast<size_t>(h) * SDL_BYTESPERPIXEL(format);
    }
    return total;
}

void Texture::setWhiteRect(const Rect& r)
{
    // One pixel in from each side when there is room (a 4-pixel block gives its middle 2x2).
    const float inset = std::min(r.size.width, r.size.height) >= 4 ? 1.f : 0.f;
    // Stored as fractions of the texture. A block 4 wide at x 10 in a picture 100 wide starts at
    // 0.11 and is 0.02 wide, which keeps smooth sampling off its neighbours.
    m_whiteUV = Rect((r.origin.x + inset) / m_width, (r.origin.y + inset) / m_height,
                     (r.size.width - 2 * inset) / m_width, (r.size.height - 2 * inset) / m_height);
    m_hasWhite = true;
}

// Changes the devices there are; m_linear carries the setting to those makeDevice creates later.
void Texture::setAntiAlias(bool on)
{
    m_linear = on;
    for (auto& d : m_devices)
        SDL_SetTextureScaleMode(d.texture, on ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

// The whole picture covers all earlier regions, so the list shrinks to this one entry. The
// coverage goes because it described the old pixels.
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
    // Forgetting the oldest region loses nothing: a device that has not seen it no longer passes
    // the test in upload and gets the whole picture.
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

// Brings one device up to m_version, by the changed regions when all it missed are still listed
// and by the whole picture otherwise.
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
        // Converts in bands so that no second copy of the whole picture is needed. A row of 2048
        // pixels at 4 bytes is 8192 bytes, which makes 32 rows a band; a row longer than a band
        // still goes through one at a time.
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
    // Versions rise by one per change, so the list reaches back far enough when its oldest entry
    // is at most the next the device needs. At version 5, an oldest entry of 6 will do; with 7,
    // change 6 is lost and everything is copied.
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

// Takes in pixels decoded from the file; false (drawn as nothing from then
// on) when there are none or they do not fit the picture.
bool Texture::adopt(SDL_Surface* s)
{
    // The size is fixed from construction, and device textures are made with it, so a file that
    // has changed its size meanwhile is refused.
    if (s && (s->w != m_width || s->h != m_height)) {
        log(LogLevel::Warn, "Texture: %s is now %dx%d, not %dx%d; not drawn", m_file.c_str(), s->w, s->h, m_width,
            m_height);
        SDL_FreeSurface(s);
        s = nullptr;
    }
    if (!s) {
        // Keeps makeDevice and prefetchPixels from trying the file again on every draw.
        m_unreadable = true;
        return false;
    }
    m_surface = s;
    // Coverage is looked for only with the first pixels; a reload brings the same picture back.
    if (m_decoded)
        ++m_reloads;
    else
        findCoverage(); // a picture for later: its first pixels
    m_decoded = true;
    return true;
}

bool Texture::reload()
{
    // Read before adopt, which sets m_decoded and would make every load look like a repeat.
    const bool again = m_decoded;
    if (!adopt(decodeFile(m_file, m_format, nullptr, m_fit)))
        return false;
    log(LogLevel::Info,
        again ? "Texture: %s decoded again for another renderer" : "Texture: %s decoded when first drawn",
        m_file.c_str());
    return true;
}

// The pixels decoded ahead, waited for when the decode is still under way;
// false when none was asked for or it failed (said in the log).
bool Texture::takePending()
{
    if (!m_pending)
        return false;
    // Moved out first, so the job counts as taken whatever the outcome. The wait returns at once
    // when the decode is already over.
    std::shared_ptr<TextureDecode> job = std::move(m_pending);
    SDL_Surface* s = nullptr;
    std::string error;
    {
        std::unique_lock lock(job->mutex);
        job->done.wait(lock, [&] { return job->finished; });
        // Takes the surface out of the job, whose destructor would free it otherwise.
        s = std::exchange(job->surface, nullptr);
        error = job->error;
    }
    if (!s)
        log(LogLevel::Warn, "%s", error.empty() ? ("Texture: " + m_file + " was not decoded").c_str() : error.c_str());
    // A null surface goes through adopt as well, which marks the picture unreadable, so makeDevice
    // does not decode it a second time.
    return adopt(s);
}

void Texture::prefetchPixels()
{
    if (m_file.empty() || m_unreadable || hasPixels())
        return;
    IMG_Init(IMG_INIT_PNG); // here, not on the decoding thread
    // The job is filled in completely before the push, because the decoding thread reads these
    // fields without the lock.
    m_pending = std::make_shared<TextureDecode>();
    m_pending->path = m_file;
    m_pending->format = m_format;
    m_pending->fit = m_fit;
    DecodeQueue::get().push(m_pending);
}

bool Texture::isAnyPrefetching() { return DecodeQueue::get().busy(); }

void Texture::unloadPixels()
{
    // Pixels without a file could not be brought back, so such a texture keeps them.
    if (m_file.empty())
        return;
    if (m_pending) {
        std::lock_guard lock(m_pending->mutex);
        // The lock ends with this block, before the reset below: the mutex lives in the job, which
        // that reset may destroy.
        m_pending->dropped = true;
    }
    m_pending.reset();
    for (auto& d : m_devices)
        SDL_DestroyTexture(d.texture);
    m_devices.clear();
    SDL_FreeSurface(m_surface);
    m_surface = nullptr;
    m_dirty.clear();
}

// The pointer leads into m_devices and holds only until a device is added or removed.
Texture::Device* Texture::deviceFor(SDL_Renderer* renderer)
{
    for (auto& d : m_devices)
        if (d.renderer == renderer)
            return &d;
    return nullptr;
}

Texture::Device* Texture::makeDevice(SDL_Renderer* renderer, bool target)
{
    // Tries the pixels at hand, then those decoded ahead, then the file itself. A failed decode
    // ahead has set m_unreadable, which ends the search here.
    if (!m_surface && !takePending() && (m_file.empty() || m_unreadable || !reload()))
        return nullptr;
    // A texture to be drawn into is made with 32 bits, even for an RGBA4444 picture.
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
        // The new device holds nothing yet, so it gets a full upload, which also sets its version.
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

// Null means there is nothing to draw: the pixels could not be had or the device texture could not
// be made. A device that is up to date costs only the search and one comparison.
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
    // Only a texture with a CPU copy and no file can be drawn into; reading a file again would
    // lose what was drawn.
    if (!m_file.empty() || !m_surface)
        return nullptr;
    Device* d = deviceFor(renderer);
    // SDL renders only into textures made with target access, so a plain one is replaced. The
    // erase leaves d dangling, hence the null, which sends it on to makeDevice.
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
    // What was drawn is already in this device. Without the new version, its next use would upload
    // the CPU copy over it.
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

// To be called while the renderer still exists: SDL frees a renderer's textures along with it, and
// the pointers kept here would then be stale. Textures stay usable, as the next draw makes a new
// device.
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
