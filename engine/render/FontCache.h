#pragma once

#include <SDL_ttf.h>

#include <map>
#include <string>
#include <utility>

namespace engine {

// TrueType fonts, opened once per file and size and kept for the process.
class FontCache {
public:
    static FontCache& getInstance();
    // nullptr and a log line when the file is missing or not a font.
    TTF_Font* getFont(const std::string& fontFile, int pointSize);
    size_t getFontCount() const { return m_fonts.size(); }

    ~FontCache();

private:
    FontCache() = default;
    std::map<std::pair<std::string, int>, TTF_Font*> m_fonts;
};

} // namespace engine
