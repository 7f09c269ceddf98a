// The four roadside characters, walking left and waving for a pizza.
#include <cmath>

#include "tools/assetgen/Pictures.h"

namespace assetgen {
namespace {

struct Look {
    Col skin, hair, shirt, legs, shoes;
    double scale;   // kids are smaller
    int hat;        // 0 none, 1 cap, 2 ponytail, 3 brimmed hat
    bool dress;
};

const Look kLooks[4] = {
    {hex(0xffcc99), hex(0x553322), hex(0xee3333), hex(0x3355aa), hex(0x222222), 1.0, 1, false},
    {hex(0xcc8855), hex(0x331111), hex(0x33bb66), hex(0x774433), hex(0xaa2244), 1.0, 2, true},
    {hex(0x885533), hex(0x110000), hex(0xffcc22), hex(0x2277cc), hex(0xeeeeee), 0.86, 0, false},
    {hex(0xffddbb), hex(0xcccccc), hex(0x3366bb), hex(0x777788), hex(0x442211), 1.0, 3, false},
};

// A limb from (x0, y0) at the given angle from straight down, drawn with an outline.
Pt limb(cairo_t* cr, double x0, double y0, double len, double angle, double width, Col c, double ink) {
    const double x1 = x0 + std::sin(angle) * len, y1 = y0 - std::cos(angle) * len;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int pass = 0; pass < 2; ++pass) {
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        setCol(cr, pass == 0 ? kInk : c);
        cairo_set_line_width(cr, pass == 0 ? width + 2 * ink : width);
        cairo_stroke(cr);
    }
    return {x1, y1};
}

} // namespace

double personWidth() { return 1.6; }

void drawPerson(Canvas& cv, int character, int frame) {
    const Look& lk = kLooks[character];
    const int frames = character < 2 ? 4 : 2;
    // leg swing per frame: four-frame walkers pass through the upright pose
    const double swing4[4] = {0.42, 0.0, -0.42, 0.0};
    const double swing2[2] = {0.38, -0.38};
    const double swing = frames == 4 ? swing4[frame] : swing2[frame];
    const double bob = std::abs(swing) < 0.01 ? 0.05 : 0.0;
    // forearm angle of the waving arm (from straight down; pi is straight up)
    const double wave4[4] = {2.75, 3.25, 2.75, 2.45};
    const double wave2[2] = {2.5, 3.2};
    const double wave = frames == 4 ? wave4[frame] : wave2[frame];
    const double ink = cv.ink();

    cairo_t* cr = cv.cr();
    cairo_save(cr);
    // a y-up frame with the feet on y = 0; forward (left on screen) is -x
    cairo_translate(cr, 0, cv.h());
    cairo_scale(cr, 1, -1);
    const double s = lk.scale;
    cairo_translate(cr, cv.w() / 2, 0.06);
    cairo_scale(cr, s, s);

    // shadow
    ellipse(cr, 0, 0.0, 0.55, 0.09);
    setCol(cr, withAlpha(hex(0x000000), 0.25));
    cairo_fill(cr);

    const double hipY = 0.95 + bob, shoulderY = 1.68 + bob, legLen = 0.88;
    const double limbW = 0.23, armW = 0.17;
    // far arm swings against the legs, near arm waves
    Pt back = limb(cr, -0.05, hipY, legLen, -swing, limbW, darken(lk.legs, 0.2), ink);
    ellipse(cr, back.first - 0.08, back.second + 0.02, 0.16, 0.08);
    fillFlat(cr, lk.shoes);
    strokeInk(cr, ink * 0.7);
    limb(cr, -0.05, shoulderY - 0.05, 0.7, swing * 1.1, armW, darken(lk.skin, 0.15), ink);
    Pt front = limb(cr, 0.05, hipY, legLen, swing, limbW, lk.legs, ink);
    ellipse(cr, front.first - 0.08, front.second + 0.02, 0.16, 0.08);
    fillFlat(cr, lk.shoes);
    strokeInk(cr, ink * 0.7);

    // torso (a dress flares out)
    if (lk.dress) {
        roundedPoly(cr, {{-0.42, hipY - 0.2}, {0.42, hipY - 0.2}, {0.25, shoulderY}, {-0.25, shoulderY}}, 0.12);
    } else {
        roundedRect(cr, -0.27, hipY - 0.08, 0.54, shoulderY - hipY + 0.12, 0.16);
    }
    paintShape(cr, lk.shirt, shoulderY, hipY, ink);
    if (!lk.dress) {
        cairo_rectangle(cr, -0.27, hipY - 0.08, 0.54, 0.14);
        fillFlat(cr, darken(lk.legs, 0.1));
        strokeInk(cr, ink * 0.7);
    }

    // head
    const double headY = shoulderY + 0.36, headR = 0.31;
    if (lk.hat == 2) { // ponytail behind the head
        ellipse(cr, 0.36, headY - 0.05, 0.14, 0.24);
        fillFlat(cr, lk.hair);
        strokeInk(cr, ink * 0.8);
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, headY, headR, 0, 2 * M_PI);
    fillShaded(cr, lk.skin, headY + headR, headY - headR, 0.15);
    strokeInk(cr, ink);
    // hair or hat
    cairo_save(cr);
    switch (lk.hat) {
    case 1: // cap with its visor pointing forward
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, headY + 0.02, headR + 0.02, 0, M_PI);
        cairo_close_path(cr);
        fillFlat(cr, hex(0xdd2222));
        strokeInk(cr, ink * 0.8);
        roundedRect(cr, -0.62, headY, 0.42, 0.08, 0.04);
        fillFlat(cr, hex(0xaa1111));
        strokeInk(cr, ink * 0.7);
        break;
    case 3: // brimmed hat
        roundedRect(cr, -0.45, headY + 0.12, 0.9, 0.09, 0.04);
        fillFlat(cr, hex(0x664422));
        strokeInk(cr, ink * 0.7);
        roundedRect(cr, -0.25, headY + 0.18, 0.5, 0.28, 0.08);
        fillFlat(cr, hex(0x775533));
        strokeInk(cr, ink * 0.7);
        break;
    default:
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0.04, headY + 0.04, headR + 0.01, -0.6, M_PI - 0.25);
        cairo_close_path(cr);
        fillFlat(cr, lk.hair);
        strokeInk(cr, ink * 0.8);
        break;
    }
    cairo_restore(cr);
    // eye and smile facing the walking direction
    setCol(cr, kInk);
    ellipse(cr, -0.16, headY + 0.02, 0.045, 0.06);
    cairo_fill(cr);
    cairo_set_line_width(cr, ink * 0.7);
    cairo_arc(cr, -0.14, headY - 0.1, 0.09, M_PI * 1.1, M_PI * 1.7);
    cairo_stroke(cr);

    // the waving arm: upper arm out and up, the forearm swinging above it
    const Pt elbow = limb(cr, 0.18, shoulderY - 0.06, 0.34, 2.15, armW, lk.shirt, ink);
    const Pt hand = limb(cr, elbow.first, elbow.second, 0.36, wave, armW, lk.skin, ink);
    cairo_new_sub_path(cr);
    cairo_arc(cr, hand.first, hand.second, 0.12, 0, 2 * M_PI);
    fillFlat(cr, lk.skin);
    strokeInk(cr, ink * 0.7);
    cairo_restore(cr);
}

} // namespace assetgen
