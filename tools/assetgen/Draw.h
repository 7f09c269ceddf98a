#pragma once
// The drawing kit shared by every picture: a canvas measured in lanes, a palette
// that sits on the 4-bit grid of RGBA4444, outlined and softly shaded shapes,
// and text in the game's two fonts.
#include <cairo.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/assetgen/Image.h"

namespace assetgen {

struct Col {
    double r = 0, g = 0, b = 0, a = 1;
};

// 0xRRGGBB snapped to the 4-bit grid, so flat areas survive RGBA4444 unchanged.
Col hex(std::uint32_t rgb, double alpha = 1.0);
Col lighten(Col c, double t); // towards white by t (0..1)
Col darken(Col c, double t);  // towards black by t
Col mixCol(Col a, Col b, double t);
Col withAlpha(Col c, double a);

extern const Col kInk; // outline colour
extern const Col kWhite;

using Pt = std::pair<double, double>;

// A picture being drawn. Coordinates are in units (normally lanes) with the
// origin at the top-left corner, y growing downwards.
class Canvas {
public:
    Canvas(int widthPx, int heightPx, double unitPx);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return m_cr; }
    double unit() const { return m_unit; }
    double w() const { return m_w / m_unit; } // width in units
    double h() const { return m_h / m_unit; } // height in units
    double ink() const;                       // outline width in units (at least 1 px)
    double pxu(double px) const { return px / m_unit; }
    Image image() const;

private:
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
    int m_w, m_h;
    double m_unit;
};

void setCol(cairo_t* cr, Col c);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
// Polygon whose corners are rounded with the given radius (clamped per corner).
void roundedPoly(cairo_t* cr, const std::vector<Pt>& pts, double r);
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);

// Colours are drawn for RGBA4444: flat areas on the 4-bit grid, shading in
// hard bands, never a smooth ramp (which 4 bits could only dither).
Col snapped(Col c);
// A vertical pattern between y0 and y1 in `bands` flat steps along the stops
// (0 chooses one step per 4-bit change); the caller destroys it.
cairo_pattern_t* bandedPattern(double y0, double y1, const std::vector<std::pair<double, Col>>& stops, int bands = 0);
// Fills the current path with bandedPattern, keeping the path.
void fillBanded(cairo_t* cr, double y0, double y1, const std::vector<std::pair<double, Col>>& stops, int bands = 0);
// Fills the current path with base in three hard bands between y0 and y1
// (a lit band above, a shadow band below), keeping the path.
void fillShaded(cairo_t* cr, Col base, double y0, double y1, double amount = 0.22);
void fillFlat(cairo_t* cr, Col c);
// Strokes the current path with the outline colour, clearing the path.
void strokeInk(cairo_t* cr, double width, Col c = kInk);
// Fill shaded and outline in one go.
void paintShape(cairo_t* cr, Col base, double y0, double y1, double ink);
// A white highlight with hard edges, brighter in its upper middle.
void gloss(cairo_t* cr, double x, double y, double w, double h, double alpha = 0.35);

// A small bird in flight facing right, s = its width, centred on (cx, cy):
// body, head with beak and eye, a raised wing and a forked tail, in `body`
// with an ink outline around the whole shape.
void bird(cairo_t* cr, double cx, double cy, double s, Col body, double ink);

// Fonts: the headline face and the body face, loaded once from font files.
bool loadFonts(const std::string& titleFontPath, const std::string& textFontPath, std::string* error);
enum class Face { Title, Text };
// Text centred on (cx, cy), with an optional outline drawn under the fill.
void drawText(cairo_t* cr, Face face, const std::string& text, double cx, double cy, double size, Col fill,
              double outline = 0.0, Col outlineCol = kInk);
double textWidth(cairo_t* cr, Face face, const std::string& text, double size);

// A small deterministic random generator (same numbers on every platform).
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t next();
    double uniform(); // [0, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    int below(int n) { return static_cast<int>(uniform() * n); }

private:
    std::uint64_t m_state;
};
std::uint64_t hashName(const std::string& s);

} // namespace assetgen
