#pragma once

#include <SDL_ttf.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class GlyphFace;

// TrueType fonts, opened once per file and size and kept for the process,
// each with the face labels shape and draw it through (see GlyphAtlas).
class FontCache {
public:
    static FontCache& getInstance();
    // A file that is missing or not a font is said once and replaced by the
    // first fallback that opens; nullptr when none does.
    TTF_Font* getFont(const std::string& fontFile, int pointSize);
    size_t getFontCount() const { return m_fonts.size(); }
    // The shaping face of a font this cache opened; nullptr for any other.
    GlyphFace* getFace(TTF_Font* font) const;
    // Fonts to use in place of one that cannot be opened, in this order
    // (none by default): a missing font must not take every text with it.
    void setFallbackFonts(std::vector<std::string> fontFiles) { m_fallbacks = std::move(fontFiles); }

    ~FontCache();

private:
    FontCache() = default;
    TTF_Font* open(const std::string& fontFile, int pointSize);

    std::map<std::pair<std::string, int>, TTF_Font*> m_fonts;
    std::map<TTF_Font*, std::unique_ptr<GlyphFace>> m_faces;
    std::vector<std::string> m_fallbacks;
    std::set<std::string> m_reported; // unusable files already logged
};

} // namespace engine
