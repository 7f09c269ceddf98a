#include "engine/render/Label.h"

#include "engine/base/Log.h"
#include "engine/render/FontCache.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

namespace {

int pointSizeFor(float size) { return std::max(1, static_cast<int>(std::lround(size))); }

} // namespace

RefPtr<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    RefPtr<Label> l = createNode<Label>();
    l->m_dimensions = Size(std::max(0.f, dimensions.width), std::max(0.f, dimensions.height));
    l->m_hAlign = hAlignment;
    l->m_vAlign = vAlignment;
    l->m_text = text;
    if (!l->setTTF(fontFile, fontSize))
        return nullptr;
    return l;
}

Label::Label() = default;
Label::~Label() = default;

bool Label::init()
{
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

bool Label::setTTF(const std::string& fontFile, float fontSize)
{
    if (!(fontSize > 0)) {
        log(LogLevel::Warn, "Label: font size %g of %s is not positive; using 1", fontSize, fontFile.c_str());
        fontSize = 1;
    }
    TTF_Font* f = FontCache::getInstance().getFont(fontFile, pointSizeFor(fontSize));
    if (!f)
        return false;
    bool changed = f != m_font || fontSize != m_fontSize;
    m_font = f;
    m_face = FontCache::getInstance().getFace(f);
    m_fontFile = fontFile;
    m_fontSize = fontSize;
    if (changed || m_pages.empty())
        render();
    return true;
}

void Label::setString(const std::string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    render();
}

void Label::setDimensions(float width, float height)
{
    Size d(std::max(0.f, width), std::max(0.f, height));
    if (d == m_dimensions)
        return;
    m_dimensions = d;
    render();
}

void Label::setAlignment(TextHAlignment h) { setAlignment(h, m_vAlign); }

void Label::setAlignment(TextHAlignment h, TextVAlignment v)
{
    if (h == m_hAlign && v == m_vAlign)
        return;
    m_hAlign = h;
    m_vAlign = v;
    render();
}

float Label::getLineHeight() const
{
    return m_font ? static_cast<float>(TTF_FontLineSkip(static_cast<TTF_Font*>(m_font))) : 0.f;
}

namespace {

// Room the layout keeps between texts, so a new text allocates nothing.
constexpr size_t kLinesReserved = 64;
constexpr size_t kGlyphsReserved = 256;
constexpr size_t kQuadsReserved = 32; // per label

// One buffer of each kind for every label's layout, with room made once.
template <typename T>
std::vector<T>& scratch(size_t room)
{
    static std::vector<T> buffer = [room] {
        std::vector<T> v;
        v.reserve(room);
        return v;
    }();
    return buffer;
}

// The rows of a line (from its top) that its glyphs ink: from the highest
// glyph's top to the lowest one's bottom. Characters without metrics count as
// the font's whole height.
std::pair<int, int> glyphRows(TTF_Font* font, GlyphFace& face, std::string_view line)
{
    const int ascent = face.getAscent();
    int top = 0, bottom = 0;
    bool any = false;
    for (unsigned char c : line) {
        if (c == ' ' || c == '\t')
            continue;
        int miny = 0, maxy = 0;
        if (c >= 0x80) {
            miny = TTF_FontDescent(font);
            maxy = ascent;
        } else {
            const AtlasGlyph& g = GlyphAtlas::getInstance().glyphForChar(face, c);
            maxy = g.top;
            miny = g.top - g.rows;
        }
        if (maxy <= miny)
            continue;
        top = any ? std::min(top, ascent - maxy) : ascent - maxy;
        bottom = any ? std::max(bottom, ascent - miny) : ascent - miny;
        any = true;
    }
    return {top, bottom};
}

} // namespace

void Label::render()
{
    m_quads.clear();
    m_pages.clear();
    m_lineCount = 0;
    m_textRect = Rect();
    m_inkRect = Rect();
    auto* font = static_cast<TTF_Font*>(m_font);
    if (!font || !m_face || m_text.empty()) {
        Node::setContentSize(m_dimensions);
        return;
    }
    GlyphAtlas& atlas = GlyphAtlas::getInstance();
    GlyphFace& face = *m_face;
    m_atlasGeneration = atlas.getGeneration();
    if (m_quads.capacity() == 0) {
        m_quads.reserve(4 * kQuadsReserved);
        m_pages.reserve(kQuadsReserved);
    }

    // Lines break between words only, measured in this font.
    const float wrap = m_dimensions.width > 0 ? std::round(m_dimensions.width) : 0.f;
    std::vector<TextLine>& lines = scratch<TextLine>(kLinesReserved);
    breakLines(
        m_text, wrap,
        [&face](std::string_view run) { return static_cast<float>(GlyphAtlas::getInstance().shape(face, run).width); },
        lines);
    m_lineCount = static_cast<int>(lines.size());
    const int skip = std::max(1, TTF_FontLineSkip(font));
    // The first row is as high as the tallest glyph of the text.
    const TextExtent whole = atlas.shape(face, m_text);
    const int rowHeight = std::max({TTF_FontHeight(font), whole.height, skip});
    // A single line is measured whole, a closing "\n" included, as SDL_ttf does.
    int widest = 1;
    if (lines.size() == 1)
        widest = whole.width;
    for (const TextLine& line : lines)
        widest = std::max(widest, static_cast<int>(line.width));
    // As wide as the box (or the widest line without one); a lone left-aligned
    // line is only as wide as itself.
    int fullW = widest;
    if (wrap > 0 && (lines.size() > 1 || m_hAlign != TextHAlignment::LEFT))
        fullW = std::max(widest, static_cast<int>(wrap));
    const int fullH = rowHeight + skip * (m_lineCount - 1);

    // Clip to the box's height, keeping the part its alignment shows; a word
    // wider than the box stays whole.
    const int boxH = m_dimensions.height > 0 ? static_cast<int>(std::lround(m_dimensions.height)) : fullH;
    const int texH = std::min(fullH, boxH);
    int top = 0;
    if (fullH > boxH && m_vAlign != TextVAlignment::TOP)
        top = m_vAlign == TextVAlignment::CENTER ? (fullH - boxH) / 2 : fullH - boxH;

    // Where the text's picture lies in the node.
    const int texW = fullW;
    const float cw = m_dimensions.width > 0 ? m_dimensions.width : static_cast<float>(texW);
    const float ch = m_dimensions.height > 0 ? m_dimensions.height : static_cast<float>(texH);
    float px = 0, py = ch - texH;
    if (m_hAlign == TextHAlignment::CENTER)
        px = (cw - texW) / 2;
    else if (m_hAlign == TextHAlignment::RIGHT)
        px = cw - texW;
    if (m_vAlign == TextVAlignment::CENTER)
        py = (ch - texH) / 2;
    else if (m_vAlign == TextVAlignment::BOTTOM)
        py = 0;
    m_textRect = Rect(px, py, static_cast<float>(texW), static_cast<float>(texH));

    Rect ink;
    bool anyInk = false;
    std::vector<PlacedGlyph>& placed = scratch<PlacedGlyph>(kGlyphsReserved);
    for (size_t i = 0; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        if (line.end == line.begin)
            continue;
        int x = 0;
        if (m_hAlign == TextHAlignment::CENTER)
            x = (fullW - static_cast<int>(line.width)) / 2;
        else if (m_hAlign == TextHAlignment::RIGHT)
            x = fullW - static_cast<int>(line.width);
        const int y = static_cast<int>(i) * skip - top;
        if (y + rowHeight <= 0 || y >= texH)
            continue;
        const std::string_view part = std::string_view(m_text).substr(line.begin, line.end - line.begin);
        placed.clear();
        atlas.shape(face, part, &placed);
        constexpr int rim = GlyphAtlas::kGlyphRim;
        for (const PlacedGlyph& g : placed)
            if (g.glyph->page)
                addGlyphQuad(g.glyph->page, g.glyph->uv, static_cast<float>(x + g.x - rim),
                             static_cast<float>(y + g.y - rim), static_cast<float>(g.glyph->width + 2 * rim),
                             static_cast<float>(g.glyph->rows + 2 * rim), static_cast<float>(texW),
                             static_cast<float>(texH));
        // The glyphs' ink, in rows from the top, kept inside the clip.
        auto [inkTop, inkBottom] = glyphRows(font, face, part);
        if (inkBottom <= inkTop)
            continue;
        const float y0 = std::max(0.f, static_cast<float>(y + inkTop));
        const float y1 = std::min(static_cast<float>(texH), static_cast<float>(y + inkBottom));
        if (y1 <= y0)
            continue;
        const float x0 = static_cast<float>(x), x1 = x0 + line.width;
        if (anyInk) {
            const float minX = std::min(ink.getMinX(), x0), minY = std::min(ink.getMinY(), y0);
            ink = Rect(minX, minY, std::max(ink.getMaxX(), x1) - minX, std::max(ink.getMaxY(), y1) - minY);
        } else {
            ink = Rect(x0, y0, x1 - x0, y1 - y0);
        }
        anyInk = true;
    }
    if (anyInk)
        m_inkRect = Rect(px + ink.origin.x, py + texH - ink.getMaxY(), ink.size.width, ink.size.height);
    Node::setContentSize({cw, ch});
}

// One glyph's cell, (x, y) its top-left in the text's picture (y down),
// clipped to the picture as a blit onto it would be.
void Label::addGlyphQuad(Texture* page, const Rect& uv, float x, float y, float w, float h, float texW, float texH)
{
    const float cx0 = std::max(0.f, x), cx1 = std::min(texW, x + w);
    const float cy0 = std::max(0.f, y), cy1 = std::min(texH, y + h);
    if (cx1 <= cx0 || cy1 <= cy0)
        return;
    const float u0 = uv.getMinX() + (cx0 - x) / w * uv.size.width, u1 = uv.getMinX() + (cx1 - x) / w * uv.size.width;
    const float v0 = uv.getMinY() + (cy0 - y) / h * uv.size.height, v1 = uv.getMinY() + (cy1 - y) / h * uv.size.height;
    // Picture rows run down, node y runs up.
    const float nx0 = m_textRect.getMinX() + cx0, nx1 = m_textRect.getMinX() + cx1;
    const float ny0 = m_textRect.getMaxY() - cy1, ny1 = m_textRect.getMaxY() - cy0;
    const Color4B white{255, 255, 255, 255};
    m_quads.push_back({{nx0, ny0}, white, {u0, v1}});
    m_quads.push_back({{nx1, ny0}, white, {u1, v1}});
    m_quads.push_back({{nx0, ny1}, white, {u0, v0}});
    m_quads.push_back({{nx1, ny1}, white, {u1, v0}});
    m_pages.push_back(page);
}

void Label::enableOutline(const Color4B& color, float width)
{
    m_outlineColor = color;
    m_outlineWidth = std::max(0.f, width);
}

// The glyph quads in one colour, a call per run of glyphs on the same page.
void Label::drawGlyphs(Renderer& renderer, const AffineTransform& transform, const Color4B& color)
{
    for (Vertex& v : m_quads)
        v.color = color;
    size_t begin = 0;
    for (size_t i = 1; i <= m_pages.size(); ++i)
        if (i == m_pages.size() || m_pages[i] != m_pages[begin]) {
            renderer.drawQuads(m_pages[begin], transform, &m_quads[4 * begin], i - begin);
            begin = i;
        }
}

void Label::draw(Renderer& renderer, const AffineTransform& transform, float opacity, const Color3B& color)
{
    if (m_atlasGeneration != GlyphAtlas::getInstance().getGeneration())
        render(); // the atlas dropped its pages
    if (m_pages.empty() || opacity <= 0)
        return;
    // The rim: the glyphs again in the outline colour, around the text.
    if (m_outlineWidth > 0) {
        Color4B rim = m_outlineColor;
        rim.a = static_cast<uint8_t>(opacity * m_outlineColor.a + 0.5f);
        const float w = m_outlineWidth, d = 0.7071f * m_outlineWidth;
        const Vec2 around[8] = {{w, 0}, {-w, 0}, {0, w}, {0, -w}, {d, d}, {-d, d}, {d, -d}, {-d, -d}};
        for (const Vec2& o : around)
            drawGlyphs(renderer, transform * AffineTransform{1, 0, 0, 1, o.x, o.y}, rim);
    }
    Color4B c{static_cast<uint8_t>(color.r * m_textColor.r / 255), static_cast<uint8_t>(color.g * m_textColor.g / 255),
              static_cast<uint8_t>(color.b * m_textColor.b / 255),
              static_cast<uint8_t>(opacity * m_textColor.a + 0.5f)};
    drawGlyphs(renderer, transform, c);
}

} // namespace engine
