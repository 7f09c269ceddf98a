/*
 * Resolves a font name to a file, opens it with SDL_ttf and again as a GlyphFace, and keeps the
 * two together until the cache is destroyed. getFont tries the requested file and then the
 * fallbacks, each through open(), which answers from the map when it can. A pair is stored only
 * once both halves have opened, so a font found in the map also has a face.
 */
#include "engine/render/FontCache.h"

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/render/GlyphAtlas.h"

#include <optional>

namespace engine {

FontCache& FontCache::getInstance()
{
    // The atlas first, so that it outlives the faces kept here.
    GlyphAtlas::getInstance();
    static FontCache instance;
    return instance;
}

FontCache::~FontCache()
{
    // The faces use the atlas's FreeType library, so they are released while it still exists; the
    // fonts must be closed before TTF_Quit.
    m_faces.clear();
    for (auto& [key, font] : m_fonts)
        TTF_CloseFont(font);
    if (TTF_WasInit())
        TTF_Quit();
}

TTF_Font* FontCache::getFont(const std::string& fontFile, int pointSize)
{
    // SDL_ttf starts with the first font asked for; after a failure the next call tries again.
    if (!TTF_WasInit() && TTF_Init() != 0) {
        log(LogLevel::Error, "Label: SDL_ttf cannot start: %s", TTF_GetError());
        return nullptr;
    }
    if (TTF_Font* f = open(fontFile, pointSize))
        return f;
    for (const std::string& fallback : m_fallbacks) {
        if (fallback == fontFile)
            continue;
        if (TTF_Font* f = open(fallback, pointSize)) {
            // The pair of names is the key, so each replacement is logged once, apart from the
            // message about the missing file itself.
            if (m_reported.insert(fontFile + " -> " + fallback).second)
                log(LogLevel::Warn, "Label: using %s in place of %s", fallback.c_str(), fontFile.c_str());
            return f;
        }
    }
    return nullptr;
}

TTF_Font* FontCache::open(const std::string& fontFile, int pointSize)
{
    std::string path = FileUtils::getInstance().fullPathForFilename(fontFile);
    if (path.empty()) {
        // Only the message is held back: the search runs again on each call, so a file that
        // appears later is found.
        if (m_reported.insert(fontFile).second)
            log(LogLevel::Warn, "Label: font not found: %s", fontFile.c_str());
        return nullptr;
    }
    // The resolved path is the key, so two names that lead to the same file share one font per
    // size.
    auto key = std::make_pair(path, pointSize);
    auto it = m_fonts.find(key);
    if (it != m_fonts.end())
        return it->second;
    // The font keeps its source open and closes it with itself.
    SDL_RWops* file = FileUtils::getInstance().openFile(path);
    TTF_Font* f = file ? TTF_OpenFontRW(file, 1, pointSize) : nullptr;
    if (!f) {
        if (m_reported.insert(path).second)
            log(LogLevel::Warn, "Label: cannot open font %s: %s", path.c_str(), TTF_GetError());
        return nullptr;
    }
    // Labels lay out and draw through a face of their own from the same file.
    std::optional<std::string> bytes = FileUtils::getInstance().getContents(path);
    std::unique_ptr<GlyphFace> face =
        bytes ? GlyphAtlas::getInstance().openFace(std::move(*bytes), pointSize, TTF_FontAscent(f), TTF_FontHeight(f),
                                                   path)
              : nullptr;
    if (!face) {
        // The font is not in the map yet, so nothing else would close it.
        TTF_CloseFont(f);
        if (m_reported.insert(path).second)
            log(LogLevel::Warn, "Label: cannot open font %s for drawing", path.c_str());
        return nullptr;
    }
    m_faces.emplace(f, std::move(face));
    m_fonts.emplace(key, f);
    return f;
}

GlyphFace* FontCache::getFace(TTF_Font* font) const
{
    auto it = m_faces.find(font);
    return it == m_faces.end() ? nullptr : it->second.get();
}

} // namespace engine
