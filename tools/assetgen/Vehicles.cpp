// Player cars, their wheels and shop pictures, and the 18 traffic vehicles.
// Vehicles are drawn facing right in a y-up frame with the road at y = 0;
// traffic is mirrored to face left.
#include <cmath>
#include <functional>

#include "game/street/StreetNumbers.h"
#include "tools/assetgen/Pictures.h"

namespace assetgen {
namespace {

// Turns the canvas into a y-up frame whose origin lies on the ground line.
class GroundFrame {
public:
    // cairo applies the latest transform to points first, so a point is flipped in y, then shifted
    // down to groundY, and last mirrored as x becomes mirrorWidth - x. With a width of 5.3, x = 0
    // lands at 5.3 and x = 5.3 at 0. A width of 0 or less leaves x alone. The state saved here is
    // popped by the destructor, so the object has to live as long as the drawing that relies on
    // it.
    GroundFrame(cairo_t* cr, double groundY, double mirrorWidth = 0) : m_cr(cr)
    {
        cairo_save(cr);
        if (mirrorWidth > 0) {
            cairo_translate(cr, mirrorWidth, 0);
            cairo_scale(cr, -1, 1);
        }
        cairo_translate(cr, 0, groundY);
        cairo_scale(cr, 1, -1);
    }
    // Saves made while the frame is alive must be balanced before this runs, or it would pop one
    // of those instead of the frame's own.
    ~GroundFrame() { cairo_restore(m_cr); }

private:
    // Borrowed, not owned; the context has to outlive the frame.
    cairo_t* m_cr;
};

const Col kGlassTop = hex(0xccf0ff), kGlassBottom = hex(0x5599cc);
const Col kTyre = hex(0x2a2a38), kArch = hex(0x1c1a26), kBumper = hex(0x8899aa);
const Col kHeadlight = hex(0xffeeaa), kTaillight = hex(0xee3333);

// One filled and outlined piece of bodywork, with its points in the vehicle's y-up frame.
struct Part {
    std::vector<Pt> shape;
    Col colour;
    double radius = 0.18;
};

// Pure description of a vehicle, turned into pixels by drawVehicle. The parts list must not be
// empty, because its first entry serves as the main body that rocker panel, stripe, doors and
// wheel arches are clipped to.
struct Vehicle {
    // Nominal length from x = 0 at the rear. Shadow, bands, front bumper and traffic picture width
    // depend on it, so it has to agree with the outlines in parts.
    double len = 5;
    std::vector<Part> parts;
    std::vector<std::vector<Pt>> windows;
    std::vector<double> wheelX;
    // When filled, it needs an entry for each wheelX, as both are read with the same index.
    std::vector<double> wheelY; // centre heights; empty: the wheels stand on the road
    double wheelR = 0.45;
    // Lower edge of the band, which reaches up to stripeY + stripeH.
    double stripeY = 0; // 0: no stripe
    double stripeH = 0.12;
    Col stripe = kWhite;
    // x positions of the door seams, each running from doorBottom to doorTop.
    std::vector<double> doors;
    double doorBottom = 0.35, doorTop = 1.0;
    // A lamp is drawn only if its x is above 0, so the default of {0, 0} leaves it out.
    Pt headlight{0, 0}, taillight{0, 0};
    bool bumpers = true;
    // Optional extra drawing, called last with the context and the ink width in the same frame. It
    // runs after the body clip is lifted, so it can paint beyond the outline, over wheels and
    // windows too.
    std::function<void(cairo_t*, double)> after;
};

void pathOf(cairo_t* cr, const Part& p) { roundedPoly(cr, p.shape, p.radius); }

// The maximum starts from 0, so the result is never below the ground line, even for an empty list.
double topOf(const std::vector<Pt>& pts)
{
    double t = 0;
    for (const Pt& p : pts)
        t = std::max(t, p.second);
    return t;
}

void glass(cairo_t* cr, const std::vector<Pt>& pts, double ink)
{
    // The box around the pane places both the colour bands and the streak, so they follow the
    // pane's size.
    double lo = 1e9, hi = -1e9, left = 1e9, right = -1e9;
    for (const Pt& p : pts) {
        lo = std::min(lo, p.second);
        hi = std::max(hi, p.second);
        left = std::min(left, p.first);
        right = std::max(right, p.first);
    }
    roundedPoly(cr, pts, 0.06);
    // The frame is y-up, so the pane's top is hi, and it goes first to pair with the lighter
    // kGlassTop.
    fillBanded(cr, hi, lo, {{0, kGlassTop}, {1, kGlassBottom}}, 2);
    cairo_save(cr);
    // The streak is a slanted strip across the bounding box and would spill past sloping pillars
    // without this clip. The clip uses the pane path that is still current after the fill.
    cairo_clip_preserve(cr);
    // one bright diagonal streak
    const double w = right - left, h = hi - lo;
    cairo_new_path(cr);
    cairo_move_to(cr, left + w * 0.25, lo);
    cairo_line_to(cr, left + w * 0.45, lo);
    cairo_line_to(cr, left + w * 0.75, hi);
    cairo_line_to(cr, left + w * 0.55, hi);
    cairo_close_path(cr);
    setCol(cr, withAlpha(kWhite, 0.45));
    cairo_fill(cr);
    cairo_restore(cr);
    // Filling the streak consumed the path and cairo_restore does not bring paths back, so the
    // pane is traced again. Stroking after the restore keeps the clip from cutting off the outer
    // half of the line.
    roundedPoly(cr, pts, 0.06);
    strokeInk(cr, ink * 0.8);
    (void)h;
}

// Side windows of a car cabin between the A pillar (front) and C pillar (rear).
std::vector<std::vector<Pt>> cabinWindows(Pt a0, Pt a1, Pt c0, Pt c1, double bFrac = 0.5)
{
    // Both heights come from the front pillar; those of c0 and c1 are not read. The roof must
    // differ from the belt, since the pillar formulas divide by their difference.
    const double belt = a0.second, roof = a1.second;
    const double yb = belt + 0.07, yt = roof - 0.11;
    // Walks along the straight A pillar line to the x at height y, then steps 0.1 back to leave a
    // painted pillar. The lambda for the rear does the same with 0.1 forward.
    auto front = [&](double y) { return a0.first + (a1.first - a0.first) * (y - belt) / (roof - belt) - 0.1; };
    auto rear = [&](double y) { return c0.first + (c1.first - c0.first) * (y - belt) / (roof - belt) + 0.1; };
    // The divider is placed along the windows' top edge, with bFrac 0 at the rear and 1 at the
    // front. For the red sedan, yt is 1.64, front(yt) about 3.09 and rear(yt) about 1.48, so 0.5
    // gives xb of about 2.28.
    const double xb = rear(yt) + (front(yt) - rear(yt)) * bFrac;
    // The front window comes first, then the rear one. Each stops 0.07 short of xb, which leaves a
    // 0.14 wide upright pillar between them.
    return {{{xb + 0.07, yb}, {front(yb), yb}, {front(yt), yt}, {xb + 0.07, yt}},
            {{rear(yb), yb}, {xb - 0.07, yb}, {xb - 0.07, yt}, {rear(yt), yt}}};
}

// A three-box or two-box car body.
Vehicle car(double len, double belt, double roof, double hood, double roofFront, double roofRear, double trunk,
            Col colour)
{
    Vehicle v;
    v.len = len;
    const double bottom = 0.24;
    // The hood is a fraction measured back from the nose, while roofFront, roofRear and trunk are
    // fractions measured from the rear. For the red sedan with len 5.0, hood 0.28 puts a0 at x =
    // 3.6, roofFront 0.62 puts a1 at 3.1, roofRear 0.3 puts c1 at 1.5 and trunk 0.16 puts c0 at
    // 0.8.
    const Pt a0{len * (1 - hood), belt + 0.06}, a1{len * roofFront, roof};
    const Pt c1{len * roofRear, roof}, c0{len * trunk, belt + 0.02};
    // The outline runs forward along the underside, up the nose, back over the hood and roof and
    // down the tail. New points must keep this order or the polygon crosses itself.
    v.parts.push_back({{{0.05, bottom},
                        {len - 0.05, bottom},
                        {len, 0.5},
                        {len - 0.02, belt - 0.12},
                        {len - 0.35, belt},
                        a0,
                        a1,
                        c1,
                        c0,
                        {0.04, belt - 0.04},
                        {0, 0.5}},
                       colour,
                       0.2});
    v.windows = cabinWindows(a0, a1, c0, c1);
    v.wheelX = {len * 0.2, len * 0.8};
    v.wheelR = 0.45;
    // The seam sits just ahead of the middle between the two pillar feet: (3.6 + 0.8) / 2 + 0.05 =
    // 2.25 for the red sedan.
    v.doors = {(a0.first + c0.first) / 2 + 0.05};
    v.doorTop = belt + 0.05;
    v.headlight = {len - 0.12, belt - 0.3};
    v.taillight = {0.1, belt - 0.25};
    return v;
}

// A one-box van: short nose, tall body.
Vehicle van(double len, double roof, Col colour, bool rearWindow = true)
{
    Vehicle v;
    v.len = len;
    const double belt = 1.2;
    v.parts.push_back({{{0.05, 0.24},
                        {len - 0.05, 0.24},
                        {len, 0.5},
                        {len - 0.03, 1.0},
                        {len - 0.45, belt + 0.12},
                        {len - 1.05, roof},
                        {0.08, roof},
                        {0, roof - 0.12},
                        {0, 0.5}},
                       colour,
                       0.2});
    // The cab window is pushed first and the optional rear window last; callers that use pop_back
    // to drop the rear one depend on this order.
    v.windows.push_back(
        {{len - 0.55, belt + 0.2}, {len - 1.0, roof - 0.12}, {len - 1.55, roof - 0.12}, {len - 1.55, belt + 0.2}});
    if (rearWindow)
        v.windows.push_back(
            {{len - 1.75, belt + 0.2}, {len - 1.75, roof - 0.12}, {len - 2.7, roof - 0.12}, {len - 2.7, belt + 0.2}});
    v.wheelX = {0.95, len - 1.0};
    v.wheelR = 0.47;
    // This falls in the painted gap between the two windows, which end at len - 1.55 and begin
    // again at len - 1.75.
    v.doors = {len - 1.65};
    v.doorTop = roof - 0.1;
    v.headlight = {len - 0.1, 0.85};
    v.taillight = {0.08, 0.9};
    return v;
}

// The ellipse reaches 0.1 past both x0 and x1. drawVehicle passes 0.1 and len - 0.1, so the shadow
// comes out exactly as long as the vehicle.
void drawShadow(cairo_t* cr, double x0, double x1)
{
    ellipse(cr, (x0 + x1) / 2, 0.02, (x1 - x0) / 2 + 0.1, 0.16);
    setCol(cr, withAlpha(hex(0x000000), 0.28));
    cairo_fill(cr);
}

// Paints from back to front: shadow, body fills, details clipped to the main part, outlines,
// glass, lamps, bumpers, wheels and then the extras. With wheels false, shadow and wheels are
// skipped but the dark arches remain, ready for wheels drawn separately.
void drawVehicle(cairo_t* cr, const Vehicle& v, double ink, bool wheels)
{
    if (wheels)
        drawShadow(cr, 0.1, v.len - 0.1);
    // Fills for the whole list come before any outline, so a later part covers the fill of an
    // earlier one where they overlap while both outlines stay visible.
    for (const Part& p : v.parts) {
        pathOf(cr, p);
        fillShaded(cr, p.colour, topOf(p.shape), 0.2);
        // The path is still there after the fill and would otherwise be joined to the next part's
        // shape.
        cairo_new_path(cr);
    }
    const Part& main = v.parts.front();
    // Everything up to the matching restore is cut to the first part's outline. On a truck whose
    // first part is the cab, arches for wheels under the cargo body therefore do not show.
    cairo_save(cr);
    pathOf(cr, main);
    cairo_clip(cr);
    // darker rocker panel and an optional stripe
    cairo_rectangle(cr, -1, 0, v.len + 2, 0.42);
    setCol(cr, withAlpha(darken(main.colour, 0.35), 0.9));
    cairo_fill(cr);
    if (v.stripeY > 0) {
        cairo_rectangle(cr, -1, v.stripeY, v.len + 2, v.stripeH);
        setCol(cr, v.stripe);
        cairo_fill(cr);
    }
    // Width and colour set here serve each seam, and the handle fill reuses the same colour.
    cairo_set_line_width(cr, ink * 0.6);
    setCol(cr, withAlpha(darken(main.colour, 0.45), 1));
    for (double x : v.doors) {
        cairo_move_to(cr, x, v.doorBottom);
        cairo_line_to(cr, x, v.doorTop);
        cairo_stroke(cr);
        // The handle lies to the rear of the seam, from x - 0.38 to x - 0.16, and hangs from
        // doorTop, so moving the seam moves it as well.
        roundedRect(cr, x - 0.38, v.doorTop - 0.2, 0.22, 0.07, 0.03);
        cairo_fill(cr);
    }
    for (size_t i = 0; i < v.wheelX.size(); ++i) {
        // Without a new sub-path, cairo_arc would draw a line from the current point to the start
        // of the circle.
        cairo_new_sub_path(cr);
        // Without explicit heights the centre sits one radius up, so the tyre touches y = 0. The
        // arch is 15% larger than the wheel: a radius of 0.45 gives about 0.52, leaving a dark rim
        // around the tyre.
        cairo_arc(cr, v.wheelX[i], v.wheelY.empty() ? v.wheelR : v.wheelY[i], v.wheelR * 1.15, 0, 2 * M_PI);
        setCol(cr, kArch);
        cairo_fill(cr);
    }
    // The clip must be gone before the outlines are stroked, or only the inner half of the main
    // part's line would remain.
    cairo_restore(cr);
    for (const Part& p : v.parts) {
        pathOf(cr, p);
        strokeInk(cr, ink);
    }
    for (const auto& w : v.windows)
        glass(cr, w, ink);
    if (v.headlight.first > 0) {
        ellipse(cr, v.headlight.first, v.headlight.second, 0.13, 0.1);
        setCol(cr, kHeadlight);
        cairo_fill_preserve(cr);
        strokeInk(cr, ink * 0.6);
    }
    if (v.taillight.first > 0) {
        roundedRect(cr, v.taillight.first - 0.08, v.taillight.second - 0.1, 0.16, 0.2, 0.05);
        setCol(cr, kTaillight);
        cairo_fill_preserve(cr);
        strokeInk(cr, ink * 0.6);
    }
    if (v.bumpers) {
        // Both bumpers stick out 0.06 beyond the body, from -0.06 at the rear to len + 0.06 at the
        // front, so a picture needs some margin at each end.
        roundedRect(cr, -0.06, 0.22, 0.38, 0.2, 0.08);
        fillFlat(cr, kBumper);
        strokeInk(cr, ink * 0.7);
        roundedRect(cr, v.len - 0.32, 0.22, 0.38, 0.2, 0.08);
        fillFlat(cr, kBumper);
        strokeInk(cr, ink * 0.7);
    }
    // These wheels stand on the road at height wheelR and ignore wheelY. That matches the traffic
    // vehicles, which leave wheelY empty.
    if (wheels)
        for (double x : v.wheelX)
            drawWheel(cr, x, v.wheelR, v.wheelR, ink, hex(0xccd3dd), 5);
    if (v.after)
        v.after(cr, ink);
}

// Light bar on a roof (police, ambulance).
std::function<void(cairo_t*, double)> lightBar(double x, double roof, Col left, Col right)
{
    // The values are captured by copy because the returned function runs after lightBar has
    // finished. The x given is the middle of the bar and roof is the height it rests on, sunk in
    // by 0.02.
    return [=](cairo_t* cr, double ink) {
        roundedRect(cr, x - 0.45, roof - 0.02, 0.9, 0.22, 0.08);
        fillFlat(cr, hex(0xdddddd));
        strokeInk(cr, ink * 0.7);
        roundedRect(cr, x - 0.4, roof + 0.03, 0.38, 0.14, 0.05);
        fillFlat(cr, left);
        // Clears the first lamp's path; otherwise the second fill would repaint the first lamp in
        // its own colour.
        cairo_new_path(cr);
        roundedRect(cr, x + 0.02, roof + 0.03, 0.38, 0.14, 0.05);
        fillFlat(cr, right);
        cairo_new_path(cr);
    };
}

// Text drawn upright and readable inside the y-up frame, mirrored or not.
void uprightText(cairo_t* cr, Face face, const std::string& s, double cx, double cy, double size, Col fill,
                 double outline = 0)
{
    cairo_save(cr);
    // Moving the origin to the text's centre first makes the flips below turn around that point
    // instead of shifting the text.
    cairo_translate(cr, cx, cy);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // A negative xx means the picture is mirrored, so x is flipped back as well; y is always
    // flipped back to undo the y-up frame. This check suits frames built from shifts and scales,
    // not rotations.
    cairo_scale(cr, m.xx < 0 ? -1 : 1, -1);
    drawText(cr, face, s, 0, 0, size, fill, outline);
    cairo_restore(cr);
}

// Builds a new description on each call. Indices 1 to 17 have their own case and any other value,
// 18 included, gives the beetle.
Vehicle traffic(int index)
{
    switch (index) {
    case 1: { // red sedan
        Vehicle v = car(5.0, 1.05, 1.75, 0.28, 0.62, 0.3, 0.16, hex(0xdd3333));
        v.stripeY = 0.8;
        v.stripe = hex(0xffaaaa);
        return v;
    }
    case 2: { // blue hatchback
        Vehicle v = car(4.4, 1.05, 1.8, 0.25, 0.62, 0.12, 0.04, hex(0x3377dd));
        return v;
    }
    case 3: { // taxi
        Vehicle v = car(5.0, 1.05, 1.75, 0.28, 0.62, 0.3, 0.16, hex(0xffcc22));
        v.stripeY = 0.62;
        v.stripeH = 0.16;
        v.stripe = hex(0x222222);
        // This runs without the body clip and repeats the band's numbers: two rows of 0.08
        // starting at 0.62 fill the 0.16 high stripe. Moving the stripe means changing both
        // places.
        v.after = [](cairo_t* cr, double ink) {
            // checker squares on the black band and the roof sign
            for (int i = 0; i < 12; ++i) {
                // Even steps draw a pair: square i in the lower row and square i + 1 in the upper
                // one. For i = 0 these start at x = 0.9 and 1.18, and the last pair ends at 4.26.
                if (i % 2)
                    continue;
                cairo_rectangle(cr, 0.9 + i * 0.28, 0.62, 0.28, 0.08);
                setCol(cr, kWhite);
                cairo_fill(cr);
                cairo_rectangle(cr, 0.9 + (i + 1) * 0.28, 0.70, 0.28, 0.08);
                cairo_fill(cr);
            }
            roundedRect(cr, 2.05, 1.72, 0.9, 0.3, 0.08);
            fillFlat(cr, hex(0xffee88));
            strokeInk(cr, ink * 0.7);
            // The text is centred on the sign, which spans x 2.05 to 2.95 and y 1.72 to 2.02.
            uprightText(cr, Face::Title, "TAXI", 2.5, 1.87, 0.26, hex(0x222222));
        };
        return v;
    }
    case 4: { // green SUV
        Vehicle v = car(5.2, 1.25, 2.1, 0.2, 0.72, 0.05, 0.02, hex(0x339955));
        v.wheelR = 0.52;
        v.stripeY = 0.95;
        v.stripe = hex(0x226644);
        v.after = [](cairo_t* cr, double ink) {
            cairo_set_line_width(cr, ink * 1.2);
            setCol(cr, hex(0x333344));
            // The roof rack rail floats 0.1 above the roof height of 2.1.
            cairo_move_to(cr, 0.6, 2.2);
            cairo_line_to(cr, 3.4, 2.2);
            cairo_stroke(cr);
        };
        return v;
    }
    case 5: { // white van
        Vehicle v = van(5.6, 2.45, hex(0xeeeeee), false);
        v.stripeY = 1.0;
        v.stripeH = 0.18;
        v.stripe = hex(0x3399dd);
        return v;
    }
    case 6: { // small orange hatch
        Vehicle v = car(3.9, 1.05, 1.85, 0.22, 0.66, 0.1, 0.03, hex(0xff8822));
        v.wheelX = {0.8, 3.1};
        v.wheelR = 0.42;
        return v;
    }
    case 7: { // purple coupe
        Vehicle v = car(5.2, 0.95, 1.55, 0.32, 0.58, 0.36, 0.12, hex(0x8844cc));
        v.stripeY = 0.75;
        v.stripe = hex(0xddbbff);
        v.stripeH = 0.08;
        return v;
    }
    case 8: { // city bus
        Vehicle v;
        v.len = 10.5;
        const double roof = 3.35;
        v.parts.push_back({{{0.05, 0.24},
                            {10.45, 0.24},
                            {10.5, 0.5},
                            {10.45, roof - 0.3},
                            {10.1, roof},
                            {0.2, roof},
                            {0, roof - 0.2},
                            {0, 0.5}},
                           hex(0xffaa22),
                           0.3});
        // Windows 1.25 wide repeat every 1.45, leaving 0.2 of bodywork between them. The first
        // starts at 0.5 and the sixth ends at 9.0, where the narrow pane below takes over.
        for (int i = 0; i < 6; ++i) {
            const double x0 = 0.5 + i * 1.45;
            v.windows.push_back({{x0, 1.55}, {x0 + 1.25, 1.55}, {x0 + 1.25, 2.9}, {x0, 2.9}});
        }
        // The door is simply a pane that reaches lower than the others. Glass is painted after the
        // stripe, so the door covers the band at 1.15 to 1.35.
        v.windows.push_back({{9.35, 1.0}, {10.3, 1.0}, {10.3, 2.95}, {9.35, 2.95}}); // door
        v.windows.push_back({{9.0, 1.55}, {9.2, 1.55}, {9.2, 2.9}, {9.0, 2.9}});
        v.wheelX = {1.8, 8.4};
        v.wheelR = 0.52;
        v.stripeY = 1.15;
        v.stripeH = 0.2;
        v.stripe = hex(0xdd3322);
        v.headlight = {10.4, 0.75};
        v.taillight = {0.1, 0.9};
        v.after = [](cairo_t* cr, double ink) {
            roundedRect(cr, 1.0, 3.3, 2.2, 0.2, 0.06);
            fillFlat(cr, hex(0x666677));
            strokeInk(cr, ink * 0.6);
        };
        return v;
    }
    case 9: { // box truck
        Vehicle v;
        v.len = 8.0;
        // The cab goes first so that it counts as the main body and receives the rocker panel and
        // front arch. The box follows and overlaps it by 0.15, hiding the joint.
        v.parts.push_back({{{5.6, 0.24}, {7.95, 0.24}, {8.0, 0.5}, {7.95, 1.3}, {7.6, 1.5}, {7.25, 2.45}, {5.6, 2.45}},
                           hex(0x2266bb),
                           0.18});
        v.parts.push_back({{{0.0, 0.45}, {5.75, 0.45}, {5.75, 3.5}, {0.0, 3.5}}, hex(0xf2f2f2), 0.12});
        v.windows.push_back({{6.05, 1.45}, {7.25, 1.45}, {6.95, 2.3}, {6.05, 2.3}});
        v.wheelX = {1.2, 2.3, 6.7};
        v.wheelR = 0.5;
        v.headlight = {7.92, 0.85};
        v.taillight = {0.08, 0.75};
        v.after = [](cairo_t* cr, double ink) {
            // parcel logo on the box
            roundedRect(cr, 1.9, 1.4, 1.6, 1.2, 0.12);
            fillFlat(cr, hex(0xcc8844));
            strokeInk(cr, ink * 0.8);
            cairo_set_line_width(cr, ink * 0.8);
            setCol(cr, hex(0x884422));
            cairo_move_to(cr, 2.7, 1.4);
            cairo_line_to(cr, 2.7, 2.6);
            cairo_stroke(cr);
        };
        return v;
    }
    case 10: { // tanker
        Vehicle v;
        v.len = 8.5;
        v.parts.push_back({{{6.1, 0.24}, {8.45, 0.24}, {8.5, 0.5}, {8.45, 1.3}, {8.1, 1.5}, {7.75, 2.45}, {6.1, 2.45}},
                           hex(0xcc2222),
                           0.18});
        v.parts.push_back({{{0.0, 0.6}, {6.0, 0.6}, {6.0, 1.0}, {0.0, 1.0}}, hex(0x555566), 0.05});
        // With a height of 1.9, the radius of 0.9 is almost half of it, which rounds the ends into
        // a tank shape.
        v.parts.push_back({{{0.1, 0.95}, {5.95, 0.95}, {5.95, 2.85}, {0.1, 2.85}}, hex(0xccd3dd), 0.9});
        v.windows.push_back({{6.55, 1.45}, {7.75, 1.45}, {7.45, 2.3}, {6.55, 2.3}});
        v.wheelX = {1.0, 2.1, 7.2};
        v.wheelR = 0.5;
        v.headlight = {8.42, 0.85};
        v.after = [](cairo_t* cr, double ink) {
            cairo_rectangle(cr, 0.4, 1.75, 5.2, 0.3);
            fillFlat(cr, hex(0xee4433));
            strokeInk(cr, ink * 0.6);
        };
        return v;
    }
    case 11: { // police car
        Vehicle v = car(5.1, 1.05, 1.75, 0.28, 0.62, 0.3, 0.16, hex(0xf2f2f2));
        v.stripeY = 0.55;
        v.stripeH = 0.32;
        v.stripe = hex(0x2244aa);
        v.after = lightBar(2.4, 1.75, hex(0xff3333), hex(0x3377ff));
        return v;
    }
    case 12: { // ambulance
        Vehicle v = van(6.0, 2.6, hex(0xffffff));
        // Drops the rear window that van adds last, leaving the cab window, the same result as
        // passing false for rearWindow.
        v.windows.pop_back();
        v.stripeY = 0.85;
        v.stripeH = 0.22;
        v.stripe = hex(0xee2222);
        v.after = [](cairo_t* cr, double ink) {
            lightBar(4.6, 2.6, hex(0xff2222), hex(0xff2222))(cr, ink);
            // Both bars share the centre (1.9, 1.6) and go into one path. They are wound the same
            // way, so under cairo's default rule the overlap is filled and the cross has no hole.
            cairo_rectangle(cr, 1.45, 1.45, 0.9, 0.3);
            cairo_rectangle(cr, 1.75, 1.15, 0.3, 0.9);
            fillFlat(cr, hex(0xee2222));
            cairo_new_path(cr);
        };
        return v;
    }
    case 13: { // ice-cream van
        Vehicle v = van(5.8, 2.5, hex(0xffaacc));
        v.windows.pop_back();
        v.stripeY = 0.9;
        v.stripeH = 0.18;
        v.stripe = hex(0xffffff);
        v.after = [](cairo_t* cr, double ink) {
            // serving hatch and a cone on the roof
            roundedRect(cr, 1.0, 1.25, 2.0, 0.9, 0.1);
            fillFlat(cr, hex(0x663344));
            strokeInk(cr, ink * 0.7);
            // The tip at 2.45 dips below the roof at 2.5, so the cone looks planted. The scoop
            // reaches down to 2.68 and covers the cone's rim at 2.75, which is why it is drawn
            // afterwards.
            cairo_move_to(cr, 1.75, 2.75);
            cairo_line_to(cr, 2.25, 2.75);
            cairo_line_to(cr, 2.0, 2.45);
            cairo_close_path(cr);
            fillFlat(cr, hex(0xddaa66));
            strokeInk(cr, ink * 0.7);
            ellipse(cr, 2.0, 2.92, 0.3, 0.24);
            fillFlat(cr, hex(0xfff0dd));
            strokeInk(cr, ink * 0.7);
            ellipse(cr, 2.0, 3.12, 0.16, 0.14);
            fillFlat(cr, hex(0xee5588));
            strokeInk(cr, ink * 0.6);
        };
        return v;
    }
    case 14: { // brown pickup
        Vehicle v;
        v.len = 5.6;
        v.parts.push_back({{{0.05, 0.24},
                            {5.55, 0.24},
                            {5.6, 0.5},
                            {5.58, 1.0},
                            {5.2, 1.15},
                            {3.75, 1.2},
                            {3.45, 1.95},
                            {2.35, 1.95},
                            {2.3, 1.2},
                            {0.02, 1.2},
                            {0, 0.5}},
                           hex(0x996633),
                           0.16});
        v.windows.push_back({{2.5, 1.3}, {3.45, 1.3}, {3.25, 1.83}, {2.5, 1.83}});
        v.wheelX = {1.1, 4.55};
        v.wheelR = 0.47;
        v.doors = {2.35};
        v.doorTop = 1.2;
        v.headlight = {5.5, 0.8};
        v.taillight = {0.08, 0.9};
        v.after = [](cairo_t* cr, double ink) {
            cairo_set_line_width(cr, ink);
            setCol(cr, kInk);
            cairo_move_to(cr, 0.2, 1.2);
            cairo_line_to(cr, 2.2, 1.2);
            cairo_stroke(cr);
            // a crate in the bed
            roundedRect(cr, 0.6, 1.2, 0.8, 0.55, 0.06);
            fillFlat(cr, hex(0xddbb77));
            strokeInk(cr, ink * 0.7);
        };
        return v;
    }
    case 15: { // teal delivery van
        Vehicle v = van(5.8, 2.55, hex(0x22aaaa), false);
        v.stripeY = 1.05;
        v.stripe = hex(0xffdd44);
        v.stripeH = 0.15;
        v.after = [](cairo_t* cr, double ink) {
            ellipse(cr, 2.0, 1.75, 0.55, 0.45);
            fillFlat(cr, hex(0xffdd44));
            strokeInk(cr, ink * 0.7);
            cairo_move_to(cr, 1.7, 1.75);
            cairo_line_to(cr, 1.95, 1.5);
            cairo_line_to(cr, 2.35, 2.0);
            cairo_set_line_width(cr, ink * 1.1);
            setCol(cr, hex(0x226666));
            cairo_stroke(cr);
        };
        return v;
    }
    case 16: { // dump truck
        Vehicle v;
        v.len = 7.6;
        v.parts.push_back({{{5.3, 0.24}, {7.55, 0.24}, {7.6, 0.5}, {7.55, 1.3}, {7.2, 1.5}, {6.85, 2.5}, {5.3, 2.5}},
                           hex(0xffbb11),
                           0.18});
        v.parts.push_back({{{0.0, 0.55}, {5.4, 0.55}, {5.4, 0.9}, {0.0, 0.9}}, hex(0x555566), 0.05});
        v.parts.push_back({{{0.0, 0.9}, {5.2, 0.9}, {5.5, 2.9}, {-0.0, 2.6}}, hex(0xee7722), 0.12});
        v.windows.push_back({{5.75, 1.45}, {6.85, 1.45}, {6.55, 2.35}, {5.75, 2.35}});
        v.wheelX = {1.1, 2.2, 6.3};
        v.wheelR = 0.55;
        v.headlight = {7.52, 0.85};
        v.after = [](cairo_t* cr, double ink) {
            cairo_set_line_width(cr, ink * 0.8);
            // Uses the same literal as the bed part above, so a new bed colour has to be entered
            // in both places.
            setCol(cr, darken(hex(0xee7722), 0.4));
            // Four ribs start at x = 1.05, 2.1, 3.15 and 4.2. They end at 2.55, just under the
            // bed's lowest top corner at 2.6.
            for (int i = 1; i < 5; ++i) {
                cairo_move_to(cr, i * 1.05, 1.0);
                cairo_line_to(cr, i * 1.05 + 0.05, 2.55);
                cairo_stroke(cr);
            }
        };
        return v;
    }
    case 17: { // silver minivan
        Vehicle v;
        v.len = 5.4;
        v.parts.push_back({{{0.05, 0.24},
                            {5.35, 0.24},
                            {5.4, 0.5},
                            {5.35, 0.95},
                            {4.8, 1.15},
                            {3.9, 2.05},
                            {0.25, 2.1},
                            {0, 1.9},
                            {0, 0.5}},
                           hex(0xaabbcc),
                           0.25});
        // These pillar points lie slightly inside the body outline, and cabinWindows insets them
        // further, so a painted frame remains around the glass.
        v.windows = cabinWindows({4.65, 1.21}, {3.85, 1.97}, {0.15, 1.2}, {0.25, 1.97}, 0.55);
        v.wheelX = {1.05, 4.35};
        v.wheelR = 0.46;
        v.doors = {2.2};
        v.doorTop = 1.2;
        v.headlight = {5.28, 0.8};
        v.taillight = {0.08, 1.1};
        return v;
    }
    default: { // mint vintage beetle
        Vehicle v;
        v.len = 4.4;
        v.parts.push_back({{{0.1, 0.24},
                            {4.3, 0.24},
                            {4.4, 0.5},
                            {4.2, 1.0},
                            {3.4, 1.25},
                            {2.9, 1.85},
                            {1.5, 1.9},
                            {0.5, 1.3},
                            {0.0, 0.6}},
                           hex(0x77ddbb),
                           0.45});
        v.windows = cabinWindows({3.3, 1.2}, {2.75, 1.76}, {0.85, 1.2}, {1.55, 1.76}, 0.45);
        v.wheelX = {0.95, 3.45};
        v.wheelR = 0.44;
        v.headlight = {4.22, 0.85};
        v.taillight = {0.15, 0.75};
        v.bumpers = true;
        return v;
    }
    }
}

// The player's four cars, drawn without wheels so the game can spin its own.
struct PlayerBody {
    std::vector<Part> parts;
    std::vector<std::vector<Pt>> windows;
    Vehicle deco; // lights, stripes, doors
};

// Width and wheel diameter in lanes; the wheels where the game puts them.
constexpr PlayerCarShape shape(double width, double wheelDiameter, const street::WheelPlaces& w)
{
    // The values fill the struct by position. The wheel places are fractions of the picture's
    // width and height, as playerVehicle multiplies them by both.
    return {width, wheelDiameter, w.rearX, w.rearY, w.frontX, w.frontY};
}
// Indexed by the numeric value of PlayerCar, so the rows must follow the order of that enum and
// grow with it.
const PlayerCarShape kShapes[4] = {
    shape(5.0, 1.0, street::kWheelPlaces[0]),
    shape(5.5, 1.1, street::kWheelPlaces[1]),
    shape(4.1, 0.9, street::kWheelPlaces[2]),
    shape(5.5, 0.95, street::kWheelPlaces[3]),
};

// The delivery look every player car shares: a lit roof sign with a slice.
void pizzaSign(cairo_t* cr, double x0, double x1, double roof, double top, double ink)
{
    const double y0 = roof + 0.02, y1 = top;
    // The foot is 15% of the sign's width but at most 0.12: a sign 1.4 wide would give 0.21 and is
    // held at 0.12.
    const double foot = std::min(0.12, (x1 - x0) * 0.15);
    // The feet run from 0.02 below the roof to 0.06 above it, exactly where the panel's lower edge
    // begins, so no gap shows.
    roundedRect(cr, x0 + (x1 - x0) * 0.2, roof - 0.02, foot, 0.08, 0.02);
    roundedRect(cr, x1 - (x1 - x0) * 0.2 - foot, roof - 0.02, foot, 0.08, 0.02);
    fillFlat(cr, hex(0x444455));
    cairo_new_path(cr);
    roundedRect(cr, x0, y0 + 0.04, x1 - x0, y1 - y0 - 0.04, 0.1);
    fillShaded(cr, hex(0xffee55), y1, y0);
    strokeInk(cr, ink * 0.8);
    // the slice, point down, crust on top, two slices of salami
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2 + 0.02, r = std::min((y1 - y0) * 0.42, (x1 - x0) * 0.2);
    cairo_move_to(cr, cx - r * 1.5, cy + r * 0.55);
    cairo_line_to(cr, cx + r * 1.5, cy + r * 0.55);
    cairo_line_to(cr, cx, cy - r * 0.8);
    cairo_close_path(cr);
    fillFlat(cr, hex(0xffaa33));
    strokeInk(cr, ink * 0.6);
    // The crust spans 0.4r to 0.7r above the centre and so covers the slice's upper edge at 0.55r.
    cairo_rectangle(cr, cx - r * 1.5, cy + r * 0.4, r * 3.0, r * 0.3);
    fillFlat(cr, hex(0xbb6622));
    cairo_new_path(cr);
    ellipse(cr, cx - r * 0.35, cy + 0.05 * r, r * 0.2, r * 0.2);
    ellipse(cr, cx + r * 0.35, cy + 0.1 * r, r * 0.18, r * 0.18);
    setCol(cr, hex(0xdd2222));
    cairo_fill(cr);
}

// A round pizza badge on the door.
void pizzaDecal(cairo_t* cr, double cx, double cy, double r, double ink)
{
    ellipse(cr, cx, cy, r, r);
    fillFlat(cr, kWhite);
    strokeInk(cr, ink * 0.6);
    ellipse(cr, cx, cy, r * 0.72, r * 0.72);
    fillFlat(cr, hex(0xffaa33));
    strokeInk(cr, ink * 0.4, hex(0xbb6622));
    setCol(cr, hex(0xdd2222));
    for (int k = 0; k < 3; ++k) {
        // Steps of 2.1 radians are close to a third of a turn, which spreads the three salami
        // slices evenly around the badge.
        const double a = 0.6 + k * 2.1;
        ellipse(cr, cx + std::cos(a) * r * 0.36, cy + std::sin(a) * r * 0.36, r * 0.16, r * 0.16);
        cairo_fill(cr);
    }
}

// Builds the body of a player car in its own y-up frame (y = 0 at the picture's bottom).
Vehicle playerVehicle(PlayerCar car, double h)
{
    // The body outlines scale with the width but use fixed heights; h affects just the wheel
    // centres and the top of the roof sign.
    const PlayerCarShape& s = kShapes[static_cast<int>(car)];
    const double w = s.width;
    Vehicle v;
    v.len = w;
    v.wheelX = {s.rearX * w, s.frontX * w};
    // Here y = 0 is the picture's bottom edge, not the road, so the arches need explicit centres
    // that match where the wheels will be placed.
    v.wheelY = {s.rearY * h, s.frontY * h};
    v.wheelR = s.wheelDiameter / 2;
    v.bumpers = false;
    switch (car) {
    case PlayerCar::Pizza: {
        const double belt = 0.62, roof = 1.12;
        v.parts.push_back({{{0.1, 0.0},
                            {w - 0.1, 0.0},
                            {w, 0.25},
                            {w - 0.03, belt - 0.06},
                            {w - 0.45, belt},
                            {w * 0.77, belt + 0.05},
                            {w * 0.64, roof},
                            {0.3, roof},
                            {0.02, roof - 0.12},
                            {0, 0.25}},
                           hex(0xee3322),
                           0.16});
        // Both rear points share x = 0.55, which gives a vertical rear window edge at 0.65 after
        // the inset.
        v.windows = cabinWindows({w * 0.77, belt + 0.05}, {w * 0.64, roof}, {0.55, belt}, {0.55, roof}, 0.62);
        v.stripeY = 0.3;
        v.stripeH = 0.1;
        v.stripe = hex(0xffdd33);
        v.doors = {w * 0.55};
        v.doorBottom = 0.12;
        v.doorTop = belt;
        v.headlight = {w - 0.1, 0.42};
        v.taillight = {0.08, 0.5};
        // Copies are captured because drawVehicle calls this after playerVehicle has returned and
        // its locals are gone.
        v.after = [w, roof, h](cairo_t* cr, double ink) {
            pizzaSign(cr, w * 0.3, w * 0.58, roof, h - 0.06, ink);
            pizzaDecal(cr, w * 0.36, 0.42, 0.17, ink);
        };
        break;
    }
    case PlayerCar::Pickup: {
        const double belt = 0.72, roof = 1.14;
        v.parts.push_back({{{0.05, 0.0},
                            {w - 0.05, 0.0},
                            {w, 0.3},
                            {w - 0.05, belt - 0.05},
                            {w - 0.4, belt + 0.05},
                            {w * 0.62, belt + 0.05},
                            {w * 0.58, roof},
                            {w * 0.38, roof},
                            {w * 0.36, belt},
                            {0.05, belt},
                            {0, 0.3}},
                           hex(0x33aaaa),
                           0.18});
        v.windows.push_back(
            {{w * 0.4, belt + 0.1}, {w * 0.59, belt + 0.1}, {w * 0.565, roof - 0.1}, {w * 0.4, roof - 0.1}});
        v.doors = {w * 0.37};
        v.doorBottom = 0.12;
        v.doorTop = belt;
        v.headlight = {w - 0.1, 0.5};
        v.taillight = {0.1, 0.55};
        v.after = [w, belt, roof, h](cairo_t* cr, double ink) {
            pizzaSign(cr, w * 0.36, w * 0.62, roof, h - 0.06, ink);
            pizzaDecal(cr, w * 0.47, 0.4, 0.16, ink);
            // white fender flares and a spare wheel in the bed
            cairo_set_line_width(cr, ink);
            setCol(cr, kInk);
            cairo_move_to(cr, 0.15, belt);
            cairo_line_to(cr, w * 0.35, belt);
            cairo_stroke(cr);
            // The spare's centre is 0.2 above the belt and its vertical radius is 0.2, so it rests
            // on the bed line, which was drawn before it.
            ellipse(cr, w * 0.18, belt + 0.2, 0.3, 0.2);
            fillFlat(cr, kTyre);
            strokeInk(cr, ink * 0.7);
            roundedRect(cr, w - 0.55, 0.1, 0.45, 0.15, 0.05);
            fillFlat(cr, hex(0xccccdd));
            strokeInk(cr, ink * 0.5);
        };
        break;
    }
    case PlayerCar::Small: {
        const double belt = 0.62, roof = 1.16;
        v.parts.push_back({{{0.05, 0.0},
                            {w - 0.05, 0.0},
                            {w, 0.3},
                            {w - 0.05, belt},
                            {w * 0.8, belt + 0.1},
                            {w * 0.66, roof},
                            {w * 0.15, roof},
                            {0.03, roof - 0.2},
                            {0, 0.3}},
                           hex(0x99dd22),
                           0.3});
        v.windows = cabinWindows({w * 0.8, belt + 0.1}, {w * 0.66, roof}, {0.12, belt + 0.04}, {0.2, roof}, 0.5);
        v.stripeY = 0.2;
        v.stripeH = 0.1;
        v.stripe = hex(0xffffff);
        v.doors = {w * 0.5};
        v.doorBottom = 0.1;
        v.doorTop = belt;
        v.headlight = {w - 0.1, 0.45};
        v.taillight = {0.08, 0.5};
        v.after = [w, roof, h](cairo_t* cr, double ink) {
            pizzaSign(cr, w * 0.2, w * 0.6, roof, h - 0.06, ink);
            pizzaDecal(cr, w * 0.3, 0.38, 0.15, ink);
        };
        break;
    }
    case PlayerCar::Sport: {
        const double belt = 0.55, roof = 0.95;
        v.parts.push_back({{{0.1, 0.08},
                            {w - 0.15, 0.08},
                            {w, 0.25},
                            {w - 0.1, 0.42},
                            {w * 0.7, belt + 0.05},
                            {w * 0.55, roof},
                            {w * 0.33, roof},
                            {w * 0.1, belt + 0.12},
                            {0.02, belt + 0.15},
                            {0, 0.3}},
                           hex(0x2277ff),
                           0.16});
        v.windows =
            cabinWindows({w * 0.68, belt + 0.07}, {w * 0.55, roof}, {w * 0.15, belt + 0.07}, {w * 0.33, roof}, 0.45);
        v.stripeY = 0.28;
        v.stripeH = 0.08;
        v.stripe = hex(0xffffff);
        v.headlight = {w - 0.18, 0.34};
        v.taillight = {0.08, 0.45};
        v.after = [w, belt, roof, h](cairo_t* cr, double ink) {
            // The body is low, so the sign is held to 0.5 above the roof instead of growing all
            // the way to the picture's top.
            pizzaSign(cr, w * 0.36, w * 0.54, roof, std::min(h - 0.06, roof + 0.5), ink);
            pizzaDecal(cr, w * 0.42, 0.32, 0.13, ink);
            // rear spoiler
            cairo_rectangle(cr, 0.25, belt + 0.15, 0.08, 0.18);
            fillFlat(cr, hex(0x333344));
            cairo_new_path(cr);
            roundedRect(cr, 0.0, belt + 0.3, 0.75, 0.12, 0.04);
            fillFlat(cr, hex(0x1155cc));
            strokeInk(cr, ink * 0.7);
        };
        break;
    }
    }
    return v;
}

} // namespace

// Draws around any centre in the caller's frame, from the tyre inwards to the hub, each layer over
// the last.
void drawWheel(cairo_t* cr, double cx, double cy, double r, double ink, Col rim, int spokes)
{
    cairo_new_sub_path(cr);
    // The circle is pulled in by half the ink width so the outer edge of the stroke lands on r.
    // drawPlayerWheel needs this, as its radius is half the canvas width and a wider line would be
    // cut off.
    cairo_arc(cr, cx, cy, r - ink / 2, 0, 2 * M_PI);
    fillFlat(cr, kTyre);
    strokeInk(cr, ink);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r * 0.58, 0, 2 * M_PI);
    fillShaded(cr, rim, cy + r * 0.6, cy - r * 0.6, 0.3);
    strokeInk(cr, ink * 0.6);
    setCol(cr, darken(rim, 0.45));
    for (int i = 0; i < spokes; ++i) {
        // The spokes are round dots at 0.36r, between the hub at 0.16r and the rim at 0.58r. With
        // a count of 0 the loop does not run, so the division is not reached.
        const double a = i * 2 * M_PI / spokes + 0.3;
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx + std::cos(a) * r * 0.36, cy + std::sin(a) * r * 0.36, r * 0.09, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r * 0.16, 0, 2 * M_PI);
    fillFlat(cr, darken(rim, 0.3));
    // Leaves no path behind that could join whatever the caller draws next.
    cairo_new_path(cr);
}

// The reference points into the constant table, so callers may keep it.
const PlayerCarShape& playerCarShape(PlayerCar car) { return kShapes[static_cast<int>(car)]; }

void drawPlayerCar(Canvas& cv, PlayerCar car)
{
    cairo_t* cr = cv.cr();
    GroundFrame f(cr, cv.h());
    // The canvas height doubles as the car's picture height, so the wheel fractions refer to the
    // full picture.
    drawVehicle(cr, playerVehicle(car, cv.h()), cv.ink(), false);
}

void drawPlayerWheel(Canvas& cv, PlayerCar car)
{
    // drawPlayerCarAt holds the same rim colours; keep the two tables equal so a car's wheels
    // match in both pictures.
    const Col rims[4] = {hex(0xdddddd), hex(0xeeeeee), hex(0xffee88), hex(0xbbccdd)};
    const int spokes[4] = {5, 4, 3, 6};
    const int i = static_cast<int>(car);
    // Centred with half the width as radius, so the canvas must be at least as high as it is wide
    // to hold the whole wheel.
    drawWheel(cv.cr(), cv.w() / 2, cv.h() / 2, cv.w() / 2, cv.ink(), rims[i], spokes[i]);
}

void drawCardBackground(Canvas& cv, Col top, Col bottom)
{
    cairo_t* cr = cv.cr();
    // One ink width of margin leaves room for the outer half of the border, which takes 0.6 of an
    // ink width.
    const double m = cv.ink();
    roundedRect(cr, m, m, cv.w() - 2 * m, cv.h() - 2 * m, 0.7);
    fillBanded(cr, 0, cv.h(), {{0, top}, {1, bottom}}, 3);
    strokeInk(cr, cv.ink() * 1.2);
    gloss(cr, 0.5, 0.35, cv.w() - 1.0, cv.h() * 0.3, 0.25);
}

void drawPlayerCarAt(cairo_t* cr, PlayerCar car, double x, double groundY, double scale, double ink)
{
    const PlayerCarShape& s = playerCarShape(car);
    const double h = geo::kPlayerCarH;
    // How far the rear tyre hangs below the body picture's bottom edge. A radius of 0.5 with its
    // centre at height 0.2 gives 0.3.
    const double wheelLift = s.wheelDiameter / 2 - s.rearY * h;
    const Col rims[4] = {hex(0xdddddd), hex(0xeeeeee), hex(0xffee88), hex(0xbbccdd)};
    cairo_save(cr);
    cairo_translate(cr, x, groundY);
    cairo_scale(cr, scale, scale);
    {
        // The canvas is still y-down here, so the negative value raises the body by wheelLift and
        // the rear tyre's lowest point lands on groundY. The block ends the frame before the outer
        // restore, keeping saves and restores nested.
        GroundFrame f(cr, -wheelLift);
        // The context is already scaled, so dividing the ink by scale keeps the lines at the width
        // the caller asked for.
        drawVehicle(cr, playerVehicle(car, h), ink / scale, false);
        // Rear wheel first, then the front. They are drawn over the finished body, at the same
        // centres as its arches.
        for (int i = 0; i < 2; ++i)
            drawWheel(cr, (i ? s.frontX : s.rearX) * s.width, (i ? s.frontY : s.rearY) * h, s.wheelDiameter / 2,
                      ink / scale, rims[static_cast<int>(car)], 5);
    }
    cairo_restore(cr);
}

void drawShopCar(Canvas& cv, PlayerCar car)
{
    const Col tops[4] = {hex(0xffdd88), hex(0xaaeedd), hex(0xddffaa), hex(0xaaccff)};
    drawCardBackground(cv, tops[static_cast<int>(car)], hex(0x667799));
    cairo_t* cr = cv.cr();
    const PlayerCarShape& s = playerCarShape(car);
    // Leaves 0.5 free on both sides and never enlarges beyond 2. A canvas 9 wide with a car 5 wide
    // gives 1.6.
    const double scale = std::min((cv.w() - 1.0) / s.width, 2.0);
    // The shadow strip goes down before the car and starts slightly above the ground line at 0.82
    // of the height, so the tyres stand in it.
    roundedRect(cr, 0.4, cv.h() * 0.78, cv.w() - 0.8, 0.18, 0.09);
    setCol(cr, withAlpha(hex(0x000000), 0.25));
    cairo_fill(cr);
    drawPlayerCarAt(cr, car, (cv.w() - s.width * scale) / 2, cv.h() * 0.82, scale, cv.ink());
}

// Must match the switch in traffic: 17 numbered cases plus the default, for indices 1 to 18.
int trafficCount() { return 18; }

// Adds 0.15 at each end, enough for the bumpers that stick out by 0.06. The red sedan gives 5.3.
// drawTraffic uses the same 0.15 as its offset, so the two must change together.
double trafficWidth(int index) { return traffic(index).len + 0.3; }

void drawTraffic(Canvas& cv, int index)
{
    cairo_t* cr = cv.cr();
    const Vehicle v = traffic(index);
    // The road lies 0.12 above the canvas bottom to leave room for the shadow below it. Mirroring
    // uses the full canvas width, which should equal trafficWidth for this index.
    GroundFrame f(cr, cv.h() - 0.12, cv.w());
    // This shift is applied before the mirroring. On a canvas 5.3 wide, the red sedan's rear at x
    // = 0 lands at 5.15 and its nose at x = 5.0 lands at 0.15.
    cairo_translate(cr, 0.15, 0);
    drawVehicle(cr, v, cv.ink(), true);
}

} // namespace assetgen
