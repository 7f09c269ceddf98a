// The four roadside characters, walking left and waving for a pizza.
#include <cmath>

#include "tools/assetgen/Pictures.h"

namespace assetgen {
namespace {

struct Look {
    Col skin, hair, shirt, legs, shoes;
    double scale; // kids are smaller
    int hat;      // 0 curls, 1 cap, 2 ponytail, 3 brimmed hat
    bool dress;
};
// what sets each apart besides colours: a print on the shirt, a moustache
const bool kStripe[4] = {false, false, true, false};
const bool kMoustache[4] = {false, false, false, true};

const Look kLooks[4] = {
    {hex(0xffcc99), hex(0x553322), hex(0xee3333), hex(0x3355aa), hex(0x222222), 1.0, 1, false},
    {hex(0xcc8855), hex(0x331111), hex(0x33bb66), hex(0x774433), hex(0xaa2244), 1.0, 2, true},
    {hex(0x885533), hex(0x110000), hex(0xffcc22), hex(0x2277cc), hex(0xeeeeee), 0.86, 0, false},
    {hex(0xffddbb), hex(0xcccccc), hex(0x3366bb), hex(0x777788), hex(0x442211), 1.0, 3, false},
};

// A limb from (x0, y0) at the given angle from straight down, drawn with an outline.
Pt limb(cairo_t* cr, double x0, double y0, double len, double angle, double width, Col c, double ink)
{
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

void drawPerson(Canvas& cv, int character, int frame)
{
    const Look& lk = kLooks[character];
    const int frames = character < 2 ? 4 : 2;
    // leg swing per frame: four-frame walkers pass through the upright pose
    const double swing4[4] = {0.42, 0.0, -0.42, 0.0};
    const double swing2[2] = {0.38, -0.38};
    const double swing = frames == 4 ? swing4[frame] : swing2[frame];
    const double bob = std::abs(swing) < 0.01 ? 0.05 : 0.0;
    // forearm angle of the waving arm (from straight down; pi is straight up):
    // a wave from one side to the other and back, with the open hand
    const double wave4[4] = {2.5, 2.85, 3.25, 2.85};
    const double wave2[2] = {2.5, 3.25};
    const double wave = frames == 4 ? wave4[frame] : wave2[frame];
    const double ink = cv.ink();

    cairo_t* cr = cv.cr();
    cairo_save(cr);
    // a y-up frame with the feet on y = 0; forward (left on screen) is -x
    cairo_translate(cr, 0, cv.h());
    cairo_scale(cr, 1, -1);
    const double s = lk.scale * 0.92; // room above the head for the hats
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

    if (kStripe[character]) { // a band across the shirt
        cairo_rectangle(cr, -0.27, hipY + 0.3, 0.54, 0.12);
        fillFlat(cr, kWhite);
        cairo_new_path(cr);
    } else if (!lk.dress) { // a collar
        cairo_move_to(cr, -0.14, shoulderY + 0.03);
        cairo_line_to(cr, 0.0, shoulderY - 0.12);
        cairo_line_to(cr, 0.14, shoulderY + 0.03);
        cairo_close_path(cr);
        fillFlat(cr, snapped(lighten(lk.shirt, 0.45)));
        strokeInk(cr, ink * 0.5);
    }

    // head: large, three-quarter view towards the street
    const double headY = shoulderY + 0.4, headR = 0.37;
    if (lk.hat == 2) { // ponytail behind the head
        ellipse(cr, 0.4, headY - 0.1, 0.15, 0.3);
        fillFlat(cr, lk.hair);
        strokeInk(cr, ink * 0.8);
    }
    if (lk.hat == 0) { // curls around the head
        for (int k = 0; k < 7; ++k) {
            const double a = 0.2 + k * 0.45;
            cairo_new_sub_path(cr);
            cairo_arc(cr, std::cos(a) * headR * 0.95, headY + std::sin(a) * headR * 0.9, 0.14, 0, 2 * M_PI);
        }
        fillFlat(cr, lk.hair);
        strokeInk(cr, ink * 0.8);
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, headY, headR, 0, 2 * M_PI);
    fillShaded(cr, lk.skin, headY + headR, headY - headR, 0.15);
    strokeInk(cr, ink);
    // an ear on the far side
    ellipse(cr, headR * 0.85, headY - 0.02, 0.07, 0.1);
    fillFlat(cr, darken(lk.skin, 0.1));
    strokeInk(cr, ink * 0.6);
    // hair or hat
    switch (lk.hat) {
    case 1: // short hair under a cap with its visor forward
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0.05, headY + 0.02, headR + 0.02, -0.3, M_PI * 0.5);
        cairo_close_path(cr);
        fillFlat(cr, lk.hair);
        cairo_new_path(cr);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, headY + 0.06, headR + 0.02, 0, M_PI);
        cairo_close_path(cr);
        fillFlat(cr, hex(0xdd2222));
        strokeInk(cr, ink * 0.8);
        roundedRect(cr, -0.7, headY + 0.04, 0.48, 0.09, 0.045);
        fillFlat(cr, hex(0xaa1111));
        strokeInk(cr, ink * 0.7);
        break;
    case 3: // brimmed hat over grey hair
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0.08, headY, headR + 0.02, -0.5, 0.9);
        cairo_close_path(cr);
        fillFlat(cr, lk.hair);
        cairo_new_path(cr);
        roundedRect(cr, -0.52, headY + 0.16, 1.04, 0.1, 0.05);
        fillFlat(cr, hex(0x664422));
        strokeInk(cr, ink * 0.7);
        roundedRect(cr, -0.3, headY + 0.22, 0.6, 0.24, 0.1);
        fillFlat(cr, hex(0x775533));
        strokeInk(cr, ink * 0.7);
        cairo_rectangle(cr, -0.3, headY + 0.24, 0.6, 0.06);
        fillFlat(cr, hex(0xdd3333));
        cairo_new_path(cr);
        break;
    case 2: // fringe swept to the back
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0.04, headY + 0.04, headR + 0.02, -0.5, M_PI - 0.5);
        cairo_close_path(cr);
        fillFlat(cr, lk.hair);
        strokeInk(cr, ink * 0.8);
        break;
    default: // curls on top
        for (int k = 0; k < 4; ++k) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, -0.22 + k * 0.15, headY + headR * 0.8, 0.14, 0, 2 * M_PI);
        }
        fillFlat(cr, lk.hair);
        strokeInk(cr, ink * 0.7);
        break;
    }
    // the face: two eyes with a highlight, brows, cheeks, a mouth that opens
    // as the wave reaches its top
    const bool calling = wave > 3.0;
    for (int e = 0; e < 2; ++e) {
        const double ex = e == 0 ? -0.2 : 0.02, ey = headY + 0.02;
        ellipse(cr, ex, ey, 0.065, 0.085);
        setCol(cr, kInk);
        cairo_fill(cr);
        ellipse(cr, ex - 0.015, ey + 0.03, 0.022, 0.025);
        setCol(cr, kWhite);
        cairo_fill(cr);
        cairo_set_line_width(cr, ink * 0.6);
        setCol(cr, darken(lk.hair, 0.2));
        cairo_move_to(cr, ex - 0.07, ey + 0.13);
        cairo_line_to(cr, ex + 0.06, ey + 0.15);
        cairo_stroke(cr);
    }
    ellipse(cr, -0.28, headY - 0.1, 0.06, 0.035);
    ellipse(cr, 0.12, headY - 0.1, 0.06, 0.035);
    setCol(cr, withAlpha(hex(0xff6666), 0.6));
    cairo_fill(cr);
    if (kMoustache[character]) {
        roundedRect(cr, -0.2, headY - 0.13, 0.22, 0.06, 0.03);
        fillFlat(cr, lk.hair);
        strokeInk(cr, ink * 0.4);
    }
    if (calling) {
        ellipse(cr, -0.09, headY - 0.19, 0.07, 0.06);
        fillFlat(cr, hex(0x772222));
        strokeInk(cr, ink * 0.5);
    } else {
        cairo_set_line_width(cr, ink * 0.7);
        setCol(cr, kInk);
        cairo_arc_negative(cr, -0.09, headY - 0.1, 0.09, -M_PI * 0.15, -M_PI * 0.85);
        cairo_stroke(cr);
    }

    // the waving arm: upper arm out and up, the forearm swinging above it,
    // an open hand with a thumb
    const Pt elbow = limb(cr, 0.18, shoulderY - 0.06, 0.34, 2.15, armW, lk.shirt, ink);
    const Pt hand = limb(cr, elbow.first, elbow.second, 0.34, wave, armW, lk.skin, ink);
    cairo_save(cr);
    cairo_translate(cr, hand.first, hand.second);
    cairo_rotate(cr, M_PI - wave);
    roundedRect(cr, -0.11, -0.02, 0.22, 0.26, 0.09);
    fillFlat(cr, lk.skin);
    strokeInk(cr, ink * 0.7);
    ellipse(cr, -0.14, 0.04, 0.05, 0.09);
    fillFlat(cr, lk.skin);
    strokeInk(cr, ink * 0.6);
    cairo_set_line_width(cr, ink * 0.4);
    setCol(cr, darken(lk.skin, 0.3));
    for (int f = 0; f < 2; ++f) {
        cairo_move_to(cr, -0.035 + f * 0.07, 0.24);
        cairo_line_to(cr, -0.035 + f * 0.07, 0.14);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
    cairo_restore(cr);
}

} // namespace assetgen
