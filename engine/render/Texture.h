#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The depth a texture is made with. RGBA4444 keeps 4 bits a channel: where the
// renderer has 16-bit textures they are used, elsewhere the pixels are
// quantised and kept in a 32-bit texture, so the picture looks the same.
enum class PixelFormat { RGBA8888, RGBA4444 };
const char* pixelFormatName(PixelFormat f);

// A picture: a CPU copy of its pixels (32-bit ARGB) plus, per SDL renderer that
// drew it, a device texture made on first use. Keeping the CPU copy lets a
// texture outlive a renderer (window re-creation, tests that make several).
class Texture : public Ref {
public:
    // Loads a picture file (full path) with SDL_image; nullptr and a log line
    // when it is missing or unreadable. Its content size is its pixel size
    // divided by `contentScale` (the director's content scale factor when 0).
    static RefPtr<Texture> createFromFile(const std::string& path, PixelFormat format, float contentScale = 0);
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

    // The file it came from, or a name given by its maker.
    const std::string& getName() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    // An opaque white block of the picture (pixels, y down) that solid colours
    // may be drawn from, and its inner texture coordinates (0..1; the block's
    // rim left out so smooth scaling never reaches a neighbour).
    void setWhiteRect(const Rect& pixels);
    bool hasWhite() const { return m_hasWhite; }
    const Rect& getWhiteUV() const { return m_whiteUV; }

    // Smooth (linear) or blocky (nearest) scaling; smooth by default.
    void setAntiAlias(bool on);

    // The CPU copy, 32-bit ARGB. Call markDirty() after writing into it.
    SDL_Surface* getSurface() const { return m_surface; }
    // The pixels changed (all of them, or one region in pixels).
    void markDirty();
    void markDirty(const SDL_Rect& region);

    // The device texture for a renderer, made or refreshed on demand;
    // nullptr when the renderer cannot make one.
    SDL_Texture* getDeviceTexture(SDL_Renderer* renderer);
    // A renderer is going away: every texture drops what it made for it.
    static void releaseDeviceTextures(SDL_Renderer* renderer);
    // Whether this renderer draws RGBA4444 natively (else 4444 is emulated).
    static bool supportsNative4444(SDL_Renderer* renderer);

private:
    Texture(SDL_Surface* argb, PixelFormat format, float contentScale);
    struct Device {
        SDL_Renderer* renderer;
        SDL_Texture* texture;
        uint32_t version;
        bool native4444;
    };
    void upload(Device& d, bool full);

    SDL_Surface* m_surface = nullptr;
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
};

} // namespace engine
