// The contact sheet of a size class: scenes put together from the frames with
// the game's own placement formulas (y grows upwards from the screen's bottom,
// sprites are placed by their centre), then every frame with its name.
#include <cmath>
#include <utility>

#include "game/street/StreetNumbers.h"
#include "tools/assetgen/AssetNames.h"
#include "tools/assetgen/Build.h"
#include "tools/assetgen/Draw.h"

namespace assetgen {
namespace {

// One scene's window on the sheet. It borrows the cairo context and leaves a save and a clip
// active on it until the destructor restores them, so an object must go out of scope before
// anything is drawn outside its rectangle. Its methods take points in scene coordinates and turn
// them into sheet coordinates with m_y + m_h - y: with m_y = 24 and m_h = 320, a point at y = 0
// lands on 344, the window's bottom edge.
class Screen {
public:
    Screen(cairo_t* cr, double x, double y, double w, double h) : m_cr(cr), m_x(x), m_y(y), m_w(w), m_h(h)
    {
        cairo_save(cr);
        cairo_rectangle(cr, x, y, w, h);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    }
    ~Screen() { cairo_restore(m_cr); }

    // Draws a picture centred on (cx, cy) in game coordinates.
    void sprite(const Image& img, double cx, double cy, double scale = 1.0, double alpha = 1.0)
    {
        // Only the position is flipped, so the picture itself stays upright. The translate comes
        // before the scale, which keeps the centre fixed while the picture shrinks around it, and
        // the half-size offset is then counted in picture pixels.
        cairo_surface_t* s = surfaceFromImage(img);
        cairo_save(m_cr);
        cairo_translate(m_cr, m_x + cx, m_y + m_h - cy);
        cairo_scale(m_cr, scale, scale);
        cairo_set_source_surface(m_cr, s, -img.width / 2.0, -img.height / 2.0);
        cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_BILINEAR);
        cairo_paint_with_alpha(m_cr, alpha);
        cairo_restore(m_cr);
        cairo_surface_destroy(s);
    }
    void rect(double x0, double y0, double x1, double y1, double r, double g, double b, double a)
    {
        // Cairo wants the upper left corner, which is (x0, y1) here because y grows upwards; y1
        // must be the larger of the two heights.
        cairo_rectangle(m_cr, m_x + x0, m_y + m_h - y1, x1 - x0, y1 - y0);
        cairo_set_source_rgba(m_cr, r, g, b, a);
        cairo_fill(m_cr);
    }
    void circle(double cx, double cy, double radius, double r, double g, double b, double a, bool fill = true)
    {
        // Starts a separate sub-path, so no line runs to the arc from an earlier current point.
        cairo_new_sub_path(m_cr);
        cairo_arc(m_cr, m_x + cx, m_y + m_h - cy, radius, 0, 2 * M_PI);
        cairo_set_source_rgba(m_cr, r, g, b, a);
        if (fill)
            cairo_fill(m_cr);
        else {
            cairo_set_line_width(m_cr, 1);
            cairo_stroke(m_cr);
        }
    }
    void box(double cx, double cy, double w, double h, double r, double g, double b)
    {
        cairo_rectangle(m_cr, m_x + cx - w / 2, m_y + m_h - cy - h / 2, w, h);
        cairo_set_source_rgba(m_cr, r, g, b, 0.45);
        // Keeps the path for the solid outline below; a plain fill would clear it and leave
        // nothing to stroke.
        cairo_fill_preserve(m_cr);
        cairo_set_source_rgba(m_cr, r, g, b, 1);
        cairo_set_line_width(m_cr, 1);
        cairo_stroke(m_cr);
    }
    // Text with its lower-left corner at (x, y).
    void label(const std::string& t, double x, double y, double size, Face face = Face::Title)
    {
        // drawText centres text on a point, so the corner is moved right by half the advance and
        // up by 0.45 of the size. With size 20 and y = 100 the centre lies at height 109.
        const double w = textWidth(m_cr, face, t, size);
        drawText(m_cr, face, t, m_x + x + w / 2, m_y + m_h - y - size * 0.45, size, kWhite);
    }

private:
    cairo_t* m_cr;
    double m_x, m_y, m_w, m_h;
};

// A name absent from the map throws std::out_of_range, which ends the sheet instead of leaving a
// gap. The reference points into the map and lives as long as the entry.
const Image& frame(const std::map<std::string, Image>& f, const std::string& name) { return f.at(name); }

Image tintedNoise(const Image& noise, double r, double g, double b, double a)
{
    // The noise's own alpha is replaced, not scaled: each fourth byte from index 3 gets the same
    // value, 26 for a = 0.1 (25.5 rounded up). Keep a within 0 to 1, as the result must fit a
    // byte.
    Image t = tinted(noise, r, g, b);
    for (size_t i = 3; i < t.rgba.size(); i += 4)
        t.rgba[i] = static_cast<std::uint8_t>(std::lround(a * 255));
    return t;
}

// Drawn over a finished scene. Positions along the top count leftwards from the right edge, in
// steps of the scaled bag or heart width, so they follow the picture sizes of the size class.
void hud(Screen& s, const SizeClass& c, const std::map<std::string, Image>& f)
{
    const double W = c.width, H = c.height, u = c.hud, hf = geo::kHudFactor;
    const Image& arrow = frame(f, "ctrl_arrow.png");
    s.rect(0, 0, W, u, 0, 0, 0, 0.8);
    // The left arrow ends at a quarter of the width and its flipped copy begins at three quarters.
    s.sprite(arrow, 0.25 * W - arrow.width / 2.0, hf * arrow.height / 2.0);
    s.sprite(flippedVertically(arrow), 0.75 * W + arrow.width / 2.0, hf * arrow.height / 2.0);
    const Image& bag = frame(f, "ig_dollarbag.png");
    const double bw = bag.width, bh = bag.height, N = 3;
    // The strip matches the bag placed below. For a bag 64 high the strip is 44 deep; the bag,
    // scaled to 40 and centred 24 under the top, covers 4 to 44 and ends exactly on the strip's
    // edge.
    s.rect(0, H - 1.1 * 0.625 * bh, W, H, 0, 0, 0, 1);
    s.circle(W - 0.5 * u, H - static_cast<int>(u / 2), 0.7 * u, 0, 0, 0, 1);
    const double bagY = H - 0.625 * bh + bh / 4;
    s.sprite(bag, W - u - 0.625 * bw * (N + 4.5), bagY, 0.625);
    // two lives left of three: alive hearts tinted red, the lost one dimmed
    const Image alive = tinted(frame(f, "hud_heart.png"), 1, 0, 0);
    const Image lost = tinted(frame(f, "hud_heart.png"), 112 / 255.0, 79 / 255.0, 79 / 255.0);
    // The hearts lie 4, 3 and 2 heart steps left of W - u, so the dimmed one, i = 3, is the
    // rightmost.
    for (int i = 1; i <= N; ++i)
        s.sprite(i < N ? alive : lost, W - u - (N - i + 2) * hf * alive.width, bagY);
    // N + 4 is half a bag step less than the bag's N + 4.5, so the text begins at the bag's right
    // edge.
    s.label("$150", W - u - 0.625 * bw * (N + 4), 0.98 * bagY, c.hud / 4);
    s.label("3km/25km", W - u - 0.625 * bw * (N + 9), 0.98 * bagY, c.hud / 4);
    const Image& pause = frame(f, "ctrl_pause1.png");
    s.sprite(pause, W - pause.width / 2.0, H - pause.height / 2.0);
}

// Paints strictly from back to front, as later sprites cover earlier ones. The world number picks
// both the picture folder and a row of the tint table, so it must be 0, 1 or 2. With bodies set,
// each street object also gets its physics outline right after its sprite.
void runScreen(Screen& s, const SizeClass& c, int world, const std::map<std::string, Image>& f, bool bodies)
{
    const double W = c.width, u = c.hud, L = c.lane, hf = geo::kHudFactor;
    const std::string dir = "world" + std::to_string(world) + "/";
    const Image& street = frame(f, dir + "bg_street1.png");
    const Image& city = frame(f, dir + "bg_city.png");
    const Image& sky2 = frame(f, dir + "bg_sky2.png");
    const Image& sky1 = frame(f, dir + "bg_sky1.png");
    // In world 1 the second sky and the city layers sit half a street height lower; the first sky
    // and the tint still use the full hs.
    const double hs = street.height, S = world == 1 ? hs / 2 : hs;
    // fixed sky picture and the noon tint above it
    s.sprite(sky1, sky1.width / 2.0, 0.9 * u + hs + sky1.height / 2.0);
    const double tint[3][3] = {{0.5, 0.15, 0.4}, {0.05, 0.1, 0.3}, {1.0, 0.1, 0.1}};
    s.sprite(tintedNoise(frame(f, "world0/bg_noise.png"), tint[world][0], tint[world][1], tint[world][2], 0.1), W / 2,
             0.9 * u + hs + c.height / 2.0);
    // parallax tiles, farthest first; the second tile of each layer lies one point under the first
    const bool tinted0 = world != 1;
    // The tiles are placed by centre. If a tile is as wide as a 480 point screen, they cover 240
    // to 720 and -239 to 241, and the one point overlap prevents a seam.
    for (double x : {W + 0.0, 1.0})
        s.sprite(sky2, x, 1.2 * u + S + sky2.height / 2.0);
    const Image back = tinted0 ? tinted(city, 52 / 255.0, 52 / 255.0, 52 / 255.0) : city;
    // Back and front use the same city picture. This layer starts at x = 1 while the front tile is
    // centred there, so the two are half a picture apart and their outlines don't coincide.
    for (double x : {city.width / 2.0 + city.width, city.width / 2.0 + 1})
        s.sprite(back, x, 1.2 * u + S + city.height / 2.0);
    const Image front = tinted0 ? tinted(city, 0, 0, 0) : city;
    for (double x : {W + 0.0, 1.0})
        s.sprite(front, x, 0.8 * u + S + city.height / 2.0);
    for (double x : {W + 0.0, 1.0})
        s.sprite(street, x, u + hs / 2);

    // street objects in drawing order (farther lanes first)
    auto traffic = [&](int n, int lane, double x) {
        const Image& car = frame(f, "carset0/car" + std::to_string(n) + ".png");
        // The lane line carries the car's bottom edge, hence the added half height. The body is
        // lower and smaller than the picture: for L = 18 it is 18 - 4 = 14 high and centred 27
        // below the sprite's centre.
        const double y = hf * u + lane * L + car.height / 2.0;
        s.sprite(car, x, y);
        if (bodies)
            s.box(x, y - 1.5 * L, car.width - 1.5 * L, L - std::floor(L / 4), 1, 0.2, 0.2);
    };
    auto person = [&](const std::string& name, int row, double x) {
        const Image& p = frame(f, name);
        // Adding only a quarter of the height lets the figure reach below its row line: one 80
        // high is centred 20 above the line and ends 20 under it.
        const double y = row * L + u + p.height / 4.0;
        s.sprite(p, x, y);
        if (bodies)
            s.circle(x, y - L, p.height / 2.0, 0.2, 1, 0.2, 1, false);
    };
    auto questBox = [&](int lane, double x) {
        const Image& b = frame(f, "ig_questbox.png");
        // Boxes stand on the line measured from the full u, whereas cars start from hf * u.
        const double y = lane * L + u + b.height / 2.0;
        s.sprite(b, x, y);
        if (bodies)
            s.box(x, y - 0.5 * L, b.width - L / 1.5, L - std::floor(L / 4), 1, 0.8, 0.1);
    };
    person("ig_char2b.png", 6, 0.62 * W);
    traffic(5, 4, 0.78 * W);
    traffic(8, 3, 0.5 * W);
    questBox(3, 0.25 * W);
    traffic(3, 2, 0.86 * W);
    const Image& player = frame(f, "carPlayer.png");
    const Image& wheel = frame(f, "carwheel0.png");
    // The player rides a little above the lane 2 line: 1.1 * 2 * L is 44 for L = 20, where traffic
    // in that lane uses 40. It must be drawn after lane 2 and before lane 1.
    const double py = hf * u + 1.1 * 2 * L + player.height / 2.0, px0 = player.width;
    s.sprite(player, px0, py);
    const street::WheelPlaces& wheels = street::kWheelPlaces[0];
    // Wheel places are fractions of the player picture counted from its lower left corner. A
    // fraction of 0.25 on a picture 120 wide gives 30 left of the centre.
    for (const auto& [fx, fy] : {std::pair{wheels.rearX, wheels.rearY}, std::pair{wheels.frontX, wheels.frontY}})
        s.sprite(wheel, px0 - player.width / 2.0 + fx * player.width, py - player.height / 2.0 + fy * player.height);
    if (bodies)
        s.box(px0, py - street::kPlayerBodyBelow * L, player.width - street::kPlayerBodyInset * L,
              street::kPlayerBodyHeight * L, 0.2, 0.5, 1);
    traffic(9, 1, 0.6 * W);
    person("ig_char1a.png", 1, 0.4 * W);
    person("ig_char3a.png", 1, 0.93 * W);
    hud(s, c, f);
}

void mainScreen(Screen& s, const SizeClass& c, const std::map<std::string, Image>& f)
{
    const double W = c.width, H = c.height, u = c.hud;
    const Image& sky = frame(f, "world0/bg_sky1.png");
    s.sprite(sky, sky.width / 2.0, sky.height / 2.0);
    s.sprite(tintedNoise(frame(f, "world0/bg_noise.png"), 0.5, 0.15, 0.4, 0.1), W / 2, H / 2);
    const Image city = tinted(frame(f, "world0/bg_city.png"), 0, 0, 0);
    // Dividing by 2.1 instead of 2 sinks the skyline slightly: a picture 210 high is centred at
    // 100, so its lowest 5 points are clipped.
    s.sprite(city, city.width / 2.0, city.height / 2.1);
    const double titleSize = 0.75 * u;
    // label takes a left edge, so half the measured width is subtracted to centre the title.
    // Passing no context makes textWidth use its own.
    s.label("Dravello", W / 2 - textWidth(nullptr, Face::Title, "Dravello", titleSize) / 2, 0.7 * H, titleSize);
    s.sprite(frame(f, "ctrl_play1.png"), W / 2, H / 2);
    const int half = static_cast<int>(u / 2);
    s.sprite(frame(f, "ctrl_cart.png"), W - u, half);
    s.sprite(frame(f, "ctrl_settings.png"), W - 2 * u, half);
    s.sprite(frame(f, "ctrl_cal.png"), W - 3 * u, half);
    const Image& gp = frame(f, "ctrl_googleplay.png");
    s.sprite(gp, u, half + gp.height);
    s.sprite(frame(f, "ctrl_googleplaya.png"), u, half);
    s.sprite(frame(f, "ctrl_googleplayl.png"), 2 * u, half);
    const Image& carItem = frame(f, "shop_carPlayer.png");
    // Both shop items are offset by half the car item's width, so the car picture ends on the
    // screen's centre line.
    s.sprite(carItem, W / 2 - carItem.width / 2.0, H / 2 - carItem.height);
    const Image& worldItem = frame(f, "world0/shop_world.png");
    s.sprite(worldItem, W / 2 + carItem.width / 2.0, H / 2 - worldItem.height);
    const Image& fb = frame(f, "ctrl_facebook.png");
    const Image& tw = frame(f, "ctrl_twit.png");
    s.sprite(fb, W - u, H / 2 + half);
    s.sprite(tw, W - u, H / 2 - half);
    const double ls = 0.25 * u;
    // One measured width serves all four lines, so the two lines beside an icon start at the same
    // x.
    const double lw = textWidth(nullptr, Face::Title, "Follow us on Twitter", ls);
    s.label("Like us on Facebook", W - u - 0.6 * fb.width - lw, H / 2 + half - fb.height / 4.0 + ls, ls);
    s.label("to get 500 Coins", W - u - 0.6 * fb.width - lw, H / 2 + half - fb.height / 4.0, ls);
    s.label("Follow us on Twitter", W - u - 0.6 * tw.width - lw, H / 2 - half - tw.height / 4.0 + ls, ls);
    s.label("to get 500 Coins", W - u - 0.6 * tw.width - lw, H / 2 - half - tw.height / 4.0, ls);
}

void checker(cairo_t* cr, double x, double y, double w, double h, double cell)
{
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.55, 0.57, 0.62);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.68, 0.7, 0.75);
    // Odd rows start one cell further right, which makes the pattern: with cell = 8 the second row
    // begins at x + 8. The squares gather in one path filled once, and the clip trims those that
    // stick out. cell must be above zero or the loops would not end.
    for (double yy = y; yy < y + h; yy += cell)
        for (double xx = x + (static_cast<int>((yy - y) / cell) % 2) * cell; xx < x + w; xx += 2 * cell)
            cairo_rectangle(cr, xx, yy, cell, cell);
    cairo_fill(cr);
    cairo_restore(cr);
}

} // namespace

// Works in two passes, because the surface needs its height when it is created: the first places
// the frames in rows, the second draws the screens and then the frames at the stored places. Sheet
// coordinates grow downwards here.
Image contactSheet(const SizeClass& c, const std::map<std::string, Image>& f)
{
    const double m = std::max(12, c.lane * 2), W = c.width, H = c.height;
    const double labelSize = std::max(11.0, c.lane * 0.9);
    const int width = static_cast<int>(2 * W + 3 * m);
    // lay the frames out first to know the height
    struct Cell {
        const std::string* name;
        double x, y;
    };
    std::vector<Cell> cells;
    // Holds pointers, not copies, so the strings from sheetNames() must stay in place until the
    // last label is drawn.
    std::vector<const std::string*> names;
    for (const SheetNames& s : sheetNames())
        for (const std::string& n : s.frames)
            names.push_back(&n);
    // The frames start under three rows of screens. With H = 320, m = 24 and labelSize = 11 that
    // is 1032 + 24 + 22 = 1078.
    double x = m, y = 3 * (H + m) + m + labelSize * 2, rowH = 0;
    for (const std::string* n : names) {
        const Image& img = f.at(*n);
        // A cell is as wide as the picture or its name, whichever is wider, so neighbouring names
        // can't run together.
        const double cw = std::max<double>(img.width, textWidth(nullptr, Face::Text, *n, labelSize)) + m / 2;
        // The x > m test keeps a frame that is wider than the sheet from opening a new row when it
        // is already first in one.
        if (x + cw > width - m && x > m) {
            x = m;
            y += rowH + labelSize * 2 + m / 2;
            rowH = 0;
        }
        cells.push_back({n, x, y});
        x += cw;
        rowH = std::max<double>(rowH, img.height);
    }
    // Wrapping adds only finished rows, so the last row's height and label space are added here.
    const int height = static_cast<int>(y + rowH + labelSize * 2 + m);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.16, 0.15, 0.2);
    cairo_paint(cr);
    const double col2 = W + 2 * m;
    const std::string caption[6] = {
        "Metropolitan", "Forest Cruise", "Dark World", "Main screen", "Metropolitan with physics bodies", ""};
    for (int i = 0; i < 5; ++i) {
        // Integer division gives the row: i = 3 goes to the right column of row 1, i = 4 to the
        // left column of row 2.
        const double sx = i % 2 ? col2 : m, sy = m + (i / 2) * (H + m);
        {
            // The inner block ends the screen, and with it the clip, before the caption is drawn;
            // the caption lies below the window and would otherwise be cut away.
            Screen s(cr, sx, sy, W, H);
            if (i < 3)
                runScreen(s, c, i, f, false);
            else if (i == 3)
                mainScreen(s, c, f);
            else
                runScreen(s, c, 0, f, true);
        }
        drawText(cr, Face::Text, caption[i], sx + W / 2, sy + H + m * 0.4, labelSize, kWhite);
    }
    for (const Cell& cell : cells) {
        const Image& img = f.at(*cell.name);
        checker(cr, cell.x, cell.y, img.width, img.height, std::max(4, c.lane / 2));
        cairo_surface_t* s = surfaceFromImage(img);
        cairo_set_source_surface(cr, s, cell.x, cell.y);
        cairo_paint(cr);
        // Drops only this reference; the context keeps the surface alive while it is the source.
        cairo_surface_destroy(s);
        const double tw = textWidth(cr, Face::Text, *cell.name, labelSize);
        drawText(cr, Face::Text, *cell.name, cell.x + tw / 2, cell.y + img.height + labelSize, labelSize,
                 hex(0xddddee));
    }
    cairo_destroy(cr);
    Image out = imageFromSurface(surface);
    cairo_surface_destroy(surface);
    return out;
}

} // namespace assetgen
