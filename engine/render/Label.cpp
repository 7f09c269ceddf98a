#include "engine/render/Label.h"

#include "engine/base/Log.h"
#include "engine/render/FontCache.h"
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
    m_fontFile = fontFile;
    m_fontSize = fontSize;
    if (changed || !m_texture)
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

// A blank ARGB surface, white where it is transparent so that blended glyph
// edges keep their colour.
SDL_Surface* blankSurface(int w, int h)
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32, SDL_PIXELFORMAT_ARGB8888);
    if (s)
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 0));
    return s;
}

// The rows of a line (from its top) that its glyphs ink: from the highest
// glyph's top to the lowest one's bottom. Characters without metrics count as
// the font's whole height.
std::pair<int, int> glyphRows(TTF_Font* font, const std::string& line)
{
    const int ascent = TTF_FontAscent(font);
    int top = 0, bottom = 0;
    bool any = false;
    for (unsigned char c : line) {
        if (c == ' ' || c == '\t')
            continue;
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (c >= 0x80 || TTF_GlyphMetrics32(font, c, &minx, &maxx, &miny, &maxy, &advance) != 0) {
            miny = TTF_FontDescent(font);
            maxy = ascent;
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
    m_texture = nullptr;
    m_lineCount = 0;
    m_textRect = Rect();
    m_inkRect = Rect();
    auto* font = static_cast<TTF_Font*>(m_font);
    if (!font || m_text.empty()) {
        Node::setContentSize(m_dimensions);
        return;
    }

    // Lines break between words only, measured in this font.
    const float wrap = m_dimensions.width > 0 ? std::round(m_dimensions.width) : 0.f;
    const std::vector<TextLine> lines = breakLines(m_text, wrap, [font](std::string_view run) {
        int w = 0;
        std::string part(run);
        return TTF_SizeUTF8(font, part.c_str(), &w, nullptr) == 0 ? static_cast<float>(w) : 0.f;
    });
    m_lineCount = static_cast<int>(lines.size());
    const int skip = std::max(1, TTF_FontLineSkip(font));
    // The first row is as high as the tallest glyph of the text.
    int textH = 0;
    TTF_SizeUTF8(font, m_text.c_str(), nullptr, &textH);
    const int rowHeight = std::max({TTF_FontHeight(font), textH, skip});
    // A single line is measured whole, a closing "\n" included, as SDL_ttf does.
    int widest = 1;
    if (lines.size() == 1)
        TTF_SizeUTF8(font, m_text.c_str(), &widest, nullptr);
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

    SDL_Surface* canvas = blankSurface(fullW, texH);
    if (!canvas) {
        log(LogLevel::Warn, "Label: no room to render \"%s\": %s", m_text.c_str(), SDL_GetError());
        Node::setContentSize(m_dimensions);
        return;
    }
    Rect ink;
    bool anyInk = false;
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
        std::string part = m_text.substr(line.begin, line.end - line.begin);
        SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, part.c_str(), SDL_Color{255, 255, 255, 255});
        if (!glyphs) {
            log(LogLevel::Warn, "Label: cannot render \"%s\": %s", part.c_str(), TTF_GetError());
            continue;
        }
        SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_BLEND);
        SDL_Rect at{x, y, glyphs->w, glyphs->h};
        SDL_BlitSurface(glyphs, nullptr, canvas, &at);
        SDL_FreeSurface(glyphs);
        // The glyphs' ink, in surface rows from the top, kept inside the clip.
        auto [inkTop, inkBottom] = glyphRows(font, part);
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

    // Text is always 32-bit: 4-bit alpha would make its edges ragged.
    m_texture = Texture::createFromSurface(canvas, PixelFormat::RGBA8888, 1.f);
    SDL_FreeSurface(canvas);
    if (m_texture)
        m_texture->setName("label \"" + m_text.substr(0, 24) + "\"");

    const int texW = fullW;
    float cw = m_dimensions.width > 0 ? m_dimensions.width : static_cast<float>(texW);
    float ch = m_dimensions.height > 0 ? m_dimensions.height : static_cast<float>(texH);
    float x = 0, y = ch - texH;
    if (m_hAlign == TextHAlignment::CENTER)
        x = (cw - texW) / 2;
    else if (m_hAlign == TextHAlignment::RIGHT)
        x = cw - texW;
    if (m_vAlign == TextVAlignment::CENTER)
        y = (ch - texH) / 2;
    else if (m_vAlign == TextVAlignment::BOTTOM)
        y = 0;
    m_textRect = Rect(x, y, static_cast<float>(texW), static_cast<float>(texH));
    if (anyInk)
        m_inkRect = Rect(x + ink.origin.x, y + texH - ink.getMaxY(), ink.size.width, ink.size.height);
    Node::setContentSize({cw, ch});
}

void Label::enableOutline(const Color4B& color, float width)
{
    m_outlineColor = color;
    m_outlineWidth = std::max(0.f, width);
}

void Label::draw(Renderer& renderer, const AffineTransform& transform, float opacity, const Color3B& color)
{
    if (!m_texture || opacity <= 0)
        return;
    float x0 = m_textRect.getMinX(), x1 = m_textRect.getMaxX();
    float y0 = m_textRect.getMinY(), y1 = m_textRect.getMaxY();
    auto quad = [&](Color4B c, float dx, float dy) {
        Vertex q[4] = {{{x0 + dx, y0 + dy}, c, {0, 1}},
                       {{x1 + dx, y0 + dy}, c, {1, 1}},
                       {{x0 + dx, y1 + dy}, c, {0, 0}},
                       {{x1 + dx, y1 + dy}, c, {1, 0}}};
        renderer.drawQuad(m_texture.get(), transform, q);
    };
    // The rim: the glyphs again in the outline colour, around the text.
    if (m_outlineWidth > 0) {
        Color4B rim = m_outlineColor;
        rim.a = static_cast<uint8_t>(opacity * m_outlineColor.a + 0.5f);
        const float w = m_outlineWidth, d = 0.7071f * m_outlineWidth;
        const Vec2 around[8] = {{w, 0}, {-w, 0}, {0, w}, {0, -w}, {d, d}, {-d, d}, {d, -d}, {-d, -d}};
        for (const Vec2& o : around)
            quad(rim, o.x, o.y);
    }
    Color4B c{static_cast<uint8_t>(color.r * m_textColor.r / 255), static_cast<uint8_t>(color.g * m_textColor.g / 255),
              static_cast<uint8_t>(color.b * m_textColor.b / 255),
              static_cast<uint8_t>(opacity * m_textColor.a + 0.5f)};
    quad(c, 0, 0);
}

} // namespace engine
