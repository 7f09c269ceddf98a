// The boot logo and the more-games headers of two other (made-up) games.
#include <cmath>

#include "tools/assetgen/Pictures.h"

namespace assetgen {
namespace {

void gradientFill(cairo_t* cr, double W, double H, Col top, Col bottom)
{
    cairo_rectangle(cr, 0, 0, W, H);
    fillBanded(cr, 0, H, {{0, top}, {1, bottom}});
    // Drops the rectangle so that the next shape starts with an empty path.
    cairo_new_path(cr);
}

// A headline with a thick outline, a drop shadow and a two-tone fill.
void titleText(cairo_t* cr, const std::string& text, double cx, double cy, double size, Col top, Col bottom, double ink)
{
    // The shadow has the same outline width as the headline, so it matches the full outlined
    // shape. At size 7.5 it is shifted by 0.3 to the right and 0.45 down.
    drawText(cr, Face::Title, text, cx + size * 0.04, cy + size * 0.06, size, withAlpha(hex(0x000000), 0.35), ink * 3,
             withAlpha(hex(0x000000), 0.35));
    drawText(cr, Face::Title, text, cx, cy, size, top, ink * 3);
    cairo_save(cr);
    // Clips to the part below cy, then repeats the text there in the second colour without passing
    // an outline, so the outline drawn before stays visible. The 200 units of width are more than
    // a whole poster, 72 for the logo. Restoring the state also removes the clip.
    cairo_rectangle(cr, cx - 100, cy, 200, size);
    cairo_clip(cr);
    drawText(cr, Face::Title, text, cx, cy, size, bottom);
    cairo_restore(cr);
}

void pill(cairo_t* cr, double cx, double cy, double w, double h, Col c, const std::string& label, double ink)
{
    // A darker copy 0.25 lower goes first and shows as the button's thick lower edge. The radius
    // of half the height makes the ends round.
    roundedRect(cr, cx - w / 2, cy - h / 2 + 0.25, w, h, h / 2);
    setCol(cr, darken(c, 0.45));
    cairo_fill(cr);
    roundedRect(cr, cx - w / 2, cy - h / 2, w, h, h / 2);
    fillShaded(cr, c, cy - h / 2, cy + h / 2, 0.3);
    strokeInk(cr, ink * 1.5);
    drawText(cr, Face::Title, label, cx, cy, h * 0.5, kWhite, ink);
}

// All stars form one path with a single fill, so overlapping ones don't add up to a brighter spot.
// Each arc needs its own sub-path, or cairo would join it to the previous star with a line.
void stars(cairo_t* cr, Rng& rng, double W, double H, int n)
{
    for (int i = 0; i < n; ++i) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, rng.range(0, W), rng.range(0, H), rng.range(0.04, 0.12), 0, 2 * M_PI);
    }
    setCol(cr, withAlpha(kWhite, 0.85));
    cairo_fill(cr);
}

} // namespace

// Paints from back to front: sky, stars, sun, skyline, road, car, title. Later layers hide the
// edges of earlier ones, so the order matters. Positions are mostly fractions of the canvas, with
// the road starting at 0.8 of its height.
void drawLogo(Canvas& cv)
{
    cairo_t* cr = cv.cr();
    const double W = cv.w(), H = cv.h(), ink = cv.ink();
    gradientFill(cr, W, H, hex(0x221155), hex(0xff8844));
    // Stars, buildings and windows take their numbers from this one sequence in turn, so changing
    // the star count also changes the skyline.
    Rng rng(2024);
    stars(cr, rng, W, H * 0.45, 90);
    // sun behind the skyline
    for (int i = 4; i >= 0; --i) {
        // From the outside in: four faint discs of radius 10.3 down to 6.7 overlap into a glow
        // that brightens towards the middle, then the solid disc of 5.5 covers the centre.
        cairo_new_sub_path(cr);
        cairo_arc(cr, W / 2, H * 0.72, 5.5 + i * 1.2, 0, 2 * M_PI);
        setCol(cr, withAlpha(hex(0xffdd66), i == 0 ? 1.0 : 0.12));
        cairo_fill(cr);
    }
    // skyline with lit windows
    double x = -0.5;
    // Starts left of the edge and runs until the right one is passed, so the row has no gap at
    // either side. Each building reaches one unit below the horizon, where the road painted later
    // covers it.
    while (x < W) {
        const double bw = rng.range(2.2, 4.5), bh = rng.range(4.0, 11.0);
        cairo_rectangle(cr, x, H * 0.8 - bh, bw, bh + 1);
        setCol(cr, hex(0x331144));
        cairo_fill(cr);
        setCol(cr, hex(0xffcc55));
        // The margins keep windows inside the walls: a building 2.2 wide gets columns at 0.4 and
        // 1.2, the last ending at 1.55. About 55 in 100 windows are lit, and all of a building's
        // are filled together after the loops.
        for (double wy = H * 0.8 - bh + 0.6; wy < H * 0.8 - 0.5; wy += 0.9)
            for (double wx = x + 0.4; wx < x + bw - 0.6; wx += 0.8)
                if (rng.uniform() < 0.55)
                    cairo_rectangle(cr, wx, wy, 0.35, 0.45);
        cairo_fill(cr);
        x += bw + 0.15;
    }
    // road with lane dashes
    cairo_rectangle(cr, 0, H * 0.8, W, H * 0.2);
    fillFlat(cr, hex(0x3a3a48));
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, H * 0.8, W, 0.35);
    fillFlat(cr, hex(0xccccd4));
    cairo_new_path(cr);
    // Dashes of 2.6 with gaps of 2.4; a width of 72 takes 15 of them.
    for (int i = 0; i * 5.0 < W; ++i)
        roundedRect(cr, i * 5.0, H * 0.9, 2.6, 0.3, 0.15);
    setCol(cr, kWhite);
    cairo_fill(cr);
    // the delivery car in the middle of the road, with speed lines behind it
    const double scale = 3.2, carW = playerCarShape(PlayerCar::Pizza).width * scale;
    const double carX = W / 2 - carW / 2, ground = H * 0.93;
    cairo_set_line_width(cr, 0.35);
    setCol(cr, withAlpha(kWhite, 0.7));
    // Each line is higher, starts further back and is longer than the one before: the first is 5
    // units long, the fourth 7.4.
    for (int i = 0; i < 4; ++i) {
        cairo_move_to(cr, carX - 1 - i * 1.2, ground - 1.5 - i * 1.1);
        cairo_line_to(cr, carX - 6 - i * 2.0, ground - 1.5 - i * 1.1);
    }
    cairo_stroke(cr);
    drawPlayerCarAt(cr, PlayerCar::Pizza, carX, ground, scale, ink);
    titleText(cr, "Dravello", W / 2, H * 0.3, 7.5, hex(0xffee55), hex(0xff9922), ink);
    drawText(cr, Face::Text, "the pizza must go through", W / 2, H * 0.45, 1.6, kWhite, ink * 0.8);
}

// Game 0 gets the moth, any other value the pebbles. Both put the picture on the left and centre
// the title, tagline and button on a shared x at the right.
void drawHeader(Canvas& cv, int game)
{
    cairo_t* cr = cv.cr();
    const double W = cv.w(), H = cv.h(), ink = cv.ink();
    Rng rng(game == 0 ? 11 : 12);
    if (game == 0) {
        // Trundlemoth: a fuzzy moth trundling along a moonlit branch
        gradientFill(cr, W, H, hex(0x112244), hex(0x4455aa));
        stars(cr, rng, W, H * 0.7, 120);
        cairo_new_sub_path(cr);
        cairo_arc(cr, W * 0.8, H * 0.25, 3.5, 0, 2 * M_PI);
        setCol(cr, hex(0xffffdd));
        cairo_fill(cr);
        // The curve is the upper edge only; the path then runs round the bottom corners so that
        // the fill reaches the end of the canvas.
        cairo_move_to(cr, 0, H * 0.82);
        cairo_curve_to(cr, W * 0.3, H * 0.74, W * 0.6, H * 0.9, W, H * 0.8);
        cairo_line_to(cr, W, H);
        cairo_line_to(cr, 0, H);
        cairo_close_path(cr);
        fillShaded(cr, hex(0x664433), H * 0.75, H, 0.2);
        strokeInk(cr, ink * 2);
        const double mx = W * 0.24, my = H * 0.6;
        // The side factor mirrors each part about mx. The wings meet at the centre line, and the
        // body drawn after them covers the join.
        for (double side : {-1.0, 1.0}) { // wings
            ellipse(cr, mx + side * 4.2, my - 2.0, 4.2, 3.2);
            fillShaded(cr, hex(0xddaa66), my - 5, my + 1, 0.25);
            strokeInk(cr, ink * 2);
            cairo_new_sub_path(cr);
            cairo_arc(cr, mx + side * 4.6, my - 2.3, 1.3, 0, 2 * M_PI);
            fillFlat(cr, hex(0x884422));
            strokeInk(cr, ink * 1.5);
            cairo_new_sub_path(cr);
            cairo_arc(cr, mx + side * 4.6, my - 2.3, 0.55, 0, 2 * M_PI);
            fillFlat(cr, hex(0xffee99));
            cairo_new_path(cr);
        }
        ellipse(cr, mx, my, 2.2, 3.0);
        fillShaded(cr, hex(0xeeddcc), my - 3, my + 3, 0.2);
        strokeInk(cr, ink * 2);
        for (double side : {-1.0, 1.0}) { // antennae and eyes
            cairo_move_to(cr, mx + side * 0.6, my - 2.6);
            cairo_curve_to(cr, mx + side * 1.0, my - 5.0, mx + side * 2.5, my - 5.5, mx + side * 3.0, my - 4.6);
            cairo_set_line_width(cr, 0.25);
            setCol(cr, kInk);
            cairo_stroke(cr);
            cairo_new_sub_path(cr);
            cairo_arc(cr, mx + side * 0.8, my - 1.3, 0.55, 0, 2 * M_PI);
            fillFlat(cr, kWhite);
            strokeInk(cr, ink);
            cairo_new_sub_path(cr);
            // The pupil sits 0.1 closer to the middle and 0.1 lower than the white, so both eyes
            // look slightly inwards and down.
            cairo_arc(cr, mx + side * 0.7, my - 1.2, 0.28, 0, 2 * M_PI);
            fillFlat(cr, kInk);
            cairo_new_path(cr);
        }
        for (double side : {-1.0, 0.0, 1.0}) { // little wheels: it trundles
            // The wheels are centred on the body's lower edge, 1.4 apart with a radius of 0.8, so
            // neighbours overlap a little.
            drawWheel(cr, mx + side * 1.4, my + 3.0, 0.8, ink * 1.5, hex(0xccccdd), 4);
        }
        titleText(cr, "Trundlemoth", W * 0.68, H * 0.5, 4.2, hex(0xffee88), hex(0xffaa44), ink);
        drawText(cr, Face::Text, "Roll through the night garden", W * 0.68, H * 0.63, 1.4, kWhite, ink * 0.7);
        pill(cr, W * 0.68, H * 0.78, 12, 2.6, hex(0x44bb44), "Play free", ink);
    } else {
        // Pebblewhirr: a whirl of bright pebbles over a sunny beach
        gradientFill(cr, W, H, hex(0x55ccdd), hex(0xffeeaa));
        cairo_move_to(cr, 0, H * 0.72);
        cairo_curve_to(cr, W * 0.3, H * 0.68, W * 0.7, H * 0.78, W, H * 0.7);
        cairo_line_to(cr, W, H);
        cairo_line_to(cr, 0, H);
        cairo_close_path(cr);
        fillShaded(cr, hex(0xeecc88), H * 0.7, H, 0.2);
        strokeInk(cr, ink * 2);
        const Col pebbles[6] = {hex(0xee5544), hex(0x44aaee), hex(0xffcc33),
                                hex(0x66cc55), hex(0xaa66dd), hex(0xff88aa)};
        const double cx = W * 0.28, cy = H * 0.48;
        // A spiral of about 2.6 turns, flattened to 0.7 of its height, whose pebbles grow outwards
        // and overlap the earlier ones. Halfway, at i = 17, t is 0.5, the radius 5.5 and the size
        // 1.1.
        for (int i = 0; i < 34; ++i) {
            const double t = i / 34.0, a = t * 5.2 * M_PI, r = 1.0 + t * 9.0;
            const double px = cx + std::cos(a) * r, py = cy + std::sin(a) * r * 0.7, s = 0.5 + t * 1.2;
            ellipse(cr, px, py, s * 1.2, s * 0.85);
            fillShaded(cr, pebbles[i % 6], py - s, py + s, 0.3);
            strokeInk(cr, ink * 1.5);
        }
        titleText(cr, "Pebblewhirr", W * 0.7, H * 0.42, 4.2, hex(0xffffff), hex(0xbbeeff), ink);
        drawText(cr, Face::Text, "Spin the stones, match the colours", W * 0.7, H * 0.55, 1.3, hex(0x224455), 0);
        pill(cr, W * 0.7, H * 0.72, 12, 2.6, hex(0xff8822), "Play free", ink);
    }
}

} // namespace assetgen
