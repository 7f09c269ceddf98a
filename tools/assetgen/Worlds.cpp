// The three worlds' backgrounds: the sky, the far sky, the skyline (or hills)
// and the street, plus the grain texture and the worlds' shop pictures.
// Layers that scroll wrap around: whatever leaves the right edge comes back at
// the left, so two tiles side by side join without a seam.
#include <array>
#include <cmath>

#include "tools/assetgen/Pictures.h"

namespace assetgen {
namespace {

// Fills one rectangle with a vertical colour ramp. The same y and y + h that bound the rectangle
// bound the ramp, so the stops are fractions of its height, listed from the top down. The path is
// cleared at the end so the rectangle cannot become part of the caller's next shape.
void verticalGradient(cairo_t* cr, double x, double y, double w, double h,
                      const std::vector<std::pair<double, Col>>& stops)
{
    cairo_rectangle(cr, x, y, w, h);
    fillBanded(cr, y, y + h, stops);
    cairo_new_path(cr);
}

// Calls draw(x) for each copy of something at x that shows inside [0, width).
template <typename F>
void wrapped(double x, double halfWidth, double width, F draw)
{
    // With width 100, x 98 and halfWidth 5, copies are drawn at 98 and at -2, and the one at 198
    // is skipped. A copy that only touches an edge is skipped too. Since draw may run more than
    // once, callers take their random numbers before calling; drawing them inside would give the
    // two halves of one object different shapes.
    for (double dx : {-width, 0.0, width})
        if (x + dx + halfWidth > 0 && x + dx - halfWidth < width)
            draw(x + dx);
}

// Paints the same six puffs three times: enlarged by ink as a faint outline, shifted down as the
// shade, then in place as the body, which leaves shade showing only along the underside. Sideways
// the puffs reach 1.55 * s from cx, plus ink, and callers that wrap a cloud must allow at least
// that much.
void cloud(cairo_t* cr, double cx, double cy, double s, Col body, Col shade, double ink)
{
    const double puffs[6][3] = {{-1.0, 0.1, 0.55}, {-0.45, -0.25, 0.7}, {0.25, -0.35, 0.8},
                                {0.95, 0.0, 0.6},  {0.4, 0.2, 0.6},     {-0.3, 0.25, 0.55}};
    for (int pass = 0; pass < 3; ++pass) {
        // The six circles go into one path and are filled once. Filled one by one, the translucent
        // outline pass would turn darker wherever two puffs overlap.
        for (const auto& p : puffs) {
            cairo_new_sub_path(cr);
            const double r = p[2] * s + (pass == 0 ? ink : 0);
            cairo_arc(cr, cx + p[0] * s, cy + p[1] * s + (pass == 1 ? 0.12 * s : 0), r, 0, 2 * M_PI);
        }
        if (pass == 0)
            setCol(cr, withAlpha(kInk, 0.25));
        else
            setCol(cr, pass == 1 ? shade : body);
        cairo_fill(cr);
    }
}

void sun(cairo_t* cr, double cx, double cy, double r, Col core, Col glow)
{
    // The rings have radii 2.05, 1.7 and 1.35 times r, and their alphas pile up towards the
    // middle: one layer of 0.12 at the rim, three layers next to the core, about 0.32 together.
    // That gives a glow in steps without a gradient.
    for (int i = 3; i >= 1; --i) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy, r * (1 + i * 0.35), 0, 2 * M_PI);
        setCol(cr, withAlpha(glow, 0.12));
        cairo_fill(cr);
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    setCol(cr, core);
    cairo_fill(cr);
}

// One building of a skyline row, in lanes. x is the left edge and h is measured upwards from
// whatever ground line drawBuilding is given, so the same record does not depend on the canvas
// height.
struct Building {
    double x, w, h;
    Col colour;
    int roof; // 0 flat, 1 antenna, 2 water tank, 3 spire, 4 stepped
};

// Buildings across the whole width; gap (lanes) is the most open ground left
// between two of them (0: side by side, so the base is never open).
std::vector<Building> skyline(Rng& rng, double width, double minW, double maxW, double minH, double maxH, double gap,
                              const std::vector<Col>& colours)
{
    std::vector<Building> b;
    double x = 0;
    // The small tolerance absorbs rounding in the summed widths; without it the loop could add one
    // more building of almost no width at the right edge.
    while (x < width - 0.01) {
        double w = rng.range(minW, maxW);
        // Stretches a building to the edge when what is left after it would be too narrow for
        // another. With width 20, x 14, minW 2.5 and w 4, only 2 would remain, so w becomes 6.
        // Widths can therefore exceed maxW, and with gap 0 the row ends exactly at width. After a
        // random gap less than minW may be left, and then the last building is narrower than minW.
        if (width - x - w < minW)
            w = width - x;
        // Members of a braced list are evaluated left to right, so height, colour and roof are
        // taken from rng in that order. Changing the order, or adding a draw, alters the rest of
        // the row and whatever else the caller takes from the same rng. colours must not be empty.
        b.push_back({x, w, rng.range(minH, maxH),
                     colours[static_cast<size_t>(rng.below(static_cast<int>(colours.size())))], rng.below(5)});
        x += w + (gap > 0 ? rng.range(0, gap) : 0);
    }
    if (gap > 0 && !b.empty() && b.back().x + b.back().w > width)
        b.back().w = width - b.back().x;
    return b;
}

// Paints from back to front: roof furniture, then the body over its foot, then the windows. One
// random number is used per window, so a change in a building's size also changes the window
// lights of the buildings drawn after it. No window reaches into the lowest solidBase lanes.
void drawBuilding(cairo_t* cr, const Building& b, double bx, double ground, double ink, Col window, double windowAlpha,
                  Rng& rng, bool dark, double solidBase)
{
    const double top = ground - b.h;
    // roof furniture
    setCol(cr, darken(b.colour, 0.25));
    if (b.roof == 1) {
        cairo_rectangle(cr, bx + b.w * 0.6, top - 1.4, 0.12, 1.4);
        cairo_fill(cr);
        cairo_new_sub_path(cr);
        cairo_arc(cr, bx + b.w * 0.6 + 0.06, top - 1.45, 0.14, 0, 2 * M_PI);
        setCol(cr, dark ? hex(0xff3333) : hex(0xff5544));
        cairo_fill(cr);
    } else if (b.roof == 2) {
        roundedRect(cr, bx + b.w * 0.25, top - 0.9, 1.0, 0.8, 0.2);
        fillFlat(cr, darken(b.colour, 0.2));
        strokeInk(cr, ink * 0.6);
        cairo_rectangle(cr, bx + b.w * 0.25 + 0.15, top - 0.15, 0.1, 0.15);
        cairo_rectangle(cr, bx + b.w * 0.25 + 0.75, top - 0.15, 0.1, 0.15);
        cairo_fill(cr);
    } else if (b.roof == 3) {
        cairo_move_to(cr, bx + b.w * 0.2, top);
        // The spire grows with the building but stops at 3 lanes: a width of 2 gives 1.8, a width
        // of 5 would give 4.5 and is held at 3.
        cairo_line_to(cr, bx + b.w * 0.5, top - std::min(3.0, b.w * 0.9));
        cairo_line_to(cr, bx + b.w * 0.8, top);
        cairo_close_path(cr);
        fillFlat(cr, darken(b.colour, 0.15));
        strokeInk(cr, ink * 0.6);
    } else if (b.roof == 4) {
        cairo_rectangle(cr, bx + b.w * 0.2, top - 0.8, b.w * 0.6, 0.8);
        fillFlat(cr, lighten(b.colour, 0.08));
        strokeInk(cr, ink * 0.6);
    }
    // The body runs 0.5 below the ground line; when ground is the canvas bottom, as in drawCity,
    // its lower outline falls outside the picture.
    cairo_rectangle(cr, bx, top, b.w, b.h + 0.5);
    fillShaded(cr, b.colour, top, ground, 0.12);
    strokeInk(cr, ink * 0.7);
    // windows let the sky behind shine through once the layer is tinted dark
    cairo_save(cr);
    cairo_rectangle(cr, bx, top, b.w, b.h);
    cairo_clip(cr);
    const double ww = 0.42, wh = 0.55, gx = 0.38, gy = 0.5;
    // As many columns as fit, and at least one. A width of 5 gives (5 - 0.38) / 0.8 = 5.8, so 5
    // columns that take up 3.62, and x0 centres them with 0.69 left on both sides. On a very
    // narrow building the single column may be wider than the wall, and the clip trims it.
    const int cols = std::max(1, static_cast<int>((b.w - gx) / (ww + gx)));
    const double x0 = bx + (b.w - (cols * ww + (cols - 1) * gx)) / 2;
    // SOURCE replaces the pixels, alpha included, instead of blending. A lit window thus becomes a
    // translucent hole through the wall and through any building already painted behind it; with
    // the default operator the wall colour would stay underneath. The restore below brings back
    // the operator together with the clip.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // A row is drawn only if it ends above the solid base. For a building 4 high with solidBase
    // 1.75, rows end 2.85 and 1.8 above the ground and the third is dropped; a building of 2.9 or
    // less gets no windows.
    for (double y = top + 0.6; y + wh < ground - solidBase; y += wh + gy) {
        for (int i = 0; i < cols; ++i) {
            const bool lit = rng.uniform() < 0.62;
            cairo_rectangle(cr, x0 + i * (ww + gx), y, ww, wh);
            setCol(cr, withAlpha(lit ? window : darken(b.colour, 0.35), lit ? windowAlpha : 1.0));
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
}

// Fills the land below a wavy ridge and outlines the ridge. The two sines weigh 0.6 and 0.4, so
// the ridge stays within amp of H - base. waves has to be a whole number: both sines then complete
// whole turns over W, which is what makes the ends meet.
void hills(cairo_t* cr, double W, double H, double base, double amp, double phase, int waves, Col c, double ink)
{
    // The ridge repeats every W, so tiles join; only the ridge line is
    // outlined, never the tile's left and right edges (a seam on the screen).
    auto ridge = [&] {
        // Runs from -2% to 102% of W, so the ends of the stroked line lie outside the tile. The
        // start and end corners of the filled shape use the same two x values.
        for (int i = -4; i <= 204; ++i) {
            const double x = W * i / 200.0;
            const double t = 2 * M_PI * x / W;
            const double y =
                H - base - amp * (0.6 * std::sin(waves * t + phase) + 0.4 * std::sin((waves + 1) * t + phase * 1.7));
            cairo_line_to(cr, x, y);
        }
    };
    cairo_move_to(cr, -W * 0.02, H + 1);
    ridge();
    cairo_line_to(cr, W * 1.02, H + 1);
    cairo_close_path(cr);
    fillShaded(cr, c, H - base - amp, H, 0.15);
    cairo_new_path(cr);
    // With an empty path the first line_to acts as a move_to, so the same lambda can start the
    // open ridge line here and continue the closed shape above.
    ridge();
    strokeInk(cr, ink * 0.8);
}

// Height of the ridge at x, for standing things on it. The formula repeats the one in hills and
// both must change together; callers also have to pass the same base, amp, phase and waves as in
// their hills call. It repeats every W, so both copies of a wrapped tree get the same height.
double hillY(double W, double H, double base, double amp, double phase, int waves, double x)
{
    const double t = 2 * M_PI * x / W;
    return H - base - amp * (0.6 * std::sin(waves * t + phase) + 0.4 * std::sin((waves + 1) * t + phase * 1.7));
}

// Draws a tree standing on ground, about 2.35 * s high. The crown comes after the trunk and hides
// its upper end. It reaches 0.95 * s to either side, which the half width given to wrapped must
// cover, with room for the outline.
void roundTree(cairo_t* cr, double x, double ground, double s, Col leaves, double ink)
{
    cairo_rectangle(cr, x - 0.12 * s, ground - 1.2 * s, 0.24 * s, 1.2 * s);
    fillFlat(cr, hex(0x885533));
    strokeInk(cr, ink * 0.6);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, ground - 1.6 * s, 0.75 * s, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x - 0.45 * s, ground - 1.2 * s, 0.5 * s, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + 0.45 * s, ground - 1.25 * s, 0.5 * s, 0, 2 * M_PI);
    fillShaded(cr, leaves, ground - 2.4 * s, ground - 0.8 * s, 0.25);
    strokeInk(cr, ink * 0.7);
}

// Same conventions as roundTree, but 2.6 * s high and 0.75 * s to either side. The trunk gets no
// outline, so its path is dropped by hand before the crown is begun.
void pineTree(cairo_t* cr, double x, double ground, double s, Col leaves, double ink)
{
    cairo_rectangle(cr, x - 0.1 * s, ground - 0.5 * s, 0.2 * s, 0.5 * s);
    fillFlat(cr, hex(0x774422));
    cairo_new_path(cr);
    cairo_move_to(cr, x, ground - 2.6 * s);
    cairo_line_to(cr, x + 0.75 * s, ground - 0.4 * s);
    cairo_line_to(cr, x - 0.75 * s, ground - 0.4 * s);
    cairo_close_path(cr);
    fillShaded(cr, leaves, ground - 2.6 * s, ground - 0.4 * s, 0.2);
    strokeInk(cr, ink * 0.7);
}

} // namespace

// Fills the whole canvas with a gradient and adds a sun or, for a world other than 0 and 1, the
// night scene. Nothing here is wrapped: one of the cloud streaks simply runs off the right edge.
void drawSky(Canvas& cv, int world)
{
    cairo_t* cr = cv.cr();
    const double W = cv.w(), H = cv.h();
    if (world == 0) {
        verticalGradient(cr, 0, 0, W, H, {{0, hex(0x3388dd)}, {0.55, hex(0x77bbee)}, {1, hex(0xddeeff)}});
        sun(cr, W * 0.78, H * 0.3, 2.2, hex(0xffee99), hex(0xffffcc));
    } else if (world == 1) {
        verticalGradient(cr, 0, 0, W, H, {{0, hex(0x44aacc)}, {0.6, hex(0x99ddcc)}, {1, hex(0xffeebb)}});
        sun(cr, W * 0.22, H * 0.38, 2.0, hex(0xffffbb), hex(0xffeeaa));
    } else {
        // a blood-red night: the sky in bands from near black to a burning
        // horizon, twinkling stars high up, a crescent moon with craters and
        // its halo, and long thin streaks of cloud
        const std::vector<std::pair<double, Col>> stops = {
            {0, hex(0x220011)}, {0.3, hex(0x661122)}, {0.6, hex(0xbb2211)}, {1, hex(0xff7722)}};
        verticalGradient(cr, 0, 0, W, H, stops);
        // A fixed seed keeps the stars in the same places on each run. x, y and r are drawn in
        // this order for bright and faint stars alike, so changing how one kind is drawn does not
        // move the others.
        Rng rng(77);
        for (int i = 0; i < 70; ++i) {
            const double x = rng.range(0, W), y = rng.range(0, H * 0.45), r = rng.range(0.05, 0.11);
            // Stars 0, 7, 14 and so on up to 63 are bright, 10 of the 70. The rest are small
            // squares, fainter below the top quarter of the sky.
            const bool bright = i % 7 == 0;
            setCol(cr, bright ? hex(0xffffee) : withAlpha(hex(0xffccaa), y < H * 0.25 ? 0.9 : 0.6));
            if (bright) { // a four-pointed twinkle
                // Eight corners, alternating between tips 3.5 * r from the centre and inner
                // corners at 0.7 * r in both directions. With r = 0.1 the tips lie 0.35 out and
                // the inner corners at 0.07, which makes the thin points.
                cairo_move_to(cr, x, y - r * 3.5);
                cairo_line_to(cr, x + r * 0.7, y - r * 0.7);
                cairo_line_to(cr, x + r * 3.5, y);
                cairo_line_to(cr, x + r * 0.7, y + r * 0.7);
                cairo_line_to(cr, x, y + r * 3.5);
                cairo_line_to(cr, x - r * 0.7, y + r * 0.7);
                cairo_line_to(cr, x - r * 3.5, y);
                cairo_line_to(cr, x - r * 0.7, y - r * 0.7);
                cairo_close_path(cr);
            } else {
                cairo_rectangle(cr, x - r, y - r, 2 * r, 2 * r);
            }
            cairo_fill(cr);
        }
        const double mx = W * 0.7, my = H * 0.33, mr = 2.3;
        for (int i = 3; i >= 1; --i) { // halo in hard rings
            cairo_new_sub_path(cr);
            cairo_arc(cr, mx, my, mr * (1 + i * 0.32), 0, 2 * M_PI);
            setCol(cr, withAlpha(hex(0xff9977), 2.0 / 15));
            cairo_fill(cr);
        }
        // The clip confines craters and shadow to the moon's disc. The shadow circle reaches about
        // 1.07 beyond the disc and would otherwise wipe out part of the halo.
        cairo_save(cr);
        cairo_new_sub_path(cr);
        cairo_arc(cr, mx, my, mr, 0, 2 * M_PI);
        cairo_clip(cr);
        setCol(cr, hex(0xffeedd));
        cairo_paint(cr);
        setCol(cr, hex(0xeeccbb));
        for (const auto& c : {std::array<double, 3>{-0.9, 0.5, 0.45}, {-0.3, -0.9, 0.3}, {-1.2, -0.4, 0.25}}) {
            ellipse(cr, mx + c[0], my + c[1], c[2], c[2] * 0.85);
            cairo_fill(cr);
        }
        // the shadow that makes it a crescent, in the sky's own banded colours
        cairo_new_sub_path(cr);
        cairo_arc(cr, mx + 1.1, my - 0.6, mr * 0.92, 0, 2 * M_PI);
        // The pattern spans 0 to H with the same stops as the sky behind, not the height of the
        // moon, so the dark part has the colour the sky has at that height. cairo_set_source takes
        // its own reference, so destroying the pattern after the fill only gives up ours.
        cairo_pattern_t* shade = bandedPattern(0, H, stops);
        cairo_set_source(cr, shade);
        cairo_fill(cr);
        cairo_pattern_destroy(shade);
        cairo_restore(cr);
        // streaks of cloud, one across the moon
        const double streaks[5][4] = {{0.45, 0.36, 0.5, 0.45},
                                      {0.05, 0.55, 0.4, 0.6},
                                      {0.55, 0.62, 0.45, 0.6},
                                      {0.2, 0.74, 0.55, 0.75},
                                      {0.7, 0.84, 0.4, 0.7}};
        for (const auto& st : streaks) {
            roundedRect(cr, W * st[0], H * st[1], W * st[2], st[3], st[3] / 2);
            setCol(cr, hex(0x550f1a));
            cairo_fill(cr);
            roundedRect(cr, W * st[0] + 0.6, H * st[1] + st[3] * 0.55, W * st[2] * 0.7, st[3] * 0.35, st[3] * 0.2);
            setCol(cr, hex(0x882222));
            cairo_fill(cr);
        }
    }
}

// Draws only the mountains (world 1) and the clouds and paints no background, so the rest of the
// canvas stays as it was. Seeding with the world added gives each world its own arrangement.
void drawFarSky(Canvas& cv, int world)
{
    cairo_t* cr = cv.cr();
    const double W = cv.w(), H = cv.h(), ink = cv.ink();
    Rng rng(hashName("farsky") + world);
    if (world == 1) {
        // distant mountains along the bottom, two ranges: peaks with a lit
        // and a shaded face and snow on the high ones, then clouds
        for (int range = 0; range < 2; ++range) {
            const Col body = range == 0 ? hex(0x99aacc) : hex(0x7788bb);
            const int n = range == 0 ? 7 : 9;
            for (int k = 0; k < n; ++k) {
                // Each peak gets its own slot of W / n and moves only within the middle 60% of it,
                // so peaks spread over the tile without bunching up. The nearer range is shifted
                // by 1.7 so its peaks do not line up with those behind.
                const double px = (k + rng.range(0.2, 0.8)) * W / n + range * 1.7;
                const double ph = (range == 0 ? 8.0 : 5.5) + rng.range(-1.2, 1.4);
                const double half = ph * rng.range(1.1, 1.5);
                const double ground = H + 1, top = H - ph;
                wrapped(px, half, W, [&](double x) {
                    cairo_move_to(cr, x - half, ground);
                    cairo_line_to(cr, x - half * 0.18, top + ph * 0.08);
                    cairo_line_to(cr, x, top);
                    cairo_line_to(cr, x + half * 0.25, top + ph * 0.12);
                    cairo_line_to(cr, x + half, ground);
                    cairo_close_path(cr);
                    fillFlat(cr, body);
                    cairo_new_path(cr);
                    // the shaded face, right of the ridge line down from the peak
                    cairo_move_to(cr, x, top);
                    cairo_line_to(cr, x + half * 0.25, top + ph * 0.12);
                    cairo_line_to(cr, x + half, ground);
                    cairo_line_to(cr, x + half * 0.1, ground);
                    cairo_line_to(cr, x + half * 0.12, top + ph * 0.5);
                    cairo_close_path(cr);
                    fillFlat(cr, snapped(darken(body, 0.18)));
                    cairo_new_path(cr);
                    // The far range is 6.8 to 9.4 high, so all of its peaks get snow. The near
                    // range is 4.3 to 6.9 high, and only its tallest peaks do.
                    if (ph > 6.0) {
                        // snow cap with a ragged lower edge
                        const double d = ph * 0.28;
                        cairo_move_to(cr, x, top);
                        // The factors cancel out: d / ph is 0.28, so this corner lies 0.07 * half
                        // to the right of the peak. The matching corner on the left works out at
                        // about 0.05 * half. Both stay inside the slopes.
                        cairo_line_to(cr, x + half * 0.25 * d / (ph * 0.12) * 0.12, top + d * 0.5);
                        cairo_line_to(cr, x + half * 0.16, top + d);
                        cairo_line_to(cr, x + half * 0.05, top + d * 0.75);
                        cairo_line_to(cr, x - half * 0.04, top + d * 1.05);
                        cairo_line_to(cr, x - half * 0.12, top + d * 0.7);
                        cairo_line_to(cr, x - half * 0.18 * d / (ph * 0.08) * 0.08, top + d * 0.45);
                        cairo_close_path(cr);
                        fillFlat(cr, hex(0xf4f8ff));
                        cairo_new_path(cr);
                    }
                    // The outline is traced again after the shaded face and the snow, which would
                    // otherwise cover its inner half. It is left open at the bottom, so no line
                    // runs along the ground.
                    cairo_move_to(cr, x - half, ground);
                    cairo_line_to(cr, x - half * 0.18, top + ph * 0.08);
                    cairo_line_to(cr, x, top);
                    cairo_line_to(cr, x + half * 0.25, top + ph * 0.12);
                    cairo_line_to(cr, x + half, ground);
                    strokeInk(cr, ink * 0.7, snapped(darken(body, 0.5)));
                });
            }
        }
    }
    const int clouds = world == 2 ? 7 : 6;
    for (int i = 0; i < clouds; ++i) {
        const double x = (i + rng.range(0.1, 0.9)) * W / clouds;
        // y is the cloud's centre, counted from the top. World 1 keeps clouds at least 9 lanes
        // above the bottom, which leaves most of the mountains uncovered.
        const double y = rng.range(2.5, H - (world == 1 ? 9.0 : 5.0));
        const double s = rng.range(1.1, 1.9);
        wrapped(x, 3 * s, W, [&](double cx) {
            if (world == 2)
                cloud(cr, cx, y, s, hex(0x552233), hex(0x331122), ink);
            else
                cloud(cr, cx, y, s, hex(0xffffff), hex(0xccddee), ink);
        });
    }
}

// Paints the layer nearest the street from back to front. World 1 is complete at its early return;
// the other two share the building code and differ in colours, sizes and gaps. One rng serves both
// rows and their windows in turn, so a change to the tall row reshuffles everything after it.
void drawCity(Canvas& cv, int world)
{
    cairo_t* cr = cv.cr();
    const double W = cv.w(), H = cv.h(), ink = cv.ink();
    Rng rng(hashName("city") + world);
    if (world == 1) {
        // rolling hills with trees: far ridge, near ridge
        hills(cr, W, H, 7.0, 2.5, 0.3, 3, hex(0x55aa44), ink);
        for (int i = 0; i < 14; ++i) {
            const double x = (i + rng.range(0.2, 0.8)) * W / 14;
            const double s = rng.range(0.8, 1.2);
            wrapped(x, 1.0 * s, W, [&](double tx) {
                // The extra 0.3 sets the foot slightly into the hill, so that on a slope the
                // downhill side of the trunk does not hang in the air.
                pineTree(cr, tx, hillY(W, H, 7.0, 2.5, 0.3, 3, tx) + 0.3, s, hex(0x227744), ink);
            });
        }
        hills(cr, W, H, 3.6, 1.6, 2.0, 2, hex(0x77cc44), ink);
        for (int i = 0; i < 10; ++i) {
            const double x = (i + rng.range(0.2, 0.8)) * W / 10;
            const double s = rng.range(0.9, 1.4);
            wrapped(x, 1.3 * s, W, [&](double tx) {
                roundTree(cr, tx, hillY(W, H, 3.6, 1.6, 2.0, 2, tx) + 0.4, s, hex(0x44aa33), ink);
            });
        }
        // a farm house on the near ridge
        const double hx = W * 0.62, hy = hillY(W, H, 3.6, 1.6, 2.0, 2, hx) + 0.3;
        cairo_rectangle(cr, hx - 1.2, hy - 1.5, 2.4, 1.5);
        fillFlat(cr, hex(0xeeddbb));
        strokeInk(cr, ink * 0.7);
        // The roof overhangs the walls by 0.3 on both sides and starts 0.05 below their top, so no
        // gap opens between the two.
        cairo_move_to(cr, hx - 1.5, hy - 1.45);
        cairo_line_to(cr, hx, hy - 2.6);
        cairo_line_to(cr, hx + 1.5, hy - 1.45);
        cairo_close_path(cr);
        fillFlat(cr, hex(0xcc4433));
        strokeInk(cr, ink * 0.7);
        cairo_rectangle(cr, hx - 0.3, hy - 0.9, 0.6, 0.9);
        fillFlat(cr, hex(0x884422));
        cairo_new_path(cr);
        // solid ground under everything so the layer never shows a gap
        cairo_rectangle(cr, 0, H - 2.2, W, 2.2);
        fillFlat(cr, hex(0x66bb44));
        cairo_new_path(cr);
        return;
    }
    const bool dark = world == 2;
    const std::vector<Col> day = {hex(0xeebb77), hex(0x88bbdd), hex(0xdd8888),
                                  hex(0xbbaadd), hex(0x99cc99), hex(0xeeddaa)};
    const std::vector<Col> night = {hex(0x332244), hex(0x443355), hex(0x2a2238), hex(0x3a2a3a)};
    // back row: tall towers; front row: lower blocks covering the whole base
    const auto tall = skyline(rng, W, dark ? 1.8 : 2.6, dark ? 3.4 : 5.0, dark ? 5.5 : 4.5, H - 0.8, dark ? 1.6 : 2.6,
                              dark ? night : day);
    const auto low = skyline(rng, W, 2.5, 5.0, 1.8, dark ? 4.0 : 3.4, 0, dark ? night : day);
    const Col window = dark ? hex(0xff5533) : hex(0xffee99);
    for (const Building& b : tall)
        drawBuilding(cr, b, b.x, H, ink, window, 0.3, rng, dark, 0.4);
    // the far copy of this picture starts 0.4 hud (1.6 lanes) higher: up to there the
    // near copy stays solid, so no sky shows between the street and the far skyline
    const double solid = 1.75;
    // Works on a copy, since the shop fronts below still need the original colours. The roof rule
    // turns 0 and 3 into flat roofs, so the front row has no spires, while 1, 2 and 4 stay.
    for (Building b : low) {
        b.colour = darken(b.colour, 0.1);
        b.roof = b.roof % 3 == 0 ? 0 : b.roof;
        drawBuilding(cr, b, b.x, H, ink, window, 0.3, rng, dark, solid);
    }
    // Painted over the finished buildings to make one unbroken opaque band. The shop fronts
    // therefore have to come after it.
    cairo_rectangle(cr, 0, H - solid, W, solid);
    fillFlat(cr, dark ? hex(0x2a2238) : hex(0x886655));
    cairo_new_path(cr);
    // shop fronts along the base
    for (const Building& b : low) {
        if (b.w < 1.2)
            continue;
        roundedRect(cr, b.x + 0.3, H - 1.5, b.w - 0.6, 1.2, 0.1);
        fillFlat(cr, darken(b.colour, dark ? 0.2 : 0.35));
        cairo_new_path(cr);
        cairo_rectangle(cr, b.x + 0.2, H - 1.75, b.w - 0.4, 0.3);
        // By day the awning colour follows the whole part of the building's x: at 7.6 it is red (7
        // is odd), at 8.2 blue.
        fillFlat(cr, dark ? hex(0x553344) : (static_cast<int>(b.x) % 2 ? hex(0xdd4444) : hex(0x4488cc)));
        cairo_new_path(cr);
    }
    if (dark) {
        // spiky antennas with red warning lights on the tallest towers
        for (const Building& b : tall) {
            if (b.h < H - 3)
                continue;
            cairo_move_to(cr, b.x + b.w / 2 - 0.2, H - b.h);
            cairo_line_to(cr, b.x + b.w / 2, H - b.h - 1.6);
            cairo_line_to(cr, b.x + b.w / 2 + 0.2, H - b.h);
            cairo_close_path(cr);
            fillFlat(cr, hex(0x221133));
            cairo_new_path(cr);
        }
    }
}

// Paints the street as full-width bands over an opaque base, later bands covering the edges of
// earlier ones, then adds the details on top. The geo constants are heights above the bottom edge,
// while cairo's y runs downwards; Y converts between them. world is used as an index and must be
// 0, 1 or 2.
void drawStreet(Canvas& cv, int world)
{
    cairo_t* cr = cv.cr();
    const double W = cv.w(), H = cv.h(), ink = cv.ink();
    auto Y = [H](double fromBottom) { return H - fromBottom; };
    struct Look {
        Col pavement, joint, kerbTop, kerbFace, road, speck, dash, edge, back, backTop;
    };
    // One row per world, filled by position in the order the members of Look are declared. A new
    // member in the middle would shift the colours after it.
    const Look looks[3] = {
        {hex(0xccccd4), hex(0xaaaab8), hex(0xeeeef2), hex(0x9999aa), hex(0x4a4a58), hex(0x5a5a6a), hex(0xffffff),
         hex(0xffffff), hex(0xbb6644), hex(0xddaa88)},
        {hex(0x77bb44), hex(0x559933), hex(0xccbb99), hex(0x998866), hex(0x555560), hex(0x666670), hex(0xffffff),
         hex(0xffdd44), hex(0x996633), hex(0xccaa66)},
        {hex(0x554466), hex(0x443355), hex(0x776688), hex(0x332244), hex(0x2a2633), hex(0x3a3444), hex(0xff7733),
         hex(0xff4422), hex(0x444455), hex(0x666677)},
    };
    const Look& lk = looks[world];
    // an opaque base first, so the bands' antialiased edges never let anything through
    cairo_rectangle(cr, 0, 0, W, H);
    fillFlat(cr, lk.road);
    cairo_new_path(cr);
    // road
    cairo_rectangle(cr, 0, Y(geo::kRoadFar), W, geo::kRoadFar - geo::kRoadNear);
    fillFlat(cr, lk.road);
    cairo_new_path(cr);
    Rng rng(hashName("street") + world);
    setCol(cr, lk.speck);
    for (int i = 0; i < 700; ++i) {
        cairo_rectangle(cr, rng.range(0, W), rng.range(Y(geo::kRoadFar), Y(geo::kRoadNear)), cv.pxu(1), cv.pxu(1));
    }
    cairo_fill(cr);
    // lane dashes between the four lanes; 10 dashes across the tile so it wraps
    for (double y : {geo::kLaneLines[1], geo::kLaneLines[2], geo::kLaneLines[3]}) {
        for (int i = 0; i < 10; ++i) {
            roundedRect(cr, i * W / 10 + 1.0, Y(y) - 0.06, W / 20, 0.12, 0.06);
        }
    }
    setCol(cr, lk.dash);
    cairo_fill(cr);
    // solid edge lines along both kerbs
    cairo_rectangle(cr, 0, Y(geo::kLaneLines[0]) - 0.05, W, 0.1);
    cairo_rectangle(cr, 0, Y(geo::kLaneLines[4]) - 0.05, W, 0.1);
    setCol(cr, withAlpha(lk.edge, 0.85));
    cairo_fill(cr);
    // near pavement and kerb
    cairo_rectangle(cr, 0, Y(geo::kNearKerb), W, geo::kNearKerb);
    fillFlat(cr, lk.pavement);
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, Y(geo::kRoadNear), W, geo::kRoadNear - geo::kNearKerb);
    fillFlat(cr, lk.kerbTop);
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, Y(geo::kNearKerb) - 0.03, W, 0.06);
    fillFlat(cr, lk.kerbFace);
    cairo_new_path(cr);
    // far kerb and pavement
    cairo_rectangle(cr, 0, Y(geo::kFarPavement), W, geo::kFarPavement - geo::kRoadFar);
    fillFlat(cr, lk.kerbTop);
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, Y(geo::kRoadFar) - 0.04, W, 0.05);
    fillFlat(cr, lk.kerbFace);
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, Y(geo::kFarPavementEnd), W, geo::kFarPavementEnd - geo::kFarPavement);
    fillFlat(cr, lk.pavement);
    cairo_new_path(cr);
    // paving joints (or grass tufts) on both pavements
    setCol(cr, lk.joint);
    cairo_set_line_width(cr, ink * 0.6);
    for (int i = 0; i < 25; ++i) {
        const double x = i * W / 25;
        if (world == 1) {
            for (double y : {0.25, 5.3}) {
                cairo_move_to(cr, x + 0.6, Y(y - 0.15));
                cairo_line_to(cr, x + 0.75, Y(y + 0.15));
                cairo_line_to(cr, x + 0.9, Y(y - 0.15));
            }
        } else {
            cairo_move_to(cr, x, Y(0));
            cairo_line_to(cr, x, Y(geo::kNearKerb));
            cairo_move_to(cr, x + 1, Y(geo::kFarPavement));
            cairo_line_to(cr, x + 1, Y(geo::kFarPavementEnd));
        }
    }
    cairo_stroke(cr);
    cairo_move_to(cr, 0, Y(5.3));
    cairo_line_to(cr, W, Y(5.3));
    // In world 1 the line is built but not stroked, and the cairo_new_path after it discards it,
    // so it cannot get into the flowers' path.
    if (world != 1)
        cairo_stroke(cr);
    cairo_new_path(cr);
    if (world == 1) { // flowers in the verges
        for (int i = 0; i < 20; ++i) {
            const double x = i * W / 20 + 1.2;
            for (double y : {0.3, 5.1}) {
                cairo_new_sub_path(cr);
                cairo_arc(cr, x + (y > 1 ? 0.8 : 0), Y(y), 0.09, 0, 2 * M_PI);
                // The colour changes with i, so each flower is filled on its own instead of
                // gathering them in one path like the specks and dashes.
                setCol(cr, i % 3 == 0 ? hex(0xffee44) : (i % 3 == 1 ? hex(0xffffff) : hex(0xee5588)));
                cairo_fill(cr);
            }
        }
    }
    if (world == 2) { // hazard stripes on the kerbs
        for (int i = 0; i < 50; ++i) {
            const double x = i * W / 50;
            for (double y0 : {geo::kNearKerb, geo::kRoadFar}) {
                // Height of the kerb that starts at y0. The exact comparison works because y0 is a
                // copy of that very constant. Shifting the upper edge by the same h makes the
                // stripes lean at 45 degrees whatever the kerb's height.
                const double h =
                    y0 == geo::kNearKerb ? geo::kRoadNear - geo::kNearKerb : geo::kFarPavement - geo::kRoadFar;
                cairo_move_to(cr, x, Y(y0));
                cairo_line_to(cr, x + 0.5, Y(y0));
                cairo_line_to(cr, x + 0.5 + h, Y(y0 + h));
                cairo_line_to(cr, x + h, Y(y0 + h));
                cairo_close_path(cr);
            }
        }
        setCol(cr, hex(0xddaa22));
        cairo_fill(cr);
    }
    // back edge: low wall, fence or barrier
    cairo_rectangle(cr, 0, 0, W, H - geo::kFarPavementEnd);
    fillFlat(cr, lk.back);
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, W, 0.1);
    fillFlat(cr, lk.backTop);
    cairo_new_path(cr);
    setCol(cr, darken(lk.back, 0.3));
    cairo_set_line_width(cr, ink * 0.6);
    for (int i = 0; i < 50; ++i) {
        // World 0 moves every second joint by 0.5, which gives uneven spacing: with W = 50 they
        // fall at 0, 1.5, 2, 3.5 and so on. The other worlds get evenly spaced posts.
        const double x = i * W / 50 + (world == 0 ? 0.5 * (i % 2) : 0);
        cairo_move_to(cr, x, 0.1);
        cairo_line_to(cr, x, H - geo::kFarPavementEnd);
    }
    cairo_stroke(cr);
    if (world == 2) {
        for (int i = 0; i < 10; ++i) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, i * W / 10 + 2.5, (H - geo::kFarPavementEnd) / 2, 0.09, 0, 2 * M_PI);
        }
        setCol(cr, hex(0xff3322));
        cairo_fill(cr);
    }
    // a soft shadow line under the far kerb and the near kerb edge
    cairo_rectangle(cr, 0, Y(geo::kRoadFar), W, 0.12);
    setCol(cr, withAlpha(hex(0x000000), 0.2));
    cairo_fill(cr);
}

// A small framed scene of the world for the shop. Everything up to the restore is clipped to a
// rounded rectangle, so shapes may run past its edges. The frame is stroked after the restore,
// because the clip would cut away the outer half of its line; the margin m leaves room for that
// half. world must be 0, 1 or 2.
void drawShopWorld(Canvas& cv, int world)
{
    cairo_t* cr = cv.cr();
    const double W = cv.w(), H = cv.h(), ink = cv.ink();
    const double m = ink;
    cairo_save(cr);
    roundedRect(cr, m, m, W - 2 * m, H - 2 * m, 0.7);
    cairo_clip(cr);
    const Col skies[3][2] = {
        {hex(0x3388dd), hex(0xddeeff)}, {hex(0x44aacc), hex(0xffeebb)}, {hex(0x330011), hex(0xff5522)}};
    verticalGradient(cr, 0, 0, W, H, {{0, skies[world][0]}, {1, skies[world][1]}});
    Rng rng(hashName("shopworld") + world);
    const double ground = H - 1.1;
    if (world == 1) {
        // Passes the road's upper edge as the height, so the hills rise from there. Their fill
        // goes on 1 below it, and the road painted later covers that part.
        hills(cr, W, ground, 0.8, 0.6, 0.5, 1, hex(0x55aa44), ink * 0.8);
        pineTree(cr, W * 0.25, ground - 0.5, 0.5, hex(0x227744), ink * 0.8);
        roundTree(cr, W * 0.7, ground - 0.2, 0.55, hex(0x44aa33), ink * 0.8);
        pineTree(cr, W * 0.5, ground - 0.7, 0.6, hex(0x227744), ink * 0.8);
    } else {
        if (world == 0)
            cloud(cr, W * 0.7, 0.9, 0.45, kWhite, hex(0xccddee), ink * 0.5);
        else
            sun(cr, W * 0.72, 1.0, 0.55, hex(0xffddcc), hex(0xff8866));
        double x = 0.2;
        // The last house may stick out past W, where the clip cuts it off. The houses reach 0.2
        // below ground, so the road hides their lower outline.
        while (x < W) {
            const double bw = rng.range(0.6, 1.0), bh = rng.range(1.0, world == 2 ? 2.8 : 2.3);
            cairo_rectangle(cr, x, ground - bh, bw, bh + 0.2);
            fillFlat(cr, world == 2 ? hex(0x332244) : (rng.uniform() < 0.5 ? hex(0xeebb77) : hex(0x88bbdd)));
            strokeInk(cr, ink * 0.6);
            setCol(cr, world == 2 ? hex(0xff5533) : hex(0xffee99));
            // Two columns, each 0.15 in from its wall. On the narrowest house, 0.6 wide, they
            // overlap by 0.02 and simply merge, as all the windows of a house are filled as one
            // path. A house 1.0 high gets two rows.
            for (double wy = ground - bh + 0.25; wy < ground - 0.2; wy += 0.4) {
                cairo_rectangle(cr, x + 0.15, wy, 0.16, 0.2);
                cairo_rectangle(cr, x + bw - 0.31, wy, 0.16, 0.2);
            }
            cairo_fill(cr);
            x += bw + 0.05;
        }
    }
    cairo_rectangle(cr, 0, ground, W, H - ground);
    fillFlat(cr, world == 2 ? hex(0x2a2633) : hex(0x4a4a58));
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, ground, W, 0.12);
    fillFlat(cr, world == 1 ? hex(0x77bb44) : hex(0xccccd4));
    cairo_new_path(cr);
    for (int i = 0; i < 4; ++i)
        cairo_rectangle(cr, i * 1.6 + 0.3, ground + 0.5, 0.8, 0.1);
    setCol(cr, world == 2 ? hex(0xff7733) : kWhite);
    cairo_fill(cr);
    cairo_restore(cr);
    roundedRect(cr, m, m, W - 2 * m, H - 2 * m, 0.7);
    strokeInk(cr, ink * 1.2);
    gloss(cr, 0.5, 0.35, W - 1.0, H * 0.25, 0.2);
}

// Makes an opaque grey image, with one random number per pixel taken row by row. Neighbouring
// pixels are independent, so repeated tiles show no edge. A different width rearranges the whole
// pattern, even with the same seed.
Image noiseImage(int w, int h)
{
    // light grain on the 4-bit grid: mostly white, a few greys
    Image img(w, h);
    Rng rng(4242);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double r = rng.uniform();
            // Half the pixels get level 15, 30% get 14, 15% get 13 and 5% get 12. Multiplying by
            // 17 repeats the 4-bit digit in both halves of the byte: 15 becomes 255 and 12 becomes
            // 204 (0xCC).
            const int level = r < 0.5 ? 15 : (r < 0.8 ? 14 : (r < 0.95 ? 13 : 12));
            std::uint8_t* p = img.at(x, y);
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(level * 17);
            p[3] = 255;
        }
    }
    return img;
}

} // namespace assetgen
