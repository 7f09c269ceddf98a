// Street pickups, the life symbol, crash clouds and the shop's item pictures.
#include <cmath>

#include "tools/assetgen/Pictures.h"

namespace assetgen {
namespace {

// Leaves a closed heart as the current path for the caller to fill and stroke. It runs up the left
// side to the notch at cy - 0.25 h and down the mirrored right side. The control points lift the
// lobes to about 0.46 h above the centre, and the tip lies 0.5 h below it.
void heartPath(cairo_t* cr, double cx, double cy, double w, double h)
{
    // y-down: the point at the bottom
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx, cy + h * 0.5);
    cairo_curve_to(cr, cx - w * 0.15, cy + h * 0.3, cx - w * 0.52, cy + h * 0.1, cx - w * 0.5, cy - h * 0.18);
    cairo_curve_to(cr, cx - w * 0.48, cy - h * 0.48, cx - w * 0.1, cy - h * 0.58, cx, cy - h * 0.25);
    cairo_curve_to(cr, cx + w * 0.1, cy - h * 0.58, cx + w * 0.48, cy - h * 0.48, cx + w * 0.5, cy - h * 0.18);
    cairo_curve_to(cr, cx + w * 0.52, cy + h * 0.1, cx + w * 0.15, cy + h * 0.3, cx, cy + h * 0.5);
    cairo_close_path(cr);
}

// The shading spans the full height h. The fill keeps the path for the outline, and strokeInk then
// clears it, so the highlight on the left lobe is filled as a shape of its own.
void heartAt(cairo_t* cr, double cx, double cy, double w, double h, double ink, Col colour = hex(0xee2244))
{
    heartPath(cr, cx, cy, w, h);
    fillShaded(cr, colour, cy - h / 2, cy + h / 2, 0.25);
    strokeInk(cr, ink);
    ellipse(cr, cx - w * 0.22, cy - h * 0.18, w * 0.12, h * 0.1);
    setCol(cr, withAlpha(kWhite, 0.7));
    cairo_fill(cr);
}

// Works from back to front: the sack, the frill whose foot meets the sack's neck at cy - 0.28 s,
// then the red cord from 0.32 s to 0.24 s above the centre, which hides that seam. The outline
// gets thinner on the smaller parts.
void bagAt(cairo_t* cr, double cx, double cy, double s, double ink)
{
    // a tied sack of coins, s = its height
    const double w = s * 0.86;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx - w * 0.18, cy - s * 0.28);
    cairo_curve_to(cr, cx - w * 0.55, cy - s * 0.1, cx - w * 0.55, cy + s * 0.46, cx, cy + s * 0.46);
    cairo_curve_to(cr, cx + w * 0.55, cy + s * 0.46, cx + w * 0.55, cy - s * 0.1, cx + w * 0.18, cy - s * 0.28);
    cairo_close_path(cr);
    fillShaded(cr, hex(0xddaa55), cy - s * 0.3, cy + s * 0.46, 0.25);
    strokeInk(cr, ink);
    // frilled top
    cairo_move_to(cr, cx - w * 0.18, cy - s * 0.28);
    cairo_line_to(cr, cx - w * 0.34, cy - s * 0.46);
    cairo_line_to(cr, cx - w * 0.1, cy - s * 0.38);
    cairo_line_to(cr, cx, cy - s * 0.48);
    cairo_line_to(cr, cx + w * 0.1, cy - s * 0.38);
    cairo_line_to(cr, cx + w * 0.34, cy - s * 0.46);
    cairo_line_to(cr, cx + w * 0.18, cy - s * 0.28);
    cairo_close_path(cr);
    fillFlat(cr, hex(0xcc9944));
    strokeInk(cr, ink * 0.8);
    roundedRect(cr, cx - w * 0.24, cy - s * 0.32, w * 0.48, s * 0.08, s * 0.04);
    fillFlat(cr, hex(0xaa3322));
    strokeInk(cr, ink * 0.7);
    drawText(cr, Face::Title, "$", cx, cy + s * 0.12, s * 0.48, hex(0x227733));
}

// The parts overlap on purpose and their order matters: handle, spout and cap come first, so that
// the body painted after them covers their inner ends. All sizes follow from s, the body's half
// width at the top being 0.45 w.
void oilAt(cairo_t* cr, double cx, double cy, double s, double ink)
{
    // a motor-oil can: s = its height; handle on the left, long spout to the upper right
    const double w = s * 0.62, top = cy - s * 0.22, bottom = cy + s * 0.46;
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx - w * 0.5, cy + s * 0.1, s * 0.2, M_PI * 0.5, M_PI * 1.5);
    // The half circle is stroked twice along the same path, first in ink and 2 * ink wider, then
    // in red, which leaves an ink rim on both sides. At s = 3.0 the red line is 0.24 wide.
    cairo_set_line_width(cr, s * 0.08 + 2 * ink);
    setCol(cr, kInk);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, s * 0.08);
    setCol(cr, hex(0x992222));
    cairo_stroke(cr);
    roundedPoly(cr,
                {{cx + w * 0.25, top + s * 0.06},
                 {cx + w * 0.95, cy - s * 0.48},
                 {cx + w * 1.02, cy - s * 0.41},
                 {cx + w * 0.45, top + s * 0.2}},
                s * 0.02);
    fillFlat(cr, hex(0xbbbbcc));
    strokeInk(cr, ink * 0.8);
    // The cap reaches 0.02 s below the body's top edge, so no gap shows once the body is drawn.
    roundedRect(cr, cx - w * 0.2, top - s * 0.12, w * 0.34, s * 0.14, s * 0.03);
    fillFlat(cr, hex(0x444455));
    strokeInk(cr, ink * 0.7);
    roundedPoly(cr, {{cx - w * 0.45, top}, {cx + w * 0.45, top}, {cx + w * 0.52, bottom}, {cx - w * 0.52, bottom}},
                s * 0.08);
    fillShaded(cr, hex(0xdd2222), top, bottom, 0.25);
    strokeInk(cr, ink);
    roundedRect(cr, cx - w * 0.38, cy - s * 0.04, w * 0.76, s * 0.34, s * 0.05);
    fillFlat(cr, hex(0xffdd33));
    strokeInk(cr, ink * 0.7);
    cairo_new_sub_path(cr);
    // The drop starts and ends at the same point at its tip, so it needs no closing line.
    cairo_move_to(cr, cx, cy - s * 0.0);
    cairo_curve_to(cr, cx + s * 0.13, cy + s * 0.14, cx + s * 0.11, cy + s * 0.25, cx, cy + s * 0.25);
    cairo_curve_to(cr, cx - s * 0.11, cy + s * 0.25, cx - s * 0.13, cy + s * 0.14, cx, cy - s * 0.0);
    fillFlat(cr, hex(0x222233));
    // The path survives fillFlat, and without this it would become part of the next shape drawn.
    cairo_new_path(cr);
}

// A four-pointed star without an outline. Each quarter uses one point, 0.12 r from both axes, for
// both of its control points, which pulls the sides deep inwards and leaves thin rays.
void sparkle(cairo_t* cr, double cx, double cy, double r, Col c)
{
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx, cy - r);
    cairo_curve_to(cr, cx + r * 0.12, cy - r * 0.12, cx + r * 0.12, cy - r * 0.12, cx + r, cy);
    cairo_curve_to(cr, cx + r * 0.12, cy + r * 0.12, cx + r * 0.12, cy + r * 0.12, cx, cy + r);
    cairo_curve_to(cr, cx - r * 0.12, cy + r * 0.12, cx - r * 0.12, cy + r * 0.12, cx - r, cy);
    cairo_curve_to(cr, cx - r * 0.12, cy - r * 0.12, cx - r * 0.12, cy - r * 0.12, cx, cy - r);
    setCol(cr, c);
    cairo_fill(cr);
}

void starPath(cairo_t* cr, double cx, double cy, double r, int points, double inner)
{
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        const double a = -M_PI / 2 + i * M_PI / points, rr = i % 2 ? r * inner : r;
        const double x = cx + std::cos(a) * rr, y = cy + std::sin(a) * rr;
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

// The letter is drawn in bg over the white square, and neither has an outline. Its centre is moved
// 0.08 s to the right and down from that of the square.
void fLetterAt(cairo_t* cr, double cx, double cy, double s, Col bg)
{
    // a rounded square with a lowercase f, s = its side
    roundedRect(cr, cx - s / 2, cy - s / 2, s, s, s * 0.2);
    setCol(cr, kWhite);
    cairo_fill(cr);
    drawText(cr, Face::Title, "f", cx + s * 0.08, cy + s * 0.08, s * 0.95, bg);
}

// The outline is centred on the circle of radius r, so the finished coin reaches ink / 2 beyond
// it. The inner ring at 0.72 r and the sign scale with r, while the line widths follow ink.
void coinAt(cairo_t* cr, double cx, double cy, double r, double ink)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    fillShaded(cr, hex(0xffcc22), cy - r, cy + r, 0.3);
    strokeInk(cr, ink);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r * 0.72, 0, 2 * M_PI);
    cairo_set_line_width(cr, ink * 0.7);
    setCol(cr, hex(0xcc8811));
    cairo_stroke(cr);
    drawText(cr, Face::Title, "$", cx, cy + r * 0.05, r * 1.1, hex(0xcc7711));
}

// Expects an empty current path: cairo_move_to opens a new sub-path but keeps older ones, which
// would be filled along with the slice.
void pizzaSliceAt(cairo_t* cr, double cx, double cy, double s, double ink)
{
    // a slice pointing down, s = its height
    cairo_move_to(cr, cx - s * 0.45, cy - s * 0.4);
    cairo_curve_to(cr, cx - s * 0.15, cy - s * 0.55, cx + s * 0.15, cy - s * 0.55, cx + s * 0.45, cy - s * 0.4);
    cairo_line_to(cr, cx, cy + s * 0.5);
    cairo_close_path(cr);
    fillFlat(cr, hex(0xffcc44));
    strokeInk(cr, ink);
    // The crust retraces the curved top edge in a thick line, 0.29 wide at s = 2.4. It comes after
    // the outline and so covers the ink there, leaving outlined only the two straight sides.
    cairo_move_to(cr, cx - s * 0.45, cy - s * 0.4);
    cairo_curve_to(cr, cx - s * 0.15, cy - s * 0.55, cx + s * 0.15, cy - s * 0.55, cx + s * 0.45, cy - s * 0.4);
    cairo_set_line_width(cr, s * 0.12);
    setCol(cr, hex(0xcc7733));
    cairo_stroke(cr);
    setCol(cr, hex(0xdd2222));
    // Offsets from the centre as fractions of s, so the dots move and grow with the slice.
    const double dots[3][2] = {{-0.15, -0.2}, {0.14, -0.15}, {0.0, 0.12}};
    for (const auto& d : dots) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx + d[0] * s, cy + d[1] * s, s * 0.08, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

// Here cy is the flat base of the dial, not its middle: with y growing downwards, the arc from pi
// to 2 pi is the upper half, and closing it draws the base line.
void meterAt(cairo_t* cr, double cx, double cy, double r, double ink)
{
    // a speedometer with the needle far right
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, M_PI, 2 * M_PI);
    cairo_close_path(cr);
    fillShaded(cr, hex(0xffffff), cy - r, cy, 0.1);
    strokeInk(cr, ink);
    cairo_set_line_width(cr, ink * 0.8);
    // Seven ticks, 30 degrees apart from left to right. Each is stroked by itself because the
    // colour changes: ticks 5 and 6, at 330 and 360 degrees, are red.
    for (int i = 0; i <= 6; ++i) {
        const double a = M_PI + i * M_PI / 6;
        cairo_move_to(cr, cx + std::cos(a) * r * 0.72, cy + std::sin(a) * r * 0.72);
        cairo_line_to(cr, cx + std::cos(a) * r * 0.9, cy + std::sin(a) * r * 0.9);
        setCol(cr, i >= 5 ? hex(0xdd2222) : kInk);
        cairo_stroke(cr);
    }
    // 1.82 pi is 327.6 degrees, so the needle stops just short of the first red tick at 330.
    const double a = M_PI * 1.82;
    cairo_move_to(cr, cx, cy);
    cairo_line_to(cr, cx + std::cos(a) * r * 0.8, cy + std::sin(a) * r * 0.8);
    cairo_set_line_width(cr, ink * 1.4);
    setCol(cr, hex(0xdd2222));
    cairo_stroke(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r * 0.12, 0, 2 * M_PI);
    fillFlat(cr, kInk);
    cairo_new_path(cr);
}

} // namespace

// The bag reaches 0.48 s above its centre and 0.46 s below, so at s = 0.94 h it fills about 88% of
// the height and leaves room for the outline.
void drawDollarBag(Canvas& cv) { bagAt(cv.cr(), cv.w() / 2, cv.h() / 2, cv.h() * 0.94, cv.ink()); }

// The can is lopsided: its spout ends about 0.63 s right of the centre and its handle about 0.55 s
// left of it, so the centre goes left of the middle, at 0.44 of the width.
void drawOilCan(Canvas& cv) { oilAt(cv.cr(), cv.w() * 0.44, cv.h() * 0.52, cv.h() * 0.86, cv.ink()); }

// The HUD tints its hearts (red while alive, dull brown when lost), so the
// picture itself is grey and takes the tint's colour: a thick white rim
// inside the outline around a darker middle, so a full heart is a bright red
// one and a lost one reads as a dark, empty heart with only its rim left.
void drawHeart(Canvas& cv)
{
    cairo_t* cr = cv.cr();
    // The heart's box is one outline width smaller on each side, since half of the stroke falls
    // outside the path.
    const double cx = cv.w() / 2, cy = cv.h() / 2, w = cv.w() - 2 * cv.ink(), h = cv.h() - 2 * cv.ink();
    const double ink = std::max(cv.ink(), cv.pxu(1.0));
    heartPath(cr, cx, cy + h * 0.02, w, h * 0.96);
    fillFlat(cr, kWhite);
    strokeInk(cr, ink * 1.2);
    // The white left around this smaller heart, 0.62 of the width and 0.6 of the height, is the
    // rim.
    heartPath(cr, cx, cy + h * 0.0, w * 0.62, h * 0.6);
    fillFlat(cr, hex(0x999999));
    cairo_new_path(cr);
    // The radii never go below one pixel, so the highlight does not vanish in the smallest
    // pictures.
    ellipse(cr, cx - w * 0.2, cy - h * 0.2, std::max(w * 0.1, cv.pxu(1)), std::max(h * 0.08, cv.pxu(1)));
    setCol(cr, kWhite);
    cairo_fill(cr);
}

void drawQuestBox(Canvas& cv)
{
    cairo_t* cr = cv.cr();
    const double ink = cv.ink();
    const double s = 1.7, d = 0.3; // cube side and depth offset
    // The box has a fixed size in units and does not grow with the canvas. Its width including the
    // depth, s + d = 2.0, is centred, and it stands 0.06 above the lower edge. On a canvas 2.65
    // high, yb is 2.59 and yt is 0.89.
    const double x0 = (cv.w() - s - d) / 2, yb = cv.h() - 0.06, yt = yb - s;
    // shadow, top face, side face, front face
    ellipse(cr, x0 + s / 2 + d / 2, yb - 0.02, s * 0.6, 0.1);
    setCol(cr, withAlpha(hex(0x000000), 0.25));
    cairo_fill(cr);
    cairo_move_to(cr, x0, yt);
    cairo_line_to(cr, x0 + d, yt - d);
    cairo_line_to(cr, x0 + s + d, yt - d);
    cairo_line_to(cr, x0 + s, yt);
    cairo_close_path(cr);
    fillFlat(cr, hex(0xffee66));
    strokeInk(cr, ink);
    cairo_move_to(cr, x0 + s, yt);
    cairo_line_to(cr, x0 + s + d, yt - d);
    cairo_line_to(cr, x0 + s + d, yb - d);
    cairo_line_to(cr, x0 + s, yb);
    cairo_close_path(cr);
    fillFlat(cr, hex(0xdd8811));
    strokeInk(cr, ink);
    // The front comes last of the three faces, so its outline lies cleanly over the edges it
    // shares with the top and the side.
    roundedRect(cr, x0, yt, s, s, 0.08);
    fillShaded(cr, hex(0xffbb22), yt, yb, 0.25);
    strokeInk(cr, ink);
    roundedRect(cr, x0 + 0.14, yt + 0.14, s - 0.28, s - 0.28, 0.08);
    cairo_set_line_width(cr, ink * 0.8);
    setCol(cr, hex(0xcc7711));
    cairo_stroke(cr);
    drawText(cr, Face::Title, "?", x0 + s / 2, yt + s / 2 + 0.05, s * 0.85, kWhite, ink * 1.2);
    // sparkles in the room above the box
    sparkle(cr, x0 + 0.2, yt - 0.5, 0.28, hex(0xffffaa));
    sparkle(cr, x0 + s + 0.05, yt - 0.72, 0.2, hex(0xffffff));
}

void drawCrashCloud(Canvas& cv, int variant)
{
    // An impact: a jagged burst in three hot layers with a white core, dust
    // rolling out at its foot and debris (bolts, glass, a hubcap) flying off.
    // The four variants differ in the burst's points and tilt and in the debris.
    cairo_t* cr = cv.cr();
    const double ink = cv.ink();
    // Seeded from a fixed name and the variant, so a variant gets the same debris on every run.
    Rng rng(hashName("cloud") + variant);
    const double cx = cv.w() / 2, cy = cv.h() - 1.5;
    // Variants 0 to 3 have 7, 9, 11 and 13 points.
    const int points = 7 + 2 * variant;
    const double tilt = variant * 0.37;
    auto burst = [&](double r, double inner, Col c, double width) {
        cairo_new_sub_path(cr);
        for (int i = 0; i < 2 * points; ++i) {
            const double a = tilt + i * M_PI / points;
            // Odd corners are the notches. Even ones are tips of uneven length, 0.85 to 1.15 times
            // r: in variant 0, corner 2 gives a fraction of 0.236 and so 0.92 r. The pattern
            // depends on i and variant but not on r, so the tips of all three layers point the
            // same way with the same proportions.
            const double rr = i % 2 ? r * inner : r * (0.85 + 0.3 * std::fmod(i * 0.618 + variant * 0.3, 1.0));
            const double x = cx + std::cos(a) * rr * 1.15, y = cy + std::sin(a) * rr * 0.9;
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        cairo_close_path(cr);
        fillFlat(cr, c);
        strokeInk(cr, width);
    };
    // The largest layer goes first, because each later one is painted over its middle.
    burst(1.75, 0.55, hex(0xee3322), ink);
    burst(1.25, 0.6, hex(0xff9922), ink * 0.7);
    burst(0.8, 0.62, hex(0xffee44), ink * 0.5);
    ellipse(cr, cx, cy, 0.32, 0.26);
    fillFlat(cr, kWhite);
    cairo_new_path(cr);
    // dust at the foot
    const double dust[5][3] = {
        {-1.3, 0.95, 0.45}, {-0.6, 1.1, 0.55}, {0.2, 1.15, 0.5}, {0.95, 1.05, 0.5}, {1.55, 0.9, 0.38}};
    // All puffs are drawn first in ink and enlarged by the outline width, then all in grey at
    // their own size. This gives the whole cloud one outer outline, with no lines where puffs
    // overlap; outlining them one by one would show every circle.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& d : dust) {
            cairo_new_sub_path(cr);
            // The new sub-path for each puff keeps cairo from joining one arc to the next with a
            // straight line.
            cairo_arc(cr, cx + d[0], cy + d[1] * 0.85, d[2] + (pass == 0 ? ink : 0), 0, 2 * M_PI);
        }
        setCol(cr, pass == 0 ? kInk : hex(0xccccdd));
        cairo_fill(cr);
    }
    for (const auto& d : dust) {
        ellipse(cr, cx + d[0] - d[2] * 0.2, cy + d[1] * 0.85 - d[2] * 0.3, d[2] * 0.45, d[2] * 0.25);
        setCol(cr, hex(0xeeeef4));
        cairo_fill(cr);
    }
    // debris thrown up and out
    for (int i = 0; i < 5; ++i) {
        // Straight up, give or take 1.3 radians (about 74 degrees), so no piece flies below the
        // centre of the burst. The pieces share one random sequence: adding, removing or
        // reordering a draw changes everything that follows it.
        const double a = -M_PI / 2 + rng.range(-1.3, 1.3);
        const double d = rng.range(1.7, 2.1);
        const double x = cx + std::cos(a) * d * 1.1, y = cy + std::sin(a) * d * 0.8, r = rng.range(0.14, 0.22);
        // The shift by variant changes the mix: variant 0 throws two bolts, two shards and one
        // hubcap, variant 1 one bolt, two shards and two hubcaps.
        const int kind = (i + variant) % 3;
        // Each piece is drawn around its own origin and turned there. The restore below undoes the
        // move and rotation, without which they would add up from piece to piece.
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, rng.range(0, M_PI));
        if (kind == 0) { // a bolt
            cairo_rectangle(cr, -r, -r * 0.45, r * 2, r * 0.9);
            fillFlat(cr, hex(0x99aabb));
        } else if (kind == 1) { // a shard of glass
            cairo_move_to(cr, -r, r * 0.6);
            cairo_line_to(cr, r * 0.2, -r * 1.1);
            cairo_line_to(cr, r, r * 0.4);
            cairo_close_path(cr);
            fillFlat(cr, hex(0x99ddff));
        } else { // a hubcap
            ellipse(cr, 0, 0, r * 1.1, r * 0.7);
            fillFlat(cr, hex(0xccccdd));
        }
        strokeInk(cr, ink * 0.6);
        cairo_restore(cr);
    }
}

// The shop puts a coin-bag badge (0.6 u) on a card at (0.8 w, 0.2 h) while it
// can still be bought: lettering keeps out of the lower right quarter.
void drawShopIcon(Canvas& cv, ShopIcon icon)
{
    cairo_t* cr = cv.cr();
    const double ink = cv.ink(), cx = cv.w() / 2, cy = cv.h() / 2;
    // Every case paints its background first and then places the art by fixed offsets in units
    // from the canvas centre, so a card of another size in units would need new numbers.
    switch (icon) {
    case ShopIcon::Heart:
        drawCardBackground(cv, hex(0xffbbcc), hex(0xcc4466));
        heartAt(cr, cx - 0.8, cy + 0.1, 2.6, 2.4, ink);
        drawText(cr, Face::Title, "+1", cx + 1.4, cy - 0.6, 1.6, kWhite, ink);
        break;
    case ShopIcon::Meter:
        drawCardBackground(cv, hex(0xaaddff), hex(0x3366aa));
        // The dial's base is at cy + 0.55 and its radius is 1.6, so its top is at cy - 1.05 and
        // the caption is centred above that.
        meterAt(cr, cx, cy + 0.55, 1.6, ink);
        drawText(cr, Face::Title, "+2000m", cx, cy - 1.45, 0.95, kWhite, ink);
        break;
    case ShopIcon::Coins:
        drawCardBackground(cv, hex(0xffdd99), hex(0xcc6622));
        pizzaSliceAt(cr, cx - 1.2, cy, 2.4, ink);
        coinAt(cr, cx + 0.9, cy + 0.5, 0.8, ink);
        drawText(cr, Face::Title, "+10", cx + 1.3, cy - 0.9, 1.1, kWhite, ink);
        break;
    case ShopIcon::Oil:
        drawCardBackground(cv, hex(0xbbeeaa), hex(0x338844));
        oilAt(cr, cx - 0.2, cy + 0.15, 3.0, ink);
        break;
    case ShopIcon::Facebook:
        drawCardBackground(cv, hex(0x88aaee), hex(0x334488));
        fLetterAt(cr, cx - 0.9, cy, 2.4, hex(0x3355aa));
        coinAt(cr, cx + 1.5, cy + 0.6, 0.75, ink);
        break;
    case ShopIcon::Twitter:
        drawCardBackground(cv, hex(0xaaddff), hex(0x2288cc));
        bird(cr, cx - 0.6, cy, 2.8, kWhite, ink);
        coinAt(cr, cx + 1.6, cy + 0.6, 0.75, ink);
        break;
    case ShopIcon::Rate:
        drawCardBackground(cv, hex(0xddbbff), hex(0x663399));
        // five stars in a row on one line, the middle one largest
        for (int i = 0; i < 5; ++i) {
            const double r = i == 2 ? 0.62 : (i == 1 || i == 3 ? 0.52 : 0.44);
            const double x = cx + (i - 2) * 1.05, y = cy + 0.2;
            std::vector<Pt> pts;
            // Ten corners, 36 degrees apart and starting straight up, alternate between the tip
            // radius r and the notch radius 0.48 r. They are collected as points and not drawn
            // directly, so that roundedPoly can soften the corners by 0.08 r.
            for (int k = 0; k < 10; ++k) {
                const double a = -M_PI / 2 + k * M_PI / 5, rr = k % 2 ? r * 0.48 : r;
                pts.push_back({x + std::cos(a) * rr, y + std::sin(a) * rr});
            }
            roundedPoly(cr, pts, r * 0.08);
            fillShaded(cr, hex(0xffdd22), y - r, y + r, 0.3);
            strokeInk(cr, ink * 0.8);
            ellipse(cr, x - r * 0.18, y - r * 0.2, r * 0.14, r * 0.09);
            setCol(cr, withAlpha(kWhite, 0.8));
            cairo_fill(cr);
        }
        break;
    }
}

} // namespace assetgen
