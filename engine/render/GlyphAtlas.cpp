/*
 * Shapes lines of text with HarfBuzz and renders each glyph they need once into shared texture
 * pages. shape() takes glyph indices and positions from HarfBuzz and asks glyph() for each bitmap;
 * on a miss, glyph() renders it with FreeType, place() finds a cell and addPage() opens another
 * page when needed. Results are cached under the face's id and the glyph index, failures included.
 * The references handed out point into that cache and hold until reset().
 */
#include "engine/render/GlyphAtlas.h"

#include "engine/base/Log.h"
#include "engine/render/Texture.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>

namespace engine {

namespace {

// SDL_ttf's settings: normal hinting, grey anti-aliasing, kerning on.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;
constexpr int kWhiteSize = 4;           // the plain-colour block at each page's top-left
// Colour channels stay white where alpha is 0, since scaling blends neighbouring pixels and black
// ones would darken the edges.
constexpr uint32_t kClear = 0x00FFFFFF; // transparent white: smooth edges keep the glyph's colour

// 26.6 fixed point to whole pixels, rounding down (FreeType's FT_FLOOR).
int floor26(int v) { return v >> 6; }

} // namespace

// The HarfBuzz font reads from the FreeType face, so it goes first. The file's bytes are a member
// and outlive both, as members are destroyed after this body.
GlyphFace::~GlyphFace()
{
    if (m_hb)
        hb_font_destroy(m_hb);
    if (m_face)
        FT_Done_Face(m_face);
}

GlyphAtlas& GlyphAtlas::getInstance()
{
    static GlyphAtlas instance;
    return instance;
}

GlyphAtlas::GlyphAtlas()
{
    // Without the library openFace returns nullptr, so no font can be opened for drawing.
    if (FT_Init_FreeType(&m_library) != 0) {
        log(LogLevel::Error, "Label: FreeType cannot start");
        m_library = nullptr;
    }
    m_buffer = hb_buffer_create();
    hb_buffer_pre_allocate(m_buffer, 256);
    m_glyphs.reserve(1024);
}

GlyphAtlas::~GlyphAtlas()
{
    hb_buffer_destroy(m_buffer);
    // Faces still open belong to the font cache, which goes first.
    if (m_library)
        FT_Done_FreeType(m_library);
}

std::unique_ptr<GlyphFace> GlyphAtlas::openFace(std::string bytes, int pointSize, int ascent, int height,
                                                const std::string& name)
{
    if (!m_library)
        return nullptr;
    // The face is owned from here on, so each early return below releases whatever was already
    // opened.
    std::unique_ptr<GlyphFace> face(new GlyphFace);
    // The bytes move to their final place before FreeType is given their address, because it keeps
    // reading from there.
    face->m_bytes = std::move(bytes);
    FT_Face ft = nullptr;
    if (FT_New_Memory_Face(m_library, reinterpret_cast<const FT_Byte*>(face->m_bytes.data()),
                           static_cast<FT_Long>(face->m_bytes.size()), 0, &ft) != 0) {
        log(LogLevel::Warn, "Label: FreeType cannot read %s", name.c_str());
        return nullptr;
    }
    face->m_face = ft;
    // The size is in 1/64 points: 24 becomes 1536. It must be set before the HarfBuzz font is
    // made, which takes its scale from the face.
    if (FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(pointSize) * 64, 0, 0) != 0) {
        log(LogLevel::Warn, "Label: %s has no size %d", name.c_str(), pointSize);
        return nullptr;
    }
    face->m_hb = hb_ft_font_create(ft, nullptr);
    hb_ft_font_set_load_flags(face->m_hb, kLoadFlags);
    // Ids are not reused, so glyphs cached for a closed face cannot be mistaken for those of a
    // later one.
    face->m_id = m_nextFace++;
    face->m_ascent = ascent;
    face->m_height = height;
    return face;
}

Texture* GlyphAtlas::getPage(size_t i) const { return i < m_pages.size() ? m_pages[i].get() : nullptr; }

// Open faces and their ids stay valid, and their glyphs are rendered again when next asked for.
// AtlasGlyph references and page pointers from before are dead, so holders compare the generation
// and lay out again.
void GlyphAtlas::reset(int pageSize, int maxPages)
{
    m_glyphs.clear();
    m_pages.clear();
    m_pageSize = pageSize > 0 ? pageSize : kPageSize;
    m_maxPages = maxPages > 0 ? maxPages : kMaxPages;
    m_shelfX = m_shelfY = m_shelfH = 0;
    m_full = false;
    ++m_generation;
}

bool GlyphAtlas::addPage()
{
    // At the limit nothing is evicted; the caller's glyph goes without a cell.
    if (static_cast<int>(m_pages.size()) >= m_maxPages)
        return false;
    RefPtr<Texture> page = Texture::createBlank(m_pageSize, m_pageSize, 1.f);
    if (!page)
        return false;
    SDL_Surface* s = page->getSurface();
    SDL_FillRect(s, nullptr, kClear);
    SDL_Rect white{0, 0, kWhiteSize, kWhiteSize};
    SDL_FillRect(s, &white, 0xFFFFFFFF);
    page->markDirty();
    page->setWhiteRect(Rect(0, 0, kWhiteSize, kWhiteSize));
    page->setName("glyph atlas page " + std::to_string(m_pages.size() + 1));
    m_pages.push_back(page);
    log(LogLevel::Info, "Label: glyph atlas page %zu of %d (%dx%d) opened after %zu glyphs", m_pages.size(), m_maxPages,
        m_pageSize, m_pageSize, m_glyphs.size());
    // The first row starts to the right of the white block and is at least as high, so glyphs do
    // not overwrite it.
    m_shelfX = kWhiteSize;
    m_shelfY = 0;
    m_shelfH = kWhiteSize;
    return true;
}

// Rows of cells, each row as high as its tallest cell; a new page when the
// last one has no row left.
bool GlyphAtlas::place(int w, int h, int& x, int& y, Texture*& page)
{
    // Checked first, so that a glyph larger than a page does not open new pages for nothing.
    if (w > m_pageSize || h > m_pageSize)
        return false;
    if (m_pages.empty() && !addPage())
        return false;
    // With a page of 1024 and the row filled to 1020, a cell 12 wide would end at 1032, so a new
    // row starts below the tallest cell of this one.
    if (m_shelfX + w > m_pageSize) {
        m_shelfY += m_shelfH;
        m_shelfX = 0;
        m_shelfH = 0;
    }
    // Only the last page is filled; once a new one opens, room left on earlier pages stays unused.
    if (m_shelfY + h > m_pageSize && !addPage())
        return false;
    x = m_shelfX;
    y = m_shelfY;
    m_shelfX += w;
    m_shelfH = std::max(m_shelfH, h);
    page = m_pages.back().get();
    return true;
}

const AtlasGlyph& GlyphAtlas::glyph(GlyphFace& face, uint32_t index)
{
    // Face 2 and glyph 5 give 0x0000000200000005, so the same index in two faces stays apart.
    const uint64_t key = (static_cast<uint64_t>(face.m_id) << 32) | index;
    auto it = m_glyphs.find(key);
    if (it != m_glyphs.end())
        return it->second;
    AtlasGlyph g;
    FT_Face ft = face.m_face;
    // The blank entry is cached too, so a glyph that fails is not tried again on each layout.
    if (FT_Load_Glyph(ft, index, kLoadFlags) != 0 || FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return m_glyphs.emplace(key, g).first->second; // drawn as nothing
    const FT_GlyphSlot slot = ft->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    // Offsets and size are kept even when no cell is found, so the line measures the same whether
    // or not the glyph can be drawn.
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.rows = static_cast<int>(bm.rows);
    const bool grey = bm.pixel_mode == FT_PIXEL_MODE_GRAY, mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
    if (g.width > 0 && g.rows > 0 && (grey || mono)) {
        // A 10x12 bitmap takes a 12x14 cell. The rim is never written and keeps the page's
        // transparent white, which also parts it from its neighbours.
        const int cw = g.width + 2 * kGlyphRim, ch = g.rows + 2 * kGlyphRim;
        int x = 0, y = 0;
        Texture* page = nullptr;
        if (place(cw, ch, x, y, page)) {
            SDL_Surface* s = page->getSurface();
            for (int r = 0; r < g.rows; ++r) {
                const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
                auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) +
                                                        static_cast<ptrdiff_t>(y + kGlyphRim + r) * s->pitch) +
                            x + kGlyphRim;
                for (int c = 0; c < g.width; ++c) {
                    // Grey bitmaps hold one coverage byte per pixel. Mono ones hold eight pixels
                    // per byte, leftmost in the highest bit: pixel 10 is bit 5 of byte 1, giving 0
                    // or 255.
                    const uint32_t a = grey ? src[c] : ((src[c / 8] >> (7 - c % 8)) & 1) * 255u;
                    // Coverage goes into alpha over white, so one stored glyph serves every text
                    // colour through the vertex colours.
                    dst[c] = (a << 24) | 0xFFFFFFu;
                }
            }
            page->markDirty(SDL_Rect{x, y, cw, ch});
            const float size = static_cast<float>(m_pageSize);
            g.page = page;
            // The rectangle covers the rim as well, so a quad drawn with it must be larger than
            // the bitmap by kGlyphRim on each side.
            g.uv = Rect(x / size, y / size, cw / size, ch / size);
        } else if (!m_full) {
            m_full = true;
            log(LogLevel::Warn,
                "Label: no room for a %dx%d glyph in the glyph atlas (%d pages of %d); drawn as nothing", g.width,
                g.rows, m_maxPages, m_pageSize);
        }
    }
    // Map entries keep their address when the table grows, so the pointers shape() stores stay
    // valid while later glyphs are added.
    return m_glyphs.emplace(key, g).first->second;
}

const AtlasGlyph& GlyphAtlas::glyphForChar(GlyphFace& face, uint32_t codepoint)
{
    return glyph(face, FT_Get_Char_Index(face.m_face, codepoint));
}

// SDL_ttf's measure: glyph bitmaps at the pen (rounded down) plus their offsets,
// the line as wide as its ink or its advance, as high as the font or its ink,
// and moved right and down when ink lies left of or above the origin.
TextExtent GlyphAtlas::shape(GlyphFace& face, std::string_view line, std::vector<PlacedGlyph>* placed)
{
    // An empty line is 0 wide but still as high as the font.
    TextExtent extent{0, face.m_height};
    if (!face.m_hb || line.empty())
        return extent;
    // One buffer serves all calls; clearing its contents keeps its memory for the next line.
    hb_buffer_clear_contents(m_buffer);
    hb_buffer_set_direction(m_buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(m_buffer, HB_SCRIPT_UNKNOWN);
    hb_buffer_add_utf8(m_buffer, line.data(), static_cast<int>(line.size()), 0, static_cast<int>(line.size()));
    const hb_feature_t kerning{HB_TAG('k', 'e', 'r', 'n'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
    hb_shape(face.m_hb, m_buffer, &kerning, 1);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(m_buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(m_buffer, &count);
    // The list may already hold glyphs from earlier calls; only those added from here on are
    // shifted at the end.
    const size_t first = placed ? placed->size() : 0;
    int pen = 0, minX = 0, maxX = 0, minY = 0, maxY = face.m_height;
    for (unsigned i = 0; i < count; ++i) {
        // After shaping, this field holds a glyph index of the font, no longer a character.
        const AtlasGlyph& g = glyph(face, info[i].codepoint);
        const int x = floor26(pen + pos[i].x_offset) + g.left;
        // With an ascent of 20 and a glyph top of 15, the bitmap starts 5 rows below the line's
        // top.
        const int y = floor26(face.m_ascent * 64 - pos[i].y_offset) - g.top;
        if (g.width > 0 && g.rows > 0) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x + g.width);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y + g.rows);
            if (placed)
                placed->push_back({&g, x, y});
        }
        // The pen keeps its fraction and only positions are rounded: two advances of 10.5 pixels
        // (672 each) put the third glyph at 21, not 20.
        pen += pos[i].x_advance;
    }
    // Trailing spaces have no ink but still widen the line through the pen.
    maxX = std::max(maxX, floor26(pen));
    if (placed)
        for (size_t i = first; i < placed->size(); ++i) {
            (*placed)[i].x -= minX;
            (*placed)[i].y -= minY;
        }
    // If the first glyph reaches 2 pixels left of the origin, minX is -2: the glyphs move right by
    // 2 and the width grows by 2.
    extent.width = maxX - minX;
    extent.height = maxY - minY;
    return extent;
}

} // namespace engine
