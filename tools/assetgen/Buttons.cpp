// Round buttons with clear white icons, the play pill, the touch arrow and
// the yes/no tiles.
#include <cmath>
#include <map>

#include "tools/assetgen/Pictures.h"

namespace assetgen {
namespace {

// Outlines and fills the current path, then clears it. The stroke is centred on the edge and twice
// the ink wide; the white fill covers its inner half, so with ink 0.1 a line of 0.1 stays visible
// outside the shape.
void iconFill(cairo_t* cr, double ink)
{
    setCol(cr, kInk);
    cairo_set_line_width(cr, ink * 2);
    cairo_stroke_preserve(cr);
    setCol(cr, kWhite);
    cairo_fill(cr);
}

// Paints from back to front: a dark disc, the shaded body, a light ring and the gloss. The body is
// smaller and sits higher, so the dark disc shows as a lip below. With r = 10 and ink = 0.2 the
// disc ends 10.4 under the centre and the body 9, leaving 1.4 less the outline.
void roundBase(cairo_t* cr, double cx, double cy, double r, Col c, double ink)
{
    // Starting a new sub path keeps cairo from joining the arc to an earlier current point with a
    // straight line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy + r * 0.06, r - ink, 0, 2 * M_PI);
    setCol(cr, darken(c, 0.45));
    cairo_fill(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy - r * 0.02, r * 0.94 - ink, 0, 2 * M_PI);
    fillShaded(cr, c, cy - r, cy + r, 0.3);
    // No new path is set here: the outline follows the body's circle, which fillShaded has to
    // leave in place.
    strokeInk(cr, ink);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy - r * 0.02, r * 0.8, 0, 2 * M_PI);
    cairo_set_line_width(cr, ink * 0.8);
    setCol(cr, withAlpha(lighten(c, 0.4), 0.8));
    cairo_stroke(cr);
    gloss(cr, cx - r * 0.55, cy - r * 0.78, r * 1.1, r * 0.55, 0.4);
}

// Each of the eight teeth takes four points, 11.25 degrees apart: two on the outer radius and two
// at 0.74 of it. The first tooth has its outer points at 0 and 11.25 degrees and its inner ones at
// 22.5 and 33.75; the next begins at 45.
void gear(cairo_t* cr, double cx, double cy, double r, double ink)
{
    cairo_new_sub_path(cr);
    const int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i) {
        const double a = i * M_PI * 2 / (teeth * 4);
        const double rr = (i % 4 < 2) ? r : r * 0.74;
        const double x = cx + std::cos(a) * rr, y = cy + std::sin(a) * rr;
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    // The hub runs against the direction of the teeth, so under cairo's default winding rule the
    // two cancel out and the middle stays a hole. A plain cairo_arc would fill it in.
    cairo_arc_negative(cr, cx, cy, r * 0.32, 2 * M_PI, 0);
    iconFill(cr, ink);
}

// Reaches from 0.55 s left of cx to just 0.05 s right of it, which leaves the right side free for
// the sound waves or the cross.
void speaker(cairo_t* cr, double cx, double cy, double s, double ink)
{
    cairo_move_to(cr, cx - s * 0.55, cy - s * 0.18);
    cairo_line_to(cr, cx - s * 0.3, cy - s * 0.18);
    cairo_line_to(cr, cx + s * 0.05, cy - s * 0.48);
    cairo_line_to(cr, cx + s * 0.05, cy + s * 0.48);
    cairo_line_to(cr, cx - s * 0.3, cy + s * 0.18);
    cairo_line_to(cr, cx - s * 0.55, cy + s * 0.18);
    cairo_close_path(cr);
    iconFill(cr, ink);
}

// Heads, stems and beam are gathered in one path, so iconFill strokes all of them before it fills
// any. Drawn one at a time, each would leave an ink line across its neighbour.
void note(cairo_t* cr, double cx, double cy, double s, double ink)
{
    ellipse(cr, cx - s * 0.28, cy + s * 0.32, s * 0.2, s * 0.15);
    ellipse(cr, cx + s * 0.32, cy + s * 0.22, s * 0.2, s * 0.15);
    cairo_move_to(cr, cx - s * 0.12, cy + s * 0.32);
    cairo_line_to(cr, cx - s * 0.12, cy - s * 0.4);
    cairo_line_to(cr, cx + s * 0.48, cy - s * 0.5);
    cairo_line_to(cr, cx + s * 0.48, cy + s * 0.22);
    cairo_line_to(cr, cx + s * 0.4, cy + s * 0.22);
    cairo_line_to(cr, cx + s * 0.4, cy - s * 0.28);
    cairo_line_to(cr, cx - s * 0.04, cy - s * 0.2);
    cairo_line_to(cr, cx - s * 0.04, cy + s * 0.32);
    cairo_close_path(cr);
    iconFill(cr, ink);
}

// The same line is stroked twice, first wide in ink and then narrower in red, which leaves a
// border of one ink width along each side. The path has to survive the first stroke, hence the
// preserve.
void slash(cairo_t* cr, double cx, double cy, double s, double ink)
{
    cairo_move_to(cr, cx - s * 0.5, cy - s * 0.5);
    cairo_line_to(cr, cx + s * 0.5, cy + s * 0.5);
    cairo_set_line_width(cr, s * 0.16 + 2 * ink);
    setCol(cr, kInk);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, s * 0.16);
    setCol(cr, hex(0xee2222));
    cairo_stroke(cr);
}

void carIcon(cairo_t* cr, double cx, double cy, double s, double ink)
{
    roundedPoly(cr,
                {{cx - s * 0.55, cy + s * 0.2},
                 {cx - s * 0.55, cy - s * 0.05},
                 {cx - s * 0.3, cy - s * 0.1},
                 {cx - s * 0.15, cy - s * 0.38},
                 {cx + s * 0.25, cy - s * 0.38},
                 {cx + s * 0.4, cy - s * 0.1},
                 {cx + s * 0.58, cy - s * 0.02},
                 {cx + s * 0.58, cy + s * 0.2}},
                s * 0.08);
    iconFill(cr, ink);
    // The wheels come after the body and cover its lower edge. They reach from 0.08 s to 0.36 s
    // below cy while the body ends at 0.2 s, so they stick out by 0.16 s.
    for (double x : {-0.3, 0.32}) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx + x * s, cy + s * 0.22, s * 0.14, 0, 2 * M_PI);
        setCol(cr, kInk);
        cairo_fill(cr);
    }
}

// Picks the drawing by file name. Coordinates are fractions of s around (cx, cy), so an icon
// scales as a whole while the ink width stays as given. A name without a branch draws nothing and
// leaves the bare button.
void drawIcon(cairo_t* cr, const std::string& name, double cx, double cy, double s, double ink)
{
    if (name == "ctrl_facebook.png") {
        drawText(cr, Face::Title, "f", cx + s * 0.06, cy + s * 0.1, s * 1.2, kWhite, ink);
    } else if (name == "ctrl_twit.png") {
        bird(cr, cx, cy + s * 0.04, s * 1.05, kWhite, ink);
    } else if (name == "ctrl_settings.png") {
        gear(cr, cx, cy, s * 0.5, ink);
    } else if (name == "ctrl_cal.png") {
        roundedRect(cr, cx - s * 0.45, cy - s * 0.38, s * 0.9, s * 0.82, s * 0.1);
        iconFill(cr, ink);
        // The red band goes over the white page after iconFill. It ends at the page's own edges,
        // so the outline along the straight sides stays visible.
        cairo_rectangle(cr, cx - s * 0.45, cy - s * 0.38, s * 0.9, s * 0.24);
        setCol(cr, hex(0xee3333));
        cairo_fill(cr);
        for (double x : {-0.22, 0.22}) {
            roundedRect(cr, cx + x * s - s * 0.05, cy - s * 0.5, s * 0.1, s * 0.22, s * 0.05);
            setCol(cr, kInk);
            cairo_fill(cr);
        }
        drawText(cr, Face::Title, "1", cx, cy + s * 0.16, s * 0.5, kInk);
    } else if (name == "ctrl_googleplay.png") {
        // game pad
        roundedRect(cr, cx - s * 0.55, cy - s * 0.25, s * 1.1, s * 0.55, s * 0.27);
        iconFill(cr, ink);
        setCol(cr, kInk);
        // Two bars of 0.24 s by 0.08 s, one lying and one standing, share the centre 0.26 s left
        // of cx and are filled together as a cross.
        cairo_rectangle(cr, cx - s * 0.38, cy - s * 0.04, s * 0.24, s * 0.08);
        cairo_rectangle(cr, cx - s * 0.3, cy - s * 0.12, s * 0.08, s * 0.24);
        cairo_fill(cr);
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx + s * 0.2, cy - s * 0.03, s * 0.06, 0, 2 * M_PI);
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx + s * 0.34, cy + s * 0.08, s * 0.06, 0, 2 * M_PI);
        setCol(cr, hex(0xee3333));
        cairo_fill(cr);
    } else if (name == "ctrl_googleplaya.png") {
        // trophy
        cairo_move_to(cr, cx - s * 0.32, cy - s * 0.42);
        cairo_line_to(cr, cx + s * 0.32, cy - s * 0.42);
        // The right side of the cup curves in to the stem; the points after the foot mirror this
        // side, so a change here needs its counterpart in the second curve.
        cairo_curve_to(cr, cx + s * 0.32, cy, cx + s * 0.15, cy + s * 0.1, cx + s * 0.06, cy + s * 0.12);
        cairo_line_to(cr, cx + s * 0.06, cy + s * 0.28);
        cairo_line_to(cr, cx + s * 0.26, cy + s * 0.28);
        cairo_line_to(cr, cx + s * 0.26, cy + s * 0.42);
        cairo_line_to(cr, cx - s * 0.26, cy + s * 0.42);
        cairo_line_to(cr, cx - s * 0.26, cy + s * 0.28);
        cairo_line_to(cr, cx - s * 0.06, cy + s * 0.28);
        cairo_line_to(cr, cx - s * 0.06, cy + s * 0.12);
        cairo_curve_to(cr, cx - s * 0.15, cy + s * 0.1, cx - s * 0.32, cy, cx - s * 0.32, cy - s * 0.42);
        cairo_close_path(cr);
        iconFill(cr, ink);
        // The handles are full rings centred just outside the rim. Their inner parts fall on the
        // white cup and vanish, so the outer parts are what reads as handles.
        for (double side : {-1.0, 1.0}) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, cx + side * s * 0.34, cy - s * 0.22, s * 0.14, 0, 2 * M_PI);
            cairo_set_line_width(cr, ink * 1.4);
            setCol(cr, kWhite);
            cairo_stroke(cr);
        }
    } else if (name == "ctrl_googleplayl.png") {
        const double hs[3] = {0.5, 0.8, 0.35};
        for (int i = 0; i < 3; ++i) {
            // The bars are 0.26 s wide and start 0.34 s apart, leaving gaps of 0.08 s. Subtracting
            // the height from a fixed bottom at 0.42 s makes all three stand on one line.
            const double x = cx + (i - 1) * s * 0.34 - s * 0.13, h = hs[i] * s;
            roundedRect(cr, x, cy + s * 0.42 - h, s * 0.26, h, s * 0.05);
            iconFill(cr, ink);
        }
    } else if (name == "ctrl_cart.png") {
        // The handle is an open line, so it gets two strokes, wide ink under narrow white.
        // iconFill would fill the area between its ends.
        cairo_move_to(cr, cx - s * 0.55, cy - s * 0.4);
        cairo_line_to(cr, cx - s * 0.38, cy - s * 0.4);
        cairo_line_to(cr, cx - s * 0.25, cy + s * 0.15);
        cairo_line_to(cr, cx + s * 0.4, cy + s * 0.15);
        cairo_set_line_width(cr, s * 0.09 + 2 * ink);
        setCol(cr, kInk);
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, s * 0.09);
        setCol(cr, kWhite);
        cairo_stroke(cr);
        // The basket is drawn over the handle's line and hides the part that runs behind it.
        roundedPoly(cr,
                    {{cx - s * 0.34, cy - s * 0.25},
                     {cx + s * 0.52, cy - s * 0.25},
                     {cx + s * 0.42, cy + s * 0.05},
                     {cx - s * 0.27, cy + s * 0.05}},
                    s * 0.05);
        iconFill(cr, ink);
        for (double x : {-0.18, 0.32}) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, cx + x * s, cy + s * 0.32, s * 0.1, 0, 2 * M_PI);
            iconFill(cr, ink);
        }
    } else if (name == "ctrl_shopcar.png") {
        carIcon(cr, cx, cy + s * 0.05, s, ink);
    } else if (name == "ctrl_shopcarupgrade.png") {
        // The car is shrunk to 0.8 and moved down and left to make room for the arrow at the upper
        // right.
        carIcon(cr, cx - s * 0.1, cy + s * 0.18, s * 0.8, ink);
        cairo_move_to(cr, cx + s * 0.32, cy - s * 0.55);
        cairo_line_to(cr, cx + s * 0.58, cy - s * 0.22);
        cairo_line_to(cr, cx + s * 0.42, cy - s * 0.22);
        cairo_line_to(cr, cx + s * 0.42, cy + s * 0.02);
        cairo_line_to(cr, cx + s * 0.22, cy + s * 0.02);
        cairo_line_to(cr, cx + s * 0.22, cy - s * 0.22);
        cairo_line_to(cr, cx + s * 0.06, cy - s * 0.22);
        cairo_close_path(cr);
        // Follows the same steps as iconFill, but with green as the fill.
        setCol(cr, kInk);
        cairo_set_line_width(cr, ink * 2);
        cairo_stroke_preserve(cr);
        setCol(cr, hex(0x55ee55));
        cairo_fill(cr);
    } else if (name == "ctrl_shopworld.png") {
        // a globe: sea, continents, the lines of latitude and longitude, a shine
        const double r = s * 0.48;
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        fillShaded(cr, hex(0x55bbff), cy - r, cy + r, 0.25);
        // The clip uses the sea's circle, still the current path after the shading, and keeps land
        // and grid lines inside the globe. Saving first lets the restore below lift the clip
        // again.
        cairo_save(cr);
        cairo_clip(cr);
        setCol(cr, hex(0x44bb44));
        roundedPoly(cr,
                    {{cx - r * 0.75, cy - r * 0.55},
                     {cx - r * 0.1, cy - r * 0.75},
                     {cx + r * 0.05, cy - r * 0.35},
                     {cx - r * 0.25, cy - r * 0.05},
                     {cx - r * 0.2, cy + r * 0.45},
                     {cx - r * 0.5, cy + r * 0.2},
                     {cx - r * 0.8, cy - r * 0.1}},
                    r * 0.15);
        cairo_fill(cr);
        roundedPoly(cr,
                    {{cx + r * 0.25, cy - r * 0.1},
                     {cx + r * 0.85, cy - r * 0.2},
                     {cx + r * 0.9, cy + r * 0.35},
                     {cx + r * 0.45, cy + r * 0.75},
                     {cx + r * 0.2, cy + r * 0.35}},
                    r * 0.15);
        cairo_fill(cr);
        setCol(cr, withAlpha(hex(0x226699), 0.7));
        cairo_set_line_width(cr, ink * 0.6);
        for (double k : {-0.5, 0.0, 0.5}) {
            // The half width follows the circle's own width at that height: r at the equator, and
            // about 0.87 r at k = 0.5, since the root of 1 - 0.25 is 0.866.
            ellipse(cr, cx, cy + k * r, r * std::sqrt(1 - k * k), r * 0.12);
            cairo_stroke(cr);
        }
        ellipse(cr, cx, cy, r * 0.45, r);
        cairo_stroke(cr);
        cairo_move_to(cr, cx, cy - r);
        cairo_line_to(cr, cx, cy + r);
        cairo_stroke(cr);
        ellipse(cr, cx - r * 0.35, cy - r * 0.45, r * 0.28, r * 0.16);
        setCol(cr, withAlpha(kWhite, 0.6));
        cairo_fill(cr);
        cairo_restore(cr);
        // The outline waits until the clip is lifted, because the clip would cut off the outer
        // half of the stroke. It also covers the ends of the grid lines. Clipping used up the
        // circle, so it is built again.
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        strokeInk(cr, ink * 1.2);
    } else if (name == "ctrl_shopbag.png") {
        cairo_move_to(cr, cx - s * 0.14, cy - s * 0.28);
        // The two curves swell out from a neck 0.28 s wide and meet at the bottom; the lines after
        // them flare to 0.56 s for the tied top.
        cairo_curve_to(cr, cx - s * 0.55, cy - s * 0.1, cx - s * 0.5, cy + s * 0.45, cx, cy + s * 0.45);
        cairo_curve_to(cr, cx + s * 0.5, cy + s * 0.45, cx + s * 0.55, cy - s * 0.1, cx + s * 0.14, cy - s * 0.28);
        cairo_line_to(cr, cx + s * 0.28, cy - s * 0.48);
        cairo_line_to(cr, cx - s * 0.28, cy - s * 0.48);
        cairo_close_path(cr);
        iconFill(cr, ink);
        drawText(cr, Face::Title, "$", cx, cy + s * 0.12, s * 0.5, hex(0x228833));
    } else if (name == "ctrl_play1.png") {
        // The tip reaches 0.42 s to the right but the back just 0.3 s to the left. That puts the
        // triangle's centre of mass at -0.06 s, close to the middle of the button.
        cairo_move_to(cr, cx - s * 0.3, cy - s * 0.42);
        cairo_line_to(cr, cx + s * 0.42, cy);
        cairo_line_to(cr, cx - s * 0.3, cy + s * 0.42);
        cairo_close_path(cr);
        iconFill(cr, ink);
    } else if (name == "ctrl_pause1.png") {
        // Both bars go into one path and lie 0.1 s to 0.32 s either side of the centre, so a
        // single iconFill outlines the pair.
        roundedRect(cr, cx - s * 0.32, cy - s * 0.4, s * 0.22, s * 0.8, s * 0.06);
        roundedRect(cr, cx + s * 0.1, cy - s * 0.4, s * 0.22, s * 0.8, s * 0.06);
        iconFill(cr, ink);
    } else if (name == "ctrl_musicon.png" || name == "ctrl_musicoff.png") {
        // Both states draw the same note, and the off state adds the slash on top, so a change to
        // the note shows in the two pictures alike.
        note(cr, cx, cy, s, ink);
        if (name == "ctrl_musicoff.png")
            slash(cr, cx, cy, s * 0.9, ink);
    } else if (name == "ctrl_effectson.png" || name == "ctrl_effectsoff.png") {
        speaker(cr, cx - s * 0.08, cy, s, ink);
        if (name == "ctrl_effectson.png") {
            for (int i = 0; i < 2; ++i) {
                cairo_new_sub_path(cr);
                // The two waves have radii of 0.28 s and 0.48 s and open about 46 degrees up and
                // down. They are centred on cx, while the speaker was moved left to clear them.
                cairo_arc(cr, cx, cy, s * (0.28 + i * 0.2), -0.8, 0.8);
                cairo_set_line_width(cr, s * 0.08 + 2 * ink);
                setCol(cr, kInk);
                cairo_stroke_preserve(cr);
                cairo_set_line_width(cr, s * 0.08);
                setCol(cr, kWhite);
                cairo_stroke(cr);
            }
        } else {
            // Both diagonals are collected before any stroke: i = 0 runs down to the right, i = 1
            // up to the right. Stroking them separately would lay the second line's ink over the
            // first one's red.
            for (int i = 0; i < 2; ++i) {
                const double d = s * 0.16;
                cairo_move_to(cr, cx + s * 0.36 - d, cy + (i ? d : -d));
                cairo_line_to(cr, cx + s * 0.36 + d, cy + (i ? -d : d));
            }
            cairo_set_line_width(cr, s * 0.09 + 2 * ink);
            setCol(cr, kInk);
            cairo_stroke_preserve(cr);
            cairo_set_line_width(cr, s * 0.09);
            setCol(cr, hex(0xee2222));
            cairo_stroke(cr);
        }
    }
}

// Base colour of each button drawn on a round or pill body. drawButton looks names up with at(),
// so a new button needs an entry here or the lookup throws. The arrow is absent because it returns
// before the lookup.
const std::map<std::string, std::uint32_t>& buttonColours()
{
    static const std::map<std::string, std::uint32_t> colours = {
        {"ctrl_facebook.png", 0x3355aa},    {"ctrl_twit.png", 0x2299ee},
        {"ctrl_settings.png", 0x667799},    {"ctrl_cal.png", 0xee7733},
        {"ctrl_googleplay.png", 0x33aa55},  {"ctrl_googleplaya.png", 0xddaa22},
        {"ctrl_googleplayl.png", 0x22aaaa}, {"ctrl_cart.png", 0xff8822},
        {"ctrl_shopcar.png", 0xdd3344},     {"ctrl_shopcarupgrade.png", 0x8844cc},
        {"ctrl_shopworld.png", 0x2288dd},   {"ctrl_shopbag.png", 0xddaa22},
        {"ctrl_play1.png", 0x44cc44},       {"ctrl_pause1.png", 0x3377dd},
        {"ctrl_musicon.png", 0xaa44cc},     {"ctrl_musicoff.png", 0x888899},
        {"ctrl_effectson.png", 0xff8822},   {"ctrl_effectsoff.png", 0x888899},
    };
    return colours;
}

} // namespace

// Takes one of three ways: the arrow brings its own shape and colour, the play button gets a pill,
// and the remaining names get a round base with an icon. Plain numbers such as 0.2 are canvas
// units, while factors of w and h scale with the picture.
void drawButton(Canvas& cv, const std::string& name)
{
    cairo_t* cr = cv.cr();
    const double ink = cv.ink(), cx = cv.w() / 2, cy = cv.h() / 2;
    if (name == "ctrl_arrow.png") {
        // a glossy arrow for the touch strip, built like the round buttons: a
        // dark rim, a body in hard bands and a white highlight. The HUD flips
        // it for the down arrow, so the light falls from the left.
        const double h = cv.h(), w = cv.w(), sx = 0.8;
        // Builds the outline without painting it, pulled in by inset. At 0 the shaft is 1.6 units
        // wide, at 0.16 it is 1.28, so filling the first dark and the second light leaves a rim of
        // 0.16 on each side. The shoulders stay at 0.62 h for either inset.
        auto arrow = [&](double inset) {
            roundedPoly(cr,
                        {{cx, 0.2 + inset},
                         {w - 0.35 - inset, h * 0.62},
                         {cx + sx - inset, h * 0.62},
                         {cx + sx - inset, h - 0.2 - inset},
                         {cx - sx + inset, h - 0.2 - inset},
                         {cx - sx + inset, h * 0.62},
                         {0.35 + inset, h * 0.62}},
                        0.2);
        };
        const Col body = hex(0x3399ee);
        arrow(0.0);
        setCol(cr, darken(body, 0.5));
        cairo_fill(cr);
        arrow(0.16);
        // The gradient runs across the width. Two stops at the same offset, at 0.36 and again at
        // 0.66, make the colour jump there instead of blending, and cairo keeps such stops in the
        // order they were added, so the order of the array matters.
        cairo_pattern_t* g = cairo_pattern_create_linear(0.35, 0, w - 0.35, 0);
        const Col lit = snapped(lighten(body, 0.3)), mid = snapped(body), dark = snapped(darken(body, 0.22));
        const std::pair<double, Col> stops[] = {{0, lit},    {0.36, lit},  {0.36, mid},
                                                {0.66, mid}, {0.66, dark}, {1, dark}};
        for (const auto& [t, c] : stops)
            cairo_pattern_add_color_stop_rgb(g, t, c.r, c.g, c.b);
        // The context holds its own reference to the pattern, so destroying ours after the fill
        // releases it without affecting the drawing.
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        // The path kept by the fill becomes the clip, so the highlights cannot spill onto the dark
        // rim.
        cairo_save(cr);
        cairo_clip(cr);
        // highlight down the left of the shaft and along the left slope
        setCol(cr, withAlpha(kWhite, 0.6));
        roundedRect(cr, cx - sx + 0.3, h * 0.5, 0.32, h * 0.36, 0.16);
        cairo_fill(cr);
        cairo_set_line_width(cr, 0.28);
        cairo_move_to(cr, cx - 0.25, 0.75);
        cairo_line_to(cr, 1.1, h * 0.56);
        cairo_stroke(cr);
        cairo_restore(cr);
        // The clip used up the path, so the full outline is built once more; it is stroked after
        // the restore so that its outer half is not cut off.
        arrow(0.0);
        strokeInk(cr, ink * 1.2);
        return;
    }
    const Col base = hex(buttonColours().at(name));
    if (name == "ctrl_play1.png") {
        roundedRect(cr, ink, ink + 0.2, cv.w() - 2 * ink, cv.h() - 2 * ink - 0.2, cv.h() / 2);
        setCol(cr, darken(base, 0.45));
        cairo_fill(cr);
        // The body starts 0.2 above the dark shape and ends 0.25 above its lower edge, which shows
        // as a lip under the pill.
        roundedRect(cr, ink, ink, cv.w() - 2 * ink, cv.h() - 2 * ink - 0.25, cv.h() / 2);
        fillShaded(cr, base, 0, cv.h(), 0.3);
        strokeInk(cr, ink * 1.2);
        gloss(cr, 0.8, 0.35, cv.w() - 1.6, cv.h() * 0.35, 0.45);
        // The icon is sized from the height, because a pill is wider than high and a size taken
        // from the width could outgrow it.
        drawIcon(cr, name, cx + 0.1, cy - 0.1, cv.h() * 0.62, ink);
        return;
    }
    // Radius and centre come from the canvas, with the radius taken from the width alone, so a
    // round button expects a square canvas. The icon's s is half the width, the same as that
    // radius.
    roundBase(cr, cx, cy, cv.w() / 2, base, ink);
    drawIcon(cr, name, cx, cy - 0.05, cv.w() * 0.5, ink);
}

// Builds the tile like the play pill, a dark shape below a shaded one that ends 0.3 higher, and
// then puts a tick or a cross on it.
void drawYesNo(Canvas& cv, bool yes)
{
    cairo_t* cr = cv.cr();
    const double ink = cv.ink(), w = cv.w(), h = cv.h();
    const Col base = yes ? hex(0x44bb44) : hex(0xdd4444);
    roundedRect(cr, ink, ink + 0.2, w - 2 * ink, h - 2 * ink - 0.2, 0.9);
    setCol(cr, darken(base, 0.45));
    cairo_fill(cr);
    roundedRect(cr, ink, ink, w - 2 * ink, h - 2 * ink - 0.3, 0.9);
    fillShaded(cr, base, 0, h, 0.28);
    strokeInk(cr, ink * 1.2);
    gloss(cr, 0.6, 0.4, w - 1.2, h * 0.3, 0.35);
    // The mark is centred at 0.46 of the height instead of the middle, because the dark lip takes
    // up the bottom of the tile.
    const double cx = w / 2, cy = h * 0.46, s = w * 0.5;
    if (yes) {
        // The tick goes down to its corner, 0.12 s left of the centre and 0.32 s below it, and
        // then up to the right as one connected line.
        cairo_move_to(cr, cx - s * 0.45, cy);
        cairo_line_to(cr, cx - s * 0.12, cy + s * 0.32);
        cairo_line_to(cr, cx + s * 0.48, cy - s * 0.36);
    } else {
        cairo_move_to(cr, cx - s * 0.38, cy - s * 0.38);
        cairo_line_to(cr, cx + s * 0.38, cy + s * 0.38);
        cairo_move_to(cr, cx + s * 0.38, cy - s * 0.38);
        cairo_line_to(cr, cx - s * 0.38, cy + s * 0.38);
    }
    // Tick and cross share these two strokes. The whole mark is laid down in ink first and then in
    // white 2 * ink narrower, so the arms of the cross merge without an ink line where they meet.
    cairo_set_line_width(cr, s * 0.2 + 2 * ink);
    setCol(cr, kInk);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, s * 0.2);
    setCol(cr, kWhite);
    cairo_stroke(cr);
}

} // namespace assetgen
