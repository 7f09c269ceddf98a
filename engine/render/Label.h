#pragma once

#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

#include <string>
#include <vector>

namespace engine {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

class GlyphFace;
class Texture;

// TrueType text, laid out as SDL2_ttf lays it out. Sizes are design units.
// Lines break at "\n"; with a box (dimensions) the text also wraps between
// words at the box's width (a word wider than the box stays whole and runs
// past it) and is clipped to its height, and the content size is the box.
// The glyphs come from the shared glyph atlas, so every label draws as quads
// of one texture and batches with its neighbours; a change of text, font,
// size, box or alignment lays the quads out again and renders only glyphs
// never seen before. Colour and opacity are vertex colours and cost nothing.
// Anchored at its centre by default.
class Label : public Node {
public:
    // nullptr and a log line when the font cannot be opened.
    static RefPtr<Label> createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);

    Label();
    ~Label() override;
    bool init() override;

    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    // Another font file or size; false (label unchanged, log line) when it cannot be opened.
    bool setTTF(const std::string& fontFile, float fontSize);
    float getFontSize() const { return m_fontSize; }
    const std::string& getFontFile() const { return m_fontFile; }

    // The box: wrap width and clip height in design units; 0 leaves that
    // direction free (width 0: break only at "\n"; height 0: as high as the text).
    void setDimensions(float width, float height);
    void setAlignment(TextHAlignment h);
    void setAlignment(TextHAlignment h, TextVAlignment v);
    void setHorizontalAlignment(TextHAlignment h) { setAlignment(h, m_vAlign); }
    TextHAlignment getHorizontalAlignment() const { return m_hAlign; }

    // Colour of the glyphs; multiplies with the node's colour (setColor) and opacity.
    void setTextColor(const Color4B& c) { m_textColor = c; }

    // Lines of the current text (wrapped lines included).
    int getLineCount() const { return m_lineCount; }
    // Height of one line of this font in design units.
    float getLineHeight() const;
    // Where the glyphs lie, in node space: across each line that holds text,
    // from its highest glyph's top to its lowest one's bottom (empty lines and
    // the rest of the box excluded); empty while there is no text.
    const Rect& getTextBounds() const { return m_inkRect; }
    // A rim of `width` design units around the glyphs, drawn under them so the
    // text reads on any ground; it changes neither size nor place. 0: none.
    void enableOutline(const Color4B& color, float width);
    // Where the text's picture lies in node space (what SDL_ttf would render
    // for it, clipped to the box): empty while there is no text.
    const Rect& getTextRect() const { return m_textRect; }
    // Quads drawn for the text: one per glyph that shows ink.
    size_t getGlyphQuadCount() const { return m_pages.size(); }

    void draw(Renderer& renderer, const AffineTransform& transform, float opacity, const Color3B& color) override;

private:
    void render();
    void addGlyphQuad(Texture* page, const Rect& uv, float x, float y, float w, float h, float texW, float texH);
    void drawGlyphs(Renderer& renderer, const AffineTransform& transform, const Color4B& color);
    std::string m_text;
    std::string m_fontFile;
    float m_fontSize = 12;
    void* m_font = nullptr;      // TTF_Font owned by the font cache
    GlyphFace* m_face = nullptr; // its face in the glyph atlas
    Size m_dimensions;
    TextHAlignment m_hAlign = TextHAlignment::LEFT;
    TextVAlignment m_vAlign = TextVAlignment::TOP;
    Color4B m_textColor{255, 255, 255, 255};
    // Four corners per glyph in node space, and each glyph's page.
    std::vector<Vertex> m_quads;
    std::vector<Texture*> m_pages;
    uint32_t m_atlasGeneration = 0;
    Rect m_textRect; // where the text's picture lies in node space
    Rect m_inkRect;  // the lines that hold text, in node space
    Color4B m_outlineColor{0, 0, 0, 255};
    float m_outlineWidth = 0;
    int m_lineCount = 0;
};

} // namespace engine
