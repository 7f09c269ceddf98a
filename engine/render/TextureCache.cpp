/*
 * Keeps one shared texture for each combination of picture file and fit, keyed by the file's
 * normalised full path. A request turns its name into a key and returns the texture held under it,
 * or decodes the file and stores the result. Decoding and storing are separate steps joined by
 * DecodedImage, which owns its surface until addDecodedImage hands it to a Texture. The map holds
 * a counted reference to every entry, and the purge hook uses that count to tell which pictures
 * are still in use.
 */
#include "engine/render/TextureCache.h"

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/render/AssetLoader.h"
#include "engine/scene/Director.h"

#include <cstdio>
#include <filesystem>
#include <utility>

namespace engine {

TextureCache& TextureCache::getInstance()
{
    static TextureCache instance;
    return instance;
}

TextureCache::~TextureCache() = default;

TextureCache::TextureCache()
{
    // Loose pictures nobody shows any more go when memory runs low; sheet
    // pictures stay, their frames hold them.
    Director::getInstance().addPurgeHook([this] { removeUnusedTextures(); });
}

// The source is left with a null surface, so its destructor frees nothing and the pixels keep a
// single owner.
DecodedImage::DecodedImage(DecodedImage&& other) noexcept
    : key(std::move(other.key)),
      format(other.format),
      fit(other.fit),
      surface(std::exchange(other.surface, nullptr)),
      width(other.width),
      height(other.height),
      error(std::move(other.error))
{
}

DecodedImage& DecodedImage::operator=(DecodedImage&& other) noexcept
{
    // Without this test a self-assignment would free the surface and then keep the dangling
    // pointer.
    if (this != &other) {
        SDL_FreeSurface(surface);
        key = std::move(other.key);
        format = other.format;
        fit = other.fit;
        surface = std::exchange(other.surface, nullptr);
        width = other.width;
        height = other.height;
        error = std::move(other.error);
    }
    return *this;
}

DecodedImage::~DecodedImage() { SDL_FreeSurface(surface); }

std::string TextureCache::keyFor(const std::string& name)
{
    std::string full = FileUtils::getInstance().fullPathForFilename(name);
    if (full.empty())
        return {};
    // Spellings such as "a/./b.png" and "a/x/../b.png" both become "a/b.png" and so share one
    // entry. This works on the text alone; symbolic links are not followed.
    return std::filesystem::path(full).lexically_normal().string();
}

std::string TextureCache::fittedKey(const std::string& key, ImageFit fit)
{
    // A fit counts as none when its height is 0, whatever its maxWidth. With height 720 and
    // maxWidth 1280, "bg.png" becomes "bg.png#1280x720", width first.
    if (!fit)
        return key;
    return key + "#" + std::to_string(fit.maxWidth) + "x" + std::to_string(fit.height);
}

DecodedImage TextureCache::decodeFile(const std::string& key, PixelFormat format, ImageFit fit)
{
    DecodedImage out;
    out.key = key;
    out.format = format;
    out.fit = fit;
    // Passing the error string keeps a failure out of the log here; addDecodedImage logs it when
    // it receives the empty result.
    out.surface = Texture::decodeFile(key, format, &out.error, fit);
    return out;
}

DecodedImage TextureCache::decodeImage(const std::string& name, PixelFormat format, ImageFit fit)
{
    std::string key = keyFor(name);
    if (key.empty()) {
        DecodedImage out;
        out.format = format;
        out.error = "TextureCache: picture not found: " + name;
        return out;
    }
    return decodeFile(key, format, fit);
}

DecodedImage TextureCache::probeImage(const std::string& name, PixelFormat format)
{
    DecodedImage out;
    out.key = keyFor(name);
    out.format = format;
    // A failed probe must leave both sizes 0, since addDecodedImage takes a positive size without
    // a surface as a picture to decode later.
    if (out.key.empty())
        out.error = "TextureCache: picture not found: " + name;
    else if (!Texture::readPictureSize(out.key, out.width, out.height, &out.error))
        out.width = out.height = 0;
    return out;
}

Texture* TextureCache::addImage(const std::string& name) { return addImage(name, ImageFit{}); }

Texture* TextureCache::addImage(const std::string& name, ImageFit fit)
{
    // The picture may be on its way already; it is never loaded twice.
    if (AssetLoader::isAnyLoading())
        AssetLoader::finishAll();
    m_prefetch.reset();
    std::string key = keyFor(name);
    if (key.empty()) {
        log(LogLevel::Warn, "TextureCache: picture not found: %s", name.c_str());
        return nullptr;
    }
    // The pixel format is not part of the key, so a picture already held comes back in the format
    // it was first made with.
    auto it = m_textures.find(fittedKey(key, fit));
    if (it != m_textures.end())
        return it->second.get();
    return addDecodedImage(decodeFile(key, Texture::getDefaultPixelFormat(), fit));
}

Texture* TextureCache::addDecodedImage(DecodedImage image)
{
    const bool deferred = !image.surface && image.width > 0 && image.height > 0;
    if (!image.surface && !deferred) {
        log(LogLevel::Warn, "%s", image.error.c_str());
        return nullptr;
    }
    const std::string key = fittedKey(image.key, image.fit);
    // When the key is already held, the first texture wins and the newly decoded surface is freed
    // with `image`.
    auto it = m_textures.find(key);
    if (it != m_textures.end())
        return it->second.get();
    // The texture adopts the surface, so `image` has to give it up here or its destructor would
    // free it a second time.
    RefPtr<Texture> t = deferred ? Texture::createDeferred(image.key, image.width, image.height, image.format)
                                 : Texture::createFromDecoded(std::exchange(image.surface, nullptr), image.key,
                                                              image.format, 0, image.fit);
    if (!t)
        return nullptr;
    m_textures.emplace(key, t);
    return t.get();
}

Texture* TextureCache::getTextureForKey(const std::string& name) const
{
    if (AssetLoader::isAnyLoading())
        AssetLoader::finishAll();
    // The name is tried as a ready key first, which is how a fitted entry such as
    // "bg.png#1280x720" can be found; a plain file name leads to the unfitted picture.
    auto it = m_textures.find(name);
    if (it == m_textures.end()) {
        std::string key = keyFor(name);
        if (!key.empty())
            it = m_textures.find(key);
    }
    return it == m_textures.end() ? nullptr : it->second.get();
}

void TextureCache::removeTextureForKey(const std::string& name)
{
    std::string key = m_textures.count(name) ? name : keyFor(name);
    if (key.empty())
        return;
    // The file's own picture, then those scaled from it ("<key>#WxH").
    m_textures.erase(key);
    // Keys are sorted, so the fitted ones sit together from lower_bound on. The '#' keeps "bg.png"
    // from also matching "bg.png2".
    key += '#';
    for (auto it = m_textures.lower_bound(key); it != m_textures.end() && it->first.starts_with(key);)
        it = m_textures.erase(it);
}

void TextureCache::removeTexture(const Texture* texture)
{
    for (auto it = m_textures.begin(); it != m_textures.end();)
        it = it->second.get() == texture ? m_textures.erase(it) : std::next(it);
}

void TextureCache::removeUnusedTextures()
{
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        // A count of 1 is the map's own reference. Raw pointers returned by addImage are not
        // counted, so they do not keep a picture here.
        if (it->second->getReferenceCount() == 1)
            it = m_textures.erase(it);
        else
            ++it;
    }
}

void TextureCache::prefetch(const std::string& name, PixelFormat format, ImageFit fit)
{
    if (!m_prefetch)
        m_prefetch = std::make_unique<AssetLoader>(1);
    m_prefetch->addImage(name, format, {}, fit);
}

void TextureCache::removeAllTextures()
{
    m_prefetch.reset();
    m_textures.clear();
}

std::string TextureCache::getCachedTextureInfo() const
{
    std::string out;
    size_t total = 0;
    char line[1024];
    for (const auto& [key, tex] : m_textures) {
        // The cache's own reference is taken off, so rc=0 marks what removeUnusedTextures would
        // drop. Sizes round down: 100 x 100 at 2 bytes a pixel is 20000 bytes, shown as 19 KB,
        // while the total adds up exact bytes.
        std::snprintf(line, sizeof line, "\"%s\" rc=%u %d x %d %s => %zu KB\n", key.c_str(),
                      tex->getReferenceCount() - 1, tex->getPixelsWide(), tex->getPixelsHigh(),
                      pixelFormatName(tex->getPixelFormat()), tex->getByteSize() / 1024);
        out += line;
        total += tex->getByteSize();
    }
    std::snprintf(line, sizeof line, "TextureCache: %zu textures, %.2f MB", m_textures.size(),
                  static_cast<double>(total) / (1024.0 * 1024.0));
    out += line;
    return out;
}

} // namespace engine
