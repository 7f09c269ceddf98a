#pragma once

#include "engine/render/Texture.h"

#include <map>
#include <string>

namespace engine {

// Pictures loaded once and shared, keyed by their full path.
class TextureCache {
public:
    static TextureCache& getInstance();

    // The texture of a picture file found through the resource folders,
    // loaded on first use with the default pixel format; nullptr and a log
    // line when the file is missing or unreadable.
    Texture* addImage(const std::string& name);
    // The cached texture of a picture (by name or full path), or nullptr.
    Texture* getTextureForKey(const std::string& name) const;

    void removeTextureForKey(const std::string& name);
    // Drops textures that nothing but the cache holds.
    void removeUnusedTextures();
    void removeAllTextures();

    size_t getTextureCount() const { return m_textures.size(); }
    // One line per texture (name, size, format, bytes) and a total.
    std::string getCachedTextureInfo() const;

private:
    TextureCache();
    std::string keyFor(const std::string& name) const;
    std::map<std::string, RefPtr<Texture>> m_textures;
};

} // namespace engine
