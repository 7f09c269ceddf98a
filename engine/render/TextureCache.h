#pragma once

#include "engine/render/Texture.h"

#include <map>
#include <memory>
#include <string>

namespace engine {

class AssetLoader;

// A picture file read and decoded, not yet a texture: what a worker thread
// hands to the main thread. Owns its surface.
struct DecodedImage {
    std::string key; // the cache's key (its full path); "" when the file was not found
    PixelFormat format = PixelFormat::RGBA8888;
    ImageFit fit;                   // how it was scaled as it was decoded
    SDL_Surface* surface = nullptr; // the texture's pixels (Texture::decodeFile)
    int width = 0, height = 0;      // without a surface: the size of pixels to decode when first drawn
    std::string error;              // why there is neither, as a log line says it

    DecodedImage() = default;
    DecodedImage(DecodedImage&& other) noexcept;
    DecodedImage& operator=(DecodedImage&& other) noexcept;
    ~DecodedImage();
};

// Pictures loaded once and shared, keyed by their full path.
class TextureCache {
public:
    static TextureCache& getInstance();

    // The texture of a picture file found through the resource folders,
    // loaded on first use with the default pixel format; nullptr and a log
    // line when the file is missing or unreadable.
    Texture* addImage(const std::string& name);
    // The same picture scaled to `fit` as it is decoded (cached apart from the
    // picture as it is in the file).
    Texture* addImage(const std::string& name, ImageFit fit);
    // The cached texture of a picture (by name or full path), or nullptr.
    Texture* getTextureForKey(const std::string& name) const;

    // Finds and decodes a picture as addImage would, but touches no cache and
    // writes no log line, so any thread may call it.
    static DecodedImage decodeImage(const std::string& name, PixelFormat format, ImageFit fit = {});
    // The same, but only the picture's size is read: its texture decodes the
    // pixels when first drawn (Texture::createDeferred).
    static DecodedImage probeImage(const std::string& name, PixelFormat format);
    // Main thread: the texture of a decoded picture, cached under its key (the
    // one cached already if there is one); nullptr and the decoder's error as
    // a log line when it failed.
    Texture* addDecodedImage(DecodedImage image);

    // Starts decoding a picture on a worker thread, for an addImage() to come
    // (a window or renderer may be made meanwhile); the name is looked up now.
    void prefetch(const std::string& name, PixelFormat format, ImageFit fit = {});

    // Drops a picture, with every scaled one made of its file.
    void removeTextureForKey(const std::string& name);
    // Forgets a texture under whichever key it is cached.
    void removeTexture(const Texture* texture);
    // Drops textures that nothing but the cache holds.
    void removeUnusedTextures();
    void removeAllTextures();

    size_t getTextureCount() const { return m_textures.size(); }
    // One line per texture (name, size, format, bytes) and a total.
    std::string getCachedTextureInfo() const;

private:
    TextureCache();
    ~TextureCache();
    static std::string keyFor(const std::string& name);
    static DecodedImage decodeFile(const std::string& key, PixelFormat format, ImageFit fit);
    // The key of a file's picture scaled to `fit`.
    static std::string fittedKey(const std::string& key, ImageFit fit);
    std::map<std::string, RefPtr<Texture>> m_textures;
    std::unique_ptr<AssetLoader> m_prefetch;
};

} // namespace engine
