#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_font_t;
struct hb_buffer_t;

namespace engine {

class Texture;

// A font file at one size, shaped with HarfBuzz and rasterised with FreeType
// exactly as SDL_ttf does it (same libraries, same settings), so text drawn
// from the atlas measures and looks as SDL_ttf would render it.
class GlyphFace {
public:
    ~GlyphFace();
    GlyphFace(const GlyphFace&) = delete;
    GlyphFace& operator=(const GlyphFace&) = delete;

    // Pixels, as SDL_ttf gives them for the same font.
    int getAscent() const { return m_ascent; }
    int getHeight() const { return m_height; }

private:
    friend class GlyphAtlas;
    GlyphFace() = default;
    std::string m_bytes; // FreeType reads the file from here for the face's life
    FT_FaceRec_* m_face = nullptr;
    hb_font_t* m_hb = nullptr;
    uint32_t m_id = 0;
    int m_ascent = 0, m_height = 0;
};

// One glyph's bitmap: where it lies on its page (with a transparent rim of
// kGlyphRim pixels, so smooth scaling fades out at its edges) and where its
// top-left pixel sits from the pen (SDL_ttf's minx and maxy).
struct AtlasGlyph {
    Texture* page = nullptr; // nullptr: nothing to draw (a blank glyph, or no room)
    Rect uv;                 // the bitmap and its rim, 0..1
    int left = 0, top = 0;
    int width = 0, rows = 0;
};

// A glyph of a shaped line: the top-left of its bitmap in the picture
// SDL_ttf would render for the line (x right, y down).
struct PlacedGlyph {
    const AtlasGlyph* glyph = nullptr;
    int x = 0, y = 0;
};

// What TTF_SizeUTF8 gives for a line.
struct TextExtent {
    int width = 0, height = 0;
};

// The glyphs of every label, rendered once per font, size and glyph into
// shared 32-bit pages (kPageSize square, at most kMaxPages of them) so labels
// draw as quads of one texture and a new text renders nothing. A glyph that
// finds no room is drawn as nothing (said once); its advance still counts.
// Every page has a white block for plain colours drawn between labels.
class GlyphAtlas {
public:
    static constexpr int kPageSize = 1024;
    static constexpr int kMaxPages = 4;
    static constexpr int kGlyphRim = 1;

    static GlyphAtlas& getInstance();
    ~GlyphAtlas();

    // The face of a font file held in `bytes` at a point size; ascent and height
    // from SDL_ttf's font of the same size. nullptr with a log line.
    std::unique_ptr<GlyphFace> openFace(std::string bytes, int pointSize, int ascent, int height,
                                        const std::string& name);

    // Lays out one line as SDL_ttf does: its extent, and its glyphs appended
    // to `placed` when given. Allocates nothing once its glyphs are known
    // and `placed` has room.
    TextExtent shape(GlyphFace& face, std::string_view line, std::vector<PlacedGlyph>* placed = nullptr);
    // The glyph a character maps to; the font's missing-glyph box when it has none.
    const AtlasGlyph& glyphForChar(GlyphFace& face, uint32_t codepoint);

    size_t getPageCount() const { return m_pages.size(); }
    Texture* getPage(size_t i) const;
    size_t getGlyphCount() const { return m_glyphs.size(); }
    // Changes whenever pages are dropped; glyphs handed out before are gone.
    uint32_t getGeneration() const { return m_generation; }
    // Drops every glyph and page and takes a new page size and limit (tests
    // fill a small atlas); 0 keeps the defaults.
    void reset(int pageSize = 0, int maxPages = 0);

private:
    GlyphAtlas();
    const AtlasGlyph& glyph(GlyphFace& face, uint32_t index);
    bool place(int w, int h, int& x, int& y, Texture*& page);
    bool addPage();

    FT_LibraryRec_* m_library = nullptr;
    hb_buffer_t* m_buffer = nullptr;
    uint32_t m_nextFace = 1;
    uint32_t m_generation = 1;
    int m_pageSize = kPageSize;
    int m_maxPages = kMaxPages;
    std::unordered_map<uint64_t, AtlasGlyph> m_glyphs; // (face, glyph index)
    std::vector<RefPtr<Texture>> m_pages;
    // Shelf packing on the last page: the current row's top, height and end.
    int m_shelfY = 0, m_shelfH = 0, m_shelfX = 0;
    bool m_full = false; // said once
};

} // namespace engine
