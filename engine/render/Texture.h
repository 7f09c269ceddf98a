#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AlphaCoverage;

// The depth a texture is made with. RGBA4444 keeps 4 bits a channel: where the
// renderer has 16-bit textures they are used, elsewhere the pixels are
// quantised and kept in a 32-bit texture, so the picture looks the same.
enum class PixelFormat { RGBA8888, RGBA4444 };
const char* pixelFormatName(PixelFormat f);

// A picture scaled when it is decoded: to `height` pixels, its shape kept,
// then cut to at most `maxWidth` columns around its middle (0: no cut). A
// picture drawn over a whole screen is then drawn 1:1, and what would lie
// beyond the screen's edges is never stored. `height` 0: as in the file.
struct ImageFit {
    int height = 0;
    int maxWidth = 0;
    explicit operator bool() const { return height > 0; }
    bool operator==(const ImageFit&) const = default;
};
// A picture file being decoded in the background for a texture.
struct TextureDecode;

// What the textures alive hold, in bytes.
struct TextureMemory {
    size_t textures = 0;
    size_t cpuBytes = 0;    // CPU copies
    size_t deviceBytes = 0; // the renderers' textures, as SDL made them
};

// A picture: per SDL renderer that drew it, a device texture made on first use,
// and a CPU copy of its pixels for the renderers still to come (16 bits a pixel
// for RGBA4444, 32 for RGBA8888).
// A picture loaded from a file drops its copy once a renderer holds it and
// decodes the file again for a renderer that has none (a new window, a
// software render target); one made in memory keeps its copy, since nothing
// else could bring it back when a renderer goes away.
// A picture from a file may also be made before its pixels are decoded
// (createDeferred): they are decoded when a renderer first needs them, or
// beforehand in the background (prefetchPixels). A file that cannot be decoded
// then is said once in the log and drawn as nothing.
class Texture : public Ref {
public:
    // Loads a picture file (full path) with SDL_image; nullptr and a log line
    // when it is missing or unreadable. Its content size is its pixel size
    // divided by `contentScale` (the director's content scale factor when 0).
    static RefPtr<Texture> createFromFile(const std::string& path, PixelFormat format, float contentScale = 0);
    // The decoding half of createFromFile: the pixels of a picture file as a
    // texture keeps them; nullptr and a log line on failure. With `error` the
    // failure is told there instead of logged, and any thread may call it
    // (the loader's workers do).
    static SDL_Surface* decodeFile(const std::string& path, PixelFormat format, std::string* error = nullptr,
                                   ImageFit fit = {});
    // A texture of what decodeFile gave (the surface is adopted); `path` and
    // `fit` say how to decode it again when a renderer needs the pixels.
    static RefPtr<Texture> createFromDecoded(SDL_Surface* decoded, const std::string& path, PixelFormat format,
                                             float contentScale = 0, ImageFit fit = {});
    // A picture file of a known pixel size whose pixels are not decoded yet.
    static RefPtr<Texture> createDeferred(const std::string& path, int pixelsWide, int pixelsHigh, PixelFormat format,
                                          float contentScale = 0);
    // The pixel size a PNG file's header gives, read without decoding; false
    // and why in `error` when it is not a PNG or cannot be read. Any thread.
    static bool readPictureSize(const std::string& path, int& width, int& height, std::string* error = nullptr);
    // Copies a surface of any format.
    static RefPtr<Texture> createFromSurface(SDL_Surface* surface, PixelFormat format, float contentScale = 0);
    // A transparent texture to draw into (render targets, label pages).
    static RefPtr<Texture> createBlank(int pixelsWide, int pixelsHigh, float contentScale = 1);

    // Format of the textures made from now on (the boot screen switches to 4444).
    static void setDefaultPixelFormat(PixelFormat f);
    static PixelFormat getDefaultPixelFormat();

    ~Texture() override;

    int getPixelsWide() const { return m_width; }
    int getPixelsHigh() const { return m_height; }
    // Pixels per design unit of this picture.
    float getContentScale() const { return m_contentScale; }
    Size getContentSize() const { return {m_width / m_contentScale, m_height / m_contentScale}; }
    PixelFormat getPixelFormat() const { return m_format; }
    // Bytes the picture takes at its format (2 or 4 a pixel).
    size_t getByteSize() const;
    // Bytes of the CPU copy (0 when it was dropped).
    size_t getCpuByteSize() const;
    // Bytes the renderers' device textures take, as SDL made them.
    size_t getDeviceByteSize() const;
    // Times the file was decoded again for a renderer.
    int getReloadCount() const { return m_reloads; }

    // Whether the pixels are held somewhere: a CPU copy, a renderer's texture,
    // or a decode under way.
    bool hasPixels() const { return m_surface || !m_devices.empty() || m_pending; }
    // A picture from a file without its pixels starts decoding them on a
    // background thread (one picture at a time), so that its first draw need
    // not wait; they are taken in when it is first drawn.
    void prefetchPixels();
    // A picture from a file lets go of its pixels (its CPU copy, every
    // renderer's texture, a decode under way); they are decoded again when it
    // is next drawn.
    void unloadPixels();
    // Its file could not be decoded when the pixels were needed: drawn as
    // nothing from then on.
    bool isUnreadable() const { return m_unreadable; }

    // The file it came from, or a name given by its maker.
    const std::string& getName() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    // An opaque white block of the picture (pixels, y down) that solid colours
    // may be drawn from, and its inner texture coordinates (0..1; the block's
    // rim left out so smooth scaling never reaches a neighbour).
    void setWhiteRect(const Rect& pixels);
    bool hasWhite() const { return m_hasWhite; }
    const Rect& getWhiteUV() const { return m_whiteUV; }

    // Where the picture is see-through, for pictures from files or surfaces at
    // least 128 texels a side; nullptr for others and once the pixels changed.
    const AlphaCoverage* getAlphaCoverage() const { return m_coverage.get(); }

    // Smooth (linear) or blocky (nearest) scaling; smooth by default.
    void setAntiAlias(bool on);

    // The CPU copy: ARGB4444 for RGBA4444 pictures; for RGBA8888 ones ARGB8888
    // (ABGR8888 when decoded so from a file). nullptr once a picture from a
    // file is held by a renderer. Call markDirty() after writing into it.
    SDL_Surface* getSurface() const { return m_surface; }
    // The pixels changed (all of them, or one region in pixels).
    void markDirty();
    void markDirty(const SDL_Rect& region);
    // Goes up with every change of the pixels.
    uint32_t getVersion() const { return m_version; }

    // The device texture for a renderer, made or refreshed on demand;
    // nullptr when the renderer cannot make one.
    SDL_Texture* getDeviceTexture(SDL_Renderer* renderer);
    // The same, made so that the renderer can draw into it (a render target);
    // nullptr when it cannot. Only for textures made in memory.
    SDL_Texture* getTargetTexture(SDL_Renderer* renderer);
    // The renderer drew into its target texture and the CPU copy was read
    // back from it: only the other renderers need the new pixels.
    void markDrawnBy(SDL_Renderer* renderer);
    // Every texture alive, summed.
    static TextureMemory getMemoryInUse();
    // A renderer is going away: every texture drops what it made for it.
    static void releaseDeviceTextures(SDL_Renderer* renderer);
    // Whether any prefetchPixels() decode is still queued or under way.
    static bool isAnyPrefetching();
    // Whether this renderer draws RGBA4444 natively (else 4444 is emulated).
    static bool supportsNative4444(SDL_Renderer* renderer);

private:
    Texture(SDL_Surface* argb, PixelFormat format, float contentScale);
    Texture(int width, int height, PixelFormat format, float contentScale);
    struct Device {
        SDL_Renderer* renderer;
        SDL_Texture* texture;
        uint32_t version;
        bool native4444;
        bool target;
    };
    Device* deviceFor(SDL_Renderer* renderer);
    Device* makeDevice(SDL_Renderer* renderer, bool target);
    void upload(Device& d, bool full);
    bool reload();
    void findCoverage();
    bool takePending();
    bool adopt(SDL_Surface* decoded);

    SDL_Surface* m_surface = nullptr;
    // The file the pixels can be decoded from again; empty for pictures made in memory.
    std::string m_file;
    ImageFit m_fit;
    int m_reloads = 0;
    bool m_unreadable = false;
    bool m_decoded = false;                   // the file's pixels were in hand once
    std::shared_ptr<TextureDecode> m_pending; // a background decode of the file
    int m_width = 0, m_height = 0;
    float m_contentScale = 1;
    PixelFormat m_format = PixelFormat::RGBA8888;
    bool m_linear = true;
    bool m_hasWhite = false;
    Rect m_whiteUV;
    std::string m_name;
    uint32_t m_version = 1;
    // Regions changed since a version, so an update can copy only those.
    std::vector<std::pair<uint32_t, SDL_Rect>> m_dirty;
    std::vector<Device> m_devices;
    std::unique_ptr<AlphaCoverage> m_coverage;
};

} // namespace engine
