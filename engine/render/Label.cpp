#include "engine/render/Label.h"

#include "engine/base/Log.h"
#include "engine/render/FontCache.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

int pointSizeFor(float size) { return std::max(1, static_cast<int>(std::lround(size))); }

int wrapAlign(TextHAlignment h)
{
    switch (h) {
    case TextHAlignment::CENTER:
        return TTF_WRAPPED_ALIGN_CENTER;
    case TextHAlignment::RIGHT:
        return TTF_WRAPPED_ALIGN_RIGHT;
    default:
        return TTF_WRAPPED_ALIGN_LEFT;
    }
}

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

void Label::render()
{
    m_texture = nullptr;
    m_lineCount = 0;
    m_textRect = Rect();
    auto* font = static_cast<TTF_Font*>(m_font);
    if (!font || m_text.empty()) {
        Node::setContentSize(m_dimensions);
        return;
    }
    TTF_SetFontWrappedAlign(font, wrapAlign(m_hAlign));
    Uint32 wrap = m_dimensions.width > 0 ? static_cast<Uint32>(std::lround(m_dimensions.width)) : 0;
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, m_text.c_str(), SDL_Color{255, 255, 255, 255}, wrap);
    if (!s) {
        log(LogLevel::Warn, "Label: cannot render \"%s\": %s", m_text.c_str(), TTF_GetError());
        Node::setContentSize(m_dimensions);
        return;
    }
    int skip = std::max(1, TTF_FontLineSkip(font));
    int height = TTF_FontHeight(font);
    m_lineCount = std::max(1, 1 + static_cast<int>(std::lround(static_cast<float>(s->h - height) / skip)));

    // Clip to the box: keep the part its alignment shows.
    int boxW = m_dimensions.width > 0 ? static_cast<int>(std::lround(m_dimensions.width)) : s->w;
    int boxH = m_dimensions.height > 0 ? static_cast<int>(std::lround(m_dimensions.height)) : s->h;
    SDL_Rect src{0, 0, std::min(s->w, boxW), std::min(s->h, boxH)};
    if (s->w > boxW && m_hAlign != TextHAlignment::LEFT)
        src.x = m_hAlign == TextHAlignment::CENTER ? (s->w - boxW) / 2 : s->w - boxW;
    if (s->h > boxH && m_vAlign != TextVAlignment::TOP)
        src.y = m_vAlign == TextVAlignment::CENTER ? (s->h - boxH) / 2 : s->h - boxH;
    SDL_Surface* cut = s;
    if (src.w != s->w || src.h != s->h) {
        cut = SDL_CreateRGBSurfaceWithFormat(0, src.w, src.h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (cut) {
            SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
            SDL_BlitSurface(s, &src, cut, nullptr);
        } else {
            cut = s;
        }
    }
    // Text is always 32-bit: 4-bit alpha would make its edges ragged.
    m_texture = Texture::createFromSurface(cut, PixelFormat::RGBA8888, 1.f);
    if (cut != s)
        SDL_FreeSurface(cut);
    int texW = src.w, texH = src.h;
    SDL_FreeSurface(s);
    if (m_texture)
        m_texture->setName("label \"" + m_text.substr(0, 24) + "\"");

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
    Node::setContentSize({cw, ch});
}

void Label::draw(Renderer& renderer, const AffineTransform& transform, float opacity, const Color3B& color)
{
    if (!m_texture || opacity <= 0)
        return;
    Color4B c{static_cast<uint8_t>(color.r * m_textColor.r / 255), static_cast<uint8_t>(color.g * m_textColor.g / 255),
              static_cast<uint8_t>(color.b * m_textColor.b / 255),
              static_cast<uint8_t>(opacity * m_textColor.a + 0.5f)};
    float x0 = m_textRect.getMinX(), x1 = m_textRect.getMaxX();
    float y0 = m_textRect.getMinY(), y1 = m_textRect.getMaxY();
    Vertex q[4] = {{{x0, y0}, c, {0, 1}}, {{x1, y0}, c, {1, 1}}, {{x0, y1}, c, {0, 0}}, {{x1, y1}, c, {1, 0}}};
    renderer.drawQuad(m_texture.get(), transform, q);
}

} // namespace engine
