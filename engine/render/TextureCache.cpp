#include "engine/render/TextureCache.h"

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

#include <cstdio>
#include <filesystem>

namespace engine {

TextureCache& TextureCache::getInstance()
{
    static TextureCache instance;
    return instance;
}

TextureCache::TextureCache()
{
    // Loose pictures nobody shows any more go when memory runs low; sheet
    // pictures stay, their frames hold them.
    Director::getInstance().addPurgeHook([this] { removeUnusedTextures(); });
}

std::string TextureCache::keyFor(const std::string& name) const
{
    std::string full = FileUtils::getInstance().fullPathForFilename(name);
    if (full.empty())
        return {};
    return std::filesystem::path(full).lexically_normal().string();
}

Texture* TextureCache::addImage(const std::string& name)
{
    std::string key = keyFor(name);
    if (key.empty()) {
        log(LogLevel::Warn, "TextureCache: picture not found: %s", name.c_str());
        return nullptr;
    }
    auto it = m_textures.find(key);
    if (it != m_textures.end())
        return it->second.get();
    RefPtr<Texture> t = Texture::createFromFile(key, Texture::getDefaultPixelFormat());
    if (!t)
        return nullptr;
    m_textures.emplace(key, t);
    return t.get();
}

Texture* TextureCache::getTextureForKey(const std::string& name) const
{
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
    if (m_textures.erase(name))
        return;
    std::string key = keyFor(name);
    if (!key.empty())
        m_textures.erase(key);
}

void TextureCache::removeUnusedTextures()
{
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (it->second->getReferenceCount() == 1)
            it = m_textures.erase(it);
        else
            ++it;
    }
}

void TextureCache::removeAllTextures() { m_textures.clear(); }

std::string TextureCache::getCachedTextureInfo() const
{
    std::string out;
    size_t total = 0;
    char line[1024];
    for (const auto& [key, tex] : m_textures) {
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
