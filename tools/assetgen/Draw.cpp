/*
 * Drawing helpers on top of cairo: colours reduced to sixteen levels per channel, outlines, banded
 * fills, text and repeatable pseudo-random numbers. The outline functions only add to the
 * context's current path; the general fill functions paint it and keep it, and strokeInk paints
 * and clears it, so a shape is built, filled and then stroked. Text uses two font faces shared by
 * the whole process, which loadFonts must set before text is measured or drawn, and a mutex guards
 * them. Colours mixed from others are not reduced again until snapped is applied.
 */
#include "tools/assetgen/Draw.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <mutex>

namespace assetgen {

namespace {
// Clamps first, then rounds to a multiple of 1/15. A byte of 0x80 gives 7.53 steps, rounds to 8
// and ends as 8/15, the same as 0x88.
double snap4(double v) { return std::round(std::clamp(v, 0.0, 1.0) * 15.0) / 15.0; }
} // namespace

// Takes 0xRRGGBB. The alpha is passed through without rounding.
Col hex(std::uint32_t rgb, double alpha)
{
    return {snap4(((rgb >> 16) & 255) / 255.0), snap4(((rgb >> 8) & 255) / 255.0), snap4((rgb & 255) / 255.0), alpha};
}
// Moves each channel the fraction t of its way to white: 0.4 with t = 0.5 becomes 0.7. Alpha stays
// as it is, and t should lie within 0 to 1.
Col lighten(Col c, double t) { return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a}; }
Col darken(Col c, double t) { return {c.r * (1 - t), c.g * (1 - t), c.b * (1 - t), c.a}; }
Col mixCol(Col a, Col b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Col withAlpha(Col c, double a) { return {c.r, c.g, c.b, a}; }

// Rounding applies here too: the green 0x17 is 1.35 steps and drops to 0x11.
const Col kInk = hex(0x221733);
const Col kWhite = hex(0xffffff);

Canvas::Canvas(int widthPx, int heightPx, double unitPx)
    : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, widthPx, heightPx)),
      m_cr(cairo_create(m_surface)),
      m_w(widthPx),
      m_h(heightPx),
      m_unit(unitPx)
{
    cairo_scale(m_cr, unitPx, unitPx);
    cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
}

Canvas::~Canvas()
{
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
}

double Canvas::ink() const { return std::max(0.11, 1.0 / m_unit); }

Image Canvas::image() const { return imageFromSurface(m_surface); }

void setCol(cairo_t* cr, Col c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // Limits the radius so that opposite corners can't overlap: a 40 by 10 box asked for r = 8
    // gets 5 and rounded ends. Cairo itself adds the straight sides between the arcs.
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// r is the length cut from each edge at a corner, not a circle's radius. It is limited to half the
// edge, so the cuts at both ends fit: an edge of 6 with r = 4 is cut by 3. Fewer than three points
// add nothing to the path.
void roundedPoly(cairo_t* cr, const std::vector<Pt>& p, double r)
{
    const size_t n = p.size();
    if (n < 3)
        return;
    auto lerp = [](Pt a, Pt b, double t) {
        return Pt{a.first + (b.first - a.first) * t, a.second + (b.second - a.second) * t};
    };
    auto dist = [](Pt a, Pt b) { return std::hypot(b.first - a.first, b.second - a.second); };
    cairo_new_sub_path(cr);
    for (size_t i = 0; i < n; ++i) {
        // Adding n before subtracting 1 keeps the unsigned index from wrapping at i = 0.
        const Pt prev = p[(i + n - 1) % n], cur = p[i], next = p[(i + 1) % n];
        const double rin = std::min(r, dist(prev, cur) / 2), rout = std::min(r, dist(cur, next) / 2);
        // The small floor avoids dividing by zero when two neighbouring points coincide.
        const Pt a = lerp(cur, prev, rin / std::max(1e-9, dist(prev, cur)));
        const Pt b = lerp(cur, next, rout / std::max(1e-9, dist(cur, next)));
        if (i == 0)
            cairo_move_to(cr, a.first, a.second);
        else
            cairo_line_to(cr, a.first, a.second);
        // cubic approximation of a quadratic curve with the corner as control point
        const Pt c1 = lerp(a, cur, 2.0 / 3.0), c2 = lerp(b, cur, 2.0 / 3.0);
        cairo_curve_to(cr, c1.first, c1.second, c2.first, c2.second, b.first, b.second);
    }
    cairo_close_path(cr);
}

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry)
{
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // The path is not part of the saved state, so it survives the restore, while the uneven scale
    // is gone before a later stroke could be distorted by it. Both radii must be non-zero, as
    // cairo rejects a zero scale.
    cairo_restore(cr);
}

Col snapped(Col c) { return {snap4(c.r), snap4(c.g), snap4(c.b), c.a}; }

// stops must hold at least one entry and be sorted by position on a 0 to 1 scale. The caller owns
// the returned pattern and has to destroy it.
cairo_pattern_t* bandedPattern(double y0, double y1, const std::vector<std::pair<double, Col>>& stops, int bands)
{
    auto at = [&](double t) {
        if (t <= stops.front().first)
            return stops.front().second;
        for (size_t i = 1; i < stops.size(); ++i)
            if (t <= stops[i].first) {
                // The floor covers two stops at the same position.
                const double span = std::max(1e-9, stops[i].first - stops[i - 1].first);
                return mixCol(stops[i - 1].second, stops[i].second, (t - stops[i - 1].first) / span);
            }
        return stops.back().second;
    };
    if (bands <= 0) {
        // one band per 4-bit step of the largest change
        double most = 0;
        for (size_t i = 1; i < stops.size(); ++i) {
            const Col a = stops[i - 1].second, b = stops[i].second;
            most += std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
        // A change from 0.2 to 0.6 in one channel gives 0.4 * 15 = 6 bands. The lower limit of 1
        // serves stops that all have the same colour.
        bands = std::clamp(static_cast<int>(std::lround(most * 15)), 1, 15);
    }
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    for (int k = 0; k < bands; ++k) {
        // Each band takes the colour at its middle, 0.125 for the first of four. The same colour
        // is set at both of its ends, so neighbours meet in a hard edge instead of blending.
        const Col c = snapped(at((k + 0.5) / bands));
        cairo_pattern_add_color_stop_rgba(g, static_cast<double>(k) / bands, c.r, c.g, c.b, c.a);
        cairo_pattern_add_color_stop_rgba(g, static_cast<double>(k + 1) / bands, c.r, c.g, c.b, c.a);
    }
    return g;
}

void fillBanded(cairo_t* cr, double y0, double y1, const std::vector<std::pair<double, Col>>& stops, int bands)
{
    cairo_pattern_t* g = bandedPattern(y0, y1, stops, bands);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern, so it can be released here.
    cairo_pattern_destroy(g);
}

void fillShaded(cairo_t* cr, Col base, double y0, double y1, double amount)
{
    // a lit band above, the flat colour, a shadow band below: hard edges
    const Col top = snapped(lighten(base, amount * 0.8)), mid = snapped(base),
              bottom = snapped(darken(base, amount * 0.7));
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    // Pairs of position and index into cols. Repeating 0.28 and 0.74 with different colours makes
    // the edges: for y0 = 0 and y1 = 100 the lit band ends at 28 and the shadow starts at 74.
    const double stops[][2] = {{0, 0}, {0.28, 0}, {0.28, 1}, {0.74, 1}, {0.74, 2}, {1, 2}};
    const Col cols[3] = {top, mid, bottom};
    for (const auto& s : stops) {
        const Col& c = cols[static_cast<int>(s[1])];
        cairo_pattern_add_color_stop_rgba(g, s[0], c.r, c.g, c.b, base.a);
    }
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
}

void fillFlat(cairo_t* cr, Col c)
{
    setCol(cr, c);
    cairo_fill_preserve(cr);
}

void strokeInk(cairo_t* cr, double width, Col c)
{
    setCol(cr, c);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// The stroke must come last because it clears the path. It is centred on the outline, so half of
// the ink covers the fill.
void paintShape(cairo_t* cr, Col base, double y0, double y1, double ink)
{
    fillShaded(cr, base, y0, y1);
    strokeInk(cr, ink);
}

void gloss(cairo_t* cr, double x, double y, double w, double h, double alpha)
{
    // a hard-edged highlight: one even white, brightest along its top
    cairo_set_source_rgba(cr, 1, 1, 1, std::round(alpha * 0.8 * 15) / 15);
    // The two rounded bars overlap, so their alphas add up: for alpha = 0.5 they are 6/15 and
    // 7/15, giving 0.68 where both lie. The path should be empty on entry, or the first fill takes
    // in what is left there.
    roundedRect(cr, x, y, w, h, h / 2);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, std::round(alpha * 0.9 * 15) / 15);
    roundedRect(cr, x + w * 0.12, y + h * 0.12, w * 0.76, h * 0.32, h * 0.16);
    cairo_fill(cr);
}

// (cx, cy) is the middle and s scales all parts; the bird looks to the right. The outline goes
// first at twice the ink width, then the body fill hides its inner half and the lines where parts
// overlap, leaving one joint contour. Since stroking clears the path, shape() builds it twice.
void bird(cairo_t* cr, double cx, double cy, double s, Col body, double ink)
{
    auto shape = [&] {
        cairo_new_path(cr);
        ellipse(cr, cx - s * 0.02, cy + s * 0.06, s * 0.3, s * 0.2); // body
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx + s * 0.24, cy - s * 0.1, s * 0.15, 0, 2 * M_PI); // head
        cairo_move_to(cr, cx + s * 0.36, cy - s * 0.16);                   // beak
        cairo_line_to(cr, cx + s * 0.52, cy - s * 0.08);
        cairo_line_to(cr, cx + s * 0.36, cy - s * 0.03);
        cairo_close_path(cr);
        cairo_move_to(cr, cx - s * 0.26, cy + s * 0.08); // forked tail
        cairo_line_to(cr, cx - s * 0.52, cy - s * 0.04);
        cairo_line_to(cr, cx - s * 0.4, cy + s * 0.12);
        cairo_line_to(cr, cx - s * 0.5, cy + s * 0.24);
        cairo_close_path(cr);
        cairo_move_to(cr, cx + s * 0.06, cy + s * 0.02); // raised wing
        cairo_curve_to(cr, cx - s * 0.05, cy - s * 0.3, cx - s * 0.22, cy - s * 0.42, cx - s * 0.36, cy - s * 0.44);
        cairo_curve_to(cr, cx - s * 0.3, cy - s * 0.22, cx - s * 0.22, cy - s * 0.02, cx - s * 0.12, cy + s * 0.08);
        cairo_close_path(cr);
    };
    shape();
    setCol(cr, kInk);
    cairo_set_line_width(cr, 2 * ink);
    cairo_stroke(cr);
    shape();
    setCol(cr, body);
    cairo_fill(cr);
    // the wing's edge and the eye
    cairo_move_to(cr, cx + s * 0.06, cy + s * 0.02);
    // Repeats the upper wing curve from shape(), because the fill has covered it; change both
    // together.
    cairo_curve_to(cr, cx - s * 0.05, cy - s * 0.3, cx - s * 0.22, cy - s * 0.42, cx - s * 0.36, cy - s * 0.44);
    setCol(cr, kInk);
    cairo_set_line_width(cr, ink * 0.6);
    cairo_stroke(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx + s * 0.27, cy - s * 0.13, s * 0.035, 0, 2 * M_PI);
    cairo_fill(cr);
}

namespace {
FT_Library g_ft = nullptr;
cairo_font_face_t* g_faces[2] = {nullptr, nullptr};
std::mutex g_fontMutex;

cairo_font_face_t* loadFace(const std::string& path, std::string* error)
{
    FT_Face face = nullptr;
    // FreeType returns zero on success. The face stays open afterwards, as the cairo face made
    // from it keeps using it.
    if (FT_New_Face(g_ft, path.c_str(), 0, &face) != 0) {
        if (error)
            *error = "cannot load font " + path;
        return nullptr;
    }
    return cairo_ft_font_face_create_for_ft_face(face, 0);
}
} // namespace

// FreeType is started once and reused by later calls. Both fonts are tried even if the first
// fails, so with two failures error names the second; the result is true only when both loaded.
bool loadFonts(const std::string& titlePath, const std::string& textPath, std::string* error)
{
    std::lock_guard<std::mutex> lock(g_fontMutex);
    if (!g_ft && FT_Init_FreeType(&g_ft) != 0) {
        if (error)
            *error = "cannot start FreeType";
        return false;
    }
    g_faces[0] = loadFace(titlePath, error);
    g_faces[1] = loadFace(textPath, error);
    return g_faces[0] && g_faces[1];
}

namespace {
// Changes the context's font state, so callers wrap it in save and restore, and they already hold
// g_fontMutex. Hinting is off so that glyph shapes and advances are not rounded to the pixel grid.
void selectFace(cairo_t* cr, Face face, double size)
{
    cairo_set_font_face(cr, g_faces[face == Face::Title ? 0 : 1]);
    cairo_set_font_size(cr, size);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
}
} // namespace

// Returns the advance, which includes side space, not the width of the visible ink. Without a
// context it measures on a 1 by 1 surface of its own. It locks the mutex, which is not recursive,
// so it can't be called from code that holds it.
double textWidth(cairo_t* cr, Face face, const std::string& text, double size)
{
    std::lock_guard<std::mutex> lock(g_fontMutex);
    cairo_surface_t* scratch = nullptr;
    cairo_t* own = nullptr;
    if (!cr) {
        scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        own = cr = cairo_create(scratch);
    }
    cairo_save(cr);
    selectFace(cr, face, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    cairo_restore(cr);
    if (own) {
        cairo_destroy(own);
        cairo_surface_destroy(scratch);
    }
    return e.x_advance;
}

void drawText(cairo_t* cr, Face face, const std::string& text, double cx, double cy, double size, Col fill,
              double outline, Col outlineCol)
{
    // FreeType faces are shared by all threads; cairo's glyph caches are not
    // safe to fill from two threads on one face, so text is drawn one at a time.
    std::lock_guard<std::mutex> lock(g_fontMutex);
    cairo_save(cr);
    selectFace(cr, face, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    // Centres the ink box, not the advance. With cx = 100, a bearing of 1 and a width of 30, x is
    // 84 and the ink covers 85 to 115.
    const double x = cx - e.x_bearing - e.width / 2, y = cy - e.y_bearing - e.height / 2;
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, text.c_str());
    if (outline > 0) {
        setCol(cr, outlineCol);
        // Doubled because the fill painted afterwards covers the inner half, so the visible rim is
        // outline wide.
        cairo_set_line_width(cr, outline * 2);
        cairo_stroke_preserve(cr);
    }
    setCol(cr, fill);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Advances the state by a fixed odd step and mixes a copy of it, so equal starting states give
// equal sequences. Unsigned overflow wraps and is part of the method. The state changes without a
// lock.
std::uint64_t Rng::next()
{
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53; the result can be
// 0 but stays below 1.
double Rng::uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

std::uint64_t hashName(const std::string& s)
{
    std::uint64_t h = 1469598103934665603ull;
    // The unsigned type keeps bytes above 127 from being sign-extended, so the hash doesn't depend
    // on whether char is signed. An empty name returns the start value.
    for (unsigned char c : s)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

} // namespace assetgen
