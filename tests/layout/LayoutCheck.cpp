/*
 * Finds layout faults from the scene graph rather than from pixels, and puts pictures of the
 * checked frames on a contact sheet. check() sends a Walker through the graph once, in drawing
 * order, to fill a Seen with world-space rectangles. Texts and buttons that a later opaque
 * rectangle hides are dropped, and the rest is held against the rules. ContactSheet works on its
 * own: add() scales a frame down and marks the faults it is given, and save() lays the tiles out
 * in a grid and writes a PNG. Scene rectangles have y pointing up, and add() flips them for the
 * picture.
 */
#include "tests/layout/LayoutCheck.h"

#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/TableView.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace engine;

namespace layout {

namespace {

// Less than a point is rounding, not a fault.
constexpr float kSlack = 1.0f;

// Transforms all four corners and takes the upright box around them, so rotation and mirroring are
// covered. A 10 by 10 square turned by 45 degrees yields a box of about 14 by 14, more than the
// node itself fills.
Rect worldRect(const Node& node, const Rect& local)
{
    const AffineTransform t = node.getNodeToWorldTransform();
    const Vec2 corners[4] = {t.apply(local.origin), t.apply({local.getMaxX(), local.getMinY()}),
                             t.apply({local.getMinX(), local.getMaxY()}), t.apply({local.getMaxX(), local.getMaxY()})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Vec2& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect contentRect(const Node& node) { return worldRect(node, Rect(Vec2::ZERO, node.getContentSize())); }

std::optional<Rect> intersection(const Rect& a, const Rect& b)
{
    const float x0 = std::max(a.getMinX(), b.getMinX()), x1 = std::min(a.getMaxX(), b.getMaxX());
    const float y0 = std::max(a.getMinY(), b.getMinY()), y1 = std::min(a.getMaxY(), b.getMaxY());
    // Rectangles that lie apart give a negative width or height and fail the same test as those
    // that barely touch. Spans of 0 to 100 and 99.5 to 200 share half a unit and don't count as
    // overlapping.
    if (x1 - x0 <= kSlack || y1 - y0 <= kSlack)
        return std::nullopt;
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool inside(const Rect& r, Size screen)
{
    return r.getMinX() >= -kSlack && r.getMinY() >= -kSlack && r.getMaxX() <= screen.width + kSlack &&
           r.getMaxY() <= screen.height + kSlack;
}

std::string rectText(const Rect& r)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.0f,%.0f)-(%.0f,%.0f)", r.getMinX(), r.getMinY(), r.getMaxX(), r.getMaxY());
    return buf;
}

std::string labelName(const Label& l)
{
    std::string t = l.getString();
    // Keeps a label of several lines on one line of the fault message; the cut after 40 bytes
    // keeps long texts short.
    std::replace(t.begin(), t.end(), '\n', '|');
    return "label \"" + t.substr(0, 40) + "\"";
}

// Searching backwards from position 0 can only match at the very start, so the rest of the text is
// not scanned. An empty prefix matches every text.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Everything of a scene the rules look at, in world space, with the place of
// each in the drawing order.
struct Seen {
    struct Text {
        // Borrowed from the scene graph, so a Seen is good only while that graph stays as it is.
        const Label* label;
        Rect bounds; // the part that shows (inside its table view, if any)
        int order;
    };
    struct Button {
        std::string name;
        Rect area;
        int order;
    };
    // What counts as background in any case; `veils` holds the full-screen translucent rectangles,
    // which count only when the rules say so.
    std::vector<Rect> ground;
    std::vector<Rect> veils;
    std::vector<std::pair<Rect, int>> opaque; // rectangles that hide what was drawn before
    std::vector<Text> texts;
    std::vector<Button> buttons;

    // Under an opaque rectangle drawn later, so the player never sees it.
    bool hidden(const Rect& r, int order) const
    {
        // One rectangle has to cover all of `r`; two that cover half each don't hide it. The
        // comparison of orders is strict, so nothing is hidden by what was drawn before it.
        for (const auto& [o, at] : opaque)
            if (at > order && o.getMinX() <= r.getMinX() + kSlack && o.getMinY() <= r.getMinY() + kSlack &&
                o.getMaxX() >= r.getMaxX() - kSlack && o.getMaxY() >= r.getMaxY() - kSlack)
                return true;
        return false;
    }
};

// Numbers the visible nodes in the order they are drawn and files each under what it means to the
// rules. It keeps references to the rules and to the Seen, so both must outlive it.
class Walker {
public:
    Walker(Size screen, const Rules& rules, Seen& seen) : m_screen(screen), m_rules(rules), m_seen(seen) {}

    // In the engine's drawing order: children below zero, the node, the rest.
    void visit(const Node& node, float opacity, std::optional<Rect> clip, bool inButton, bool menuOn)
    {
        // An invisible node takes its whole subtree out of the check, as it does on the screen.
        if (!node.isVisible())
            return;
        // Opacity multiplies down the tree: a node at half opacity inside a parent at half opacity
        // counts as a quarter. It is passed by value, so siblings don't affect each other.
        opacity *= node.getOpacity() / 255.f;
        // The nearest menu above an item decides whether the item can be tapped.
        if (const auto* menu = dynamic_cast<const Menu*>(&node))
            menuOn = menu->isEnabled();
        const auto* item = dynamic_cast<const MenuItem*>(&node);
        std::optional<Rect> childClip = clip;
        // A table view cuts off its children but not itself, so the node keeps the clip it came
        // with and only the children get the new one.
        if (const auto* table = dynamic_cast<const TableView*>(&node))
            childClip = worldRect(node, Rect(Vec2::ZERO, table->getViewSize()));
        const auto& children = node.getChildren();
        size_t i = 0;
        // Relies on the children being sorted by z-order, as the loop stops at the first one not
        // below zero. With orders -2, -1, 0 and 3 it visits two, then comes the node, and the
        // second loop carries on from the same index.
        for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
            visit(*children[i], opacity, childClip, inButton || item, menuOn);
        addSelf(node, opacity, clip, inButton, menuOn);
        for (; i < children.size(); ++i)
            visit(*children[i], opacity, childClip, inButton || item, menuOn);
    }

private:
    void addSelf(const Node& node, float opacity, const std::optional<Rect>& clip, bool inButton, bool menuOn)
    {
        // Taken even for nodes that record nothing, so that a higher number always means drawn
        // later.
        const int order = m_order++;
        if (const auto* label = dynamic_cast<const Label*>(&node))
            addText(*label, clip, order);
        else if (const auto* shapes = dynamic_cast<const DrawNode*>(&node))
            addShapes(*shapes, opacity, order);
        else if (const auto* sprite = dynamic_cast<const Sprite*>(&node); sprite && !inButton)
            addPicture(*sprite, opacity);
        // An item needs both its menu and itself enabled to count as a button. Pictures inside an
        // item were left out above, because they belong to the button and are no background.
        if (const auto* item = dynamic_cast<const MenuItem*>(&node); item && menuOn && item->isEnabled())
            m_seen.buttons.push_back({"button at " + rectText(contentRect(node)), contentRect(node), order});
        // Compared by address, and reached only for visible nodes. The caller may therefore list
        // nodes that are hidden just now, such as both halves of an on/off pair.
        if (std::find(m_rules.buttons.begin(), m_rules.buttons.end(), &node) != m_rules.buttons.end()) {
            const auto* label = dynamic_cast<const Label*>(&node);
            m_seen.buttons.push_back({label ? labelName(*label) : "picture button at " + rectText(contentRect(node)),
                                      contentRect(node), order});
        }
    }

    void addText(const Label& label, const std::optional<Rect>& clip, int order)
    {
        // Without glyphs there is nothing that could overlap or leave the screen.
        if (label.getString().empty() || label.getTextBounds().size.width <= 0)
            return;
        Rect bounds = worldRect(label, label.getTextBounds());
        // A row scrolled halfway out of its list is judged by the part that still shows.
        if (clip) {
            std::optional<Rect> shown = intersection(bounds, *clip);
            if (!shown)
                return; // scrolled out of its list
            bounds = *shown;
        }
        m_seen.texts.push_back({&label, bounds, order});
    }

    // A rectangle that hides what is beneath: a bar, a veil, a popup's ground.
    void addShapes(const DrawNode& shapes, float opacity, int order)
    {
        // Just the shapes with four vertices are taken, each as one upright rectangle around its
        // points; other shapes count neither as ground nor as cover.
        const auto& v = shapes.getVertices();
        if (v.size() != 4)
            return;
        float x0 = v[0].position.x, x1 = x0, y0 = v[0].position.y, y1 = y0;
        for (const Vertex& p : v) {
            x0 = std::min(x0, p.position.x);
            x1 = std::max(x1, p.position.x);
            y0 = std::min(y0, p.position.y);
            y1 = std::max(y1, p.position.y);
        }
        // The first vertex speaks for the whole rectangle. A colour alpha of 200 gives 0.78 and
        // passes at full opacity, but at an inherited opacity of 0.9 it falls to 0.71 and is left
        // out.
        const float alpha = v[0].color.a / 255.f * opacity;
        if (alpha < 0.75f)
            return;
        const Rect r = worldRect(shapes, Rect(x0, y0, x1 - x0, y1 - y0));
        // At an alpha of 0.9 a full-screen rectangle becomes a veil, while a bar at the same alpha
        // is ground. At 1.0 either of them is ground and also hides what was drawn before it.
        const bool fullScreen = r.size.width >= m_screen.width - kSlack && r.size.height >= m_screen.height - kSlack;
        (fullScreen && alpha < 0.99f ? m_seen.veils : m_seen.ground).push_back(r);
        if (alpha >= 0.99f)
            m_seen.opaque.push_back({r, order});
    }

    // Pictures at least half the screen wide: skies, skylines, streets. The
    // hour's tint is drawn at run time and mostly see-through: no ground.
    void addPicture(const Sprite& sprite, float opacity)
    {
        if (!sprite.getTexture() || sprite.getTexture()->getName() == "render target" || opacity < 0.5f)
            return;
        // On a screen 1280 wide, a picture counts from 640 on. Pictures are not entered as opaque,
        // so a text drawn beneath one is still checked.
        const Rect r = contentRect(sprite);
        if (r.size.width >= m_screen.width / 2)
            m_seen.ground.push_back(r);
    }

    Size m_screen;
    const Rules& m_rules;
    Seen& m_seen;
    int m_order = 0;
};

// The parts of the screen that no ground rectangle covers, merged across
// neighbouring columns.
std::vector<Rect> uncovered(const std::vector<Rect>& ground, Size screen)
{
    // The left and right edges of all ground rectangles cut the screen into columns. No rectangle
    // begins or ends inside a column, so each column needs only a check from bottom to top.
    std::vector<float> xs = {0, screen.width};
    for (const Rect& r : ground)
        for (float x : {r.getMinX(), r.getMaxX()})
            if (x > 0 && x < screen.width)
                xs.push_back(x);
    std::sort(xs.begin(), xs.end());
    std::vector<Rect> gaps;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        const float x0 = xs[i], x1 = xs[i + 1];
        // Equal or nearly equal edges leave slivers, which are skipped.
        if (x1 - x0 < kSlack)
            continue;
        std::vector<std::pair<float, float>> spans;
        for (const Rect& r : ground)
            if (r.getMinX() <= x0 + kSlack && r.getMaxX() >= x1 - kSlack)
                spans.push_back({r.getMinY(), r.getMaxY()});
        // Sorted by lower edge, so that one pass upwards finds every hole in the column.
        std::sort(spans.begin(), spans.end());
        // The height up to which the column is covered so far. On a screen 50 high, spans of 0 to
        // 20 and 30 to 50 leave the gap from 20 to 30.
        float y = 0;
        auto gap = [&](float y0, float y1) {
            if (y1 - y0 < kSlack)
                return;
            Rect g(x0, y0, x1 - x0, y1 - y0);
            // Widens the last gap when this one continues it at the same height, so that a bare
            // strip across many columns is reported once.
            if (!gaps.empty() && gaps.back().getMaxX() >= x0 - kSlack && gaps.back().getMinY() == y0 &&
                gaps.back().getMaxY() == y1)
                gaps.back().size.width = x1 - gaps.back().getMinX();
            else
                gaps.push_back(g);
        };
        for (const auto& [s0, s1] : spans) {
            if (s0 > y)
                gap(y, std::min(s0, screen.height));
            // The maximum keeps a short span inside a taller one from pulling the covered height
            // back down.
            y = std::max(y, s1);
            if (y >= screen.height)
                break;
        }
        // What is left above the last span; in a column without any span this is the full height.
        if (y < screen.height)
            gap(y, screen.height);
    }
    return gaps;
}

} // namespace

// An empty result means that no rule was broken. The root is walked at full opacity, without a
// clip, and with menu items counted until a disabled menu is met.
std::vector<Fault> check(const Node& root, Size screen, const Rules& rules)
{
    Seen seen;
    Walker(screen, rules, seen).visit(root, 1.f, std::nullopt, false, true);
    auto hiddenText = [&](const Seen::Text& t) { return seen.hidden(t.bounds, t.order); };
    auto hiddenButton = [&](const Seen::Button& b) { return seen.hidden(b.area, b.order); };
    // Done before the rules run, so that an opaque popup doesn't clash with the page beneath it.
    std::erase_if(seen.texts, hiddenText);
    std::erase_if(seen.buttons, hiddenButton);
    std::vector<Fault> faults;

    // Every point of the screen on a ground.
    std::vector<Rect> ground = seen.ground;
    // A veil closes gaps only when the caller asks for it; otherwise the backdrop itself has to
    // cover the screen.
    if (rules.veilIsGround)
        ground.insert(ground.end(), seen.veils.begin(), seen.veils.end());
    for (const Rect& gap : uncovered(ground, screen))
        faults.push_back({"no background covers " + rectText(gap), gap});

    // Buttons inside the screen, each with its middle to itself.
    for (const Seen::Button& b : seen.buttons) {
        if (!inside(b.area, screen))
            faults.push_back({b.name + " runs outside the screen", b.area});
        // Buttons may overlap at their edges as long as a tap on the middle is unambiguous. Take
        // one from 0 to 100: a neighbour starting at 60 leaves its middle at 50 free, one starting
        // at 40 does not. Buttons with exactly the same area are let pass.
        const Vec2 middle(b.area.getMidX(), b.area.getMidY());
        for (const Seen::Button& other : seen.buttons)
            if (&other != &b && other.area.containsPoint(middle) && !(other.area == b.area))
                faults.push_back({b.name + ": its middle lies under " + other.name, b.area});
    }

    // Labels inside the screen and clear of each other.
    for (const Seen::Text& t : seen.texts)
        if (!inside(t.bounds, screen))
            faults.push_back({labelName(*t.label) + " runs outside the screen: " + rectText(t.bounds), t.bounds});
    // A pair holds whichever way round the two labels were drawn.
    auto allowed = [&](const Label& a, const Label& b) {
        for (const auto& [p, q] : rules.overlapsAllowed)
            if ((startsWith(a.getString(), p) && startsWith(b.getString(), q)) ||
                (startsWith(a.getString(), q) && startsWith(b.getString(), p)))
                return true;
        return false;
    };
    for (size_t i = 0; i < seen.texts.size(); ++i)
        for (size_t j = i + 1; j < seen.texts.size(); ++j) {
            const Seen::Text &a = seen.texts[i], &b = seen.texts[j];
            if (std::optional<Rect> both = intersection(a.bounds, b.bounds); both && !allowed(*a.label, *b.label))
                faults.push_back(
                    {labelName(*a.label) + " overlaps " + labelName(*b.label) + " at " + rectText(*both), *both});
        }
    return faults;
}

// --- contact sheet ---------------------------------------------------------

namespace {
constexpr int kGap = 10, kCaption = 26, kBorder = 3;

void frameRect(SDL_Surface* s, SDL_Rect r, int width, Uint32 colour)
{
    // The four strips lie inside `r`, so the mark doesn't grow beyond the place it stands for.
    const SDL_Rect edges[4] = {{r.x, r.y, r.w, width},
                               {r.x, r.y + r.h - width, r.w, width},
                               {r.x, r.y, width, r.h},
                               {r.x + r.w - width, r.y, width, r.h}};
    for (const SDL_Rect& e : edges)
        SDL_FillRect(s, &e, colour);
}
} // namespace

// The thumbnail height follows the screen's shape: 400 wide for 1280 by 720 gives 225. At least
// one column is kept, because save() divides by the number of columns.
ContactSheet::ContactSheet(Size screen, int columns, int thumbWidth, std::string fontFile)
    : m_screen(screen),
      m_columns(std::max(1, columns)),
      m_thumbW(thumbWidth),
      m_thumbH(std::max(1, static_cast<int>(thumbWidth * screen.height / screen.width))),
      m_fontFile(std::move(fontFile))
{
}

// The sheet owns its thumbnails, which is why it can't be copied.
ContactSheet::~ContactSheet()
{
    for (Tile& t : m_tiles)
        SDL_FreeSurface(t.thumb);
}

// The frame stays the caller's. It may be null; the tile is then plain grey but still shows its
// fault marks and its caption.
void ContactSheet::add(const std::string& caption, SDL_Surface* frame, const std::vector<Fault>& faults)
{
    SDL_Surface* thumb = SDL_CreateRGBSurfaceWithFormat(0, m_thumbW, m_thumbH, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!thumb)
        return;
    SDL_FillRect(thumb, nullptr, SDL_MapRGB(thumb->format, 40, 40, 40));
    if (frame) {
        // The stretch needs both surfaces in the same 32-bit format, so the frame is first
        // converted to that of the thumbnail.
        if (SDL_Surface* full = SDL_ConvertSurfaceFormat(frame, SDL_PIXELFORMAT_ARGB8888, 0)) {
            SDL_SoftStretchLinear(full, nullptr, thumb, nullptr);
            SDL_FreeSurface(full);
        }
    }
    // Each fault's place, y down on the picture.
    const float k = m_thumbW / m_screen.width;
    for (const Fault& f : faults) {
        // The picture's y runs down, so the top edge comes from the upper side of the fault. On a
        // screen 720 high, with a scale of 0.3125, an upper side at 700 lands on pixel row 6.
        // Sizes are kept to at least 3 pixels so that thin faults stay visible.
        SDL_Rect r{static_cast<int>(f.where.getMinX() * k), static_cast<int>((m_screen.height - f.where.getMaxY()) * k),
                   std::max(3, static_cast<int>(f.where.size.width * k)),
                   std::max(3, static_cast<int>(f.where.size.height * k))};
        frameRect(thumb, r, 2, SDL_MapRGB(thumb->format, 255, 0, 0));
    }
    m_tiles.push_back({caption, thumb, faults});
}

bool ContactSheet::save(const std::string& path) const
{
    const int n = static_cast<int>(m_tiles.size());
    // Fewer tiles than columns make a narrower sheet. With no tiles there is still one column,
    // which keeps the division below valid.
    const int columns = std::min(m_columns, std::max(1, n));
    // Rounds up: 7 tiles in 5 columns need 2 rows.
    const int rows = (n + columns - 1) / columns;
    const int tileW = m_thumbW + 2 * kBorder, tileH = m_thumbH + 2 * kBorder + kCaption;
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(
        0, kGap + columns * (tileW + kGap), kGap + std::max(1, rows) * (tileH + kGap), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!sheet)
        return false;
    SDL_FillRect(sheet, nullptr, SDL_MapRGB(sheet->format, 24, 24, 28));
    // Without a running SDL_ttf or a readable font the sheet is still saved, just without
    // captions.
    TTF_Font* font = TTF_WasInit() ? TTF_OpenFont(m_fontFile.c_str(), kCaption - 8) : nullptr;
    for (int i = 0; i < n; ++i) {
        const Tile& t = m_tiles[static_cast<size_t>(i)];
        // Tiles fill row by row. With 5 columns and thumbnails of 400 by 225, tile 6 sits in
        // column 1 of row 1, at x 426 and y 277.
        const int x = kGap + (i % columns) * (tileW + kGap), y = kGap + (i / columns) * (tileH + kGap);
        const bool ok = t.faults.empty();
        SDL_Rect border{x, y, tileW, m_thumbH + 2 * kBorder};
        // Filled as a solid block; the thumbnail drawn over it leaves just the border showing, red
        // when there are faults.
        SDL_FillRect(sheet, &border, ok ? SDL_MapRGB(sheet->format, 90, 90, 96) : SDL_MapRGB(sheet->format, 230, 0, 0));
        SDL_Rect at{x + kBorder, y + kBorder, m_thumbW, m_thumbH};
        SDL_BlitSurface(t.thumb, nullptr, sheet, &at);
        if (font) {
            std::string text = t.caption + (ok ? "" : "  (" + std::to_string(t.faults.size()) + " faults)");
            SDL_Color colour = ok ? SDL_Color{220, 220, 220, 255} : SDL_Color{255, 120, 120, 255};
            if (SDL_Surface* words = TTF_RenderUTF8_Blended(font, text.c_str(), colour)) {
                SDL_Rect to{x + kBorder, y + m_thumbH + 2 * kBorder + 2, words->w, words->h};
                // Cuts a long caption at the tile's edge, so that it doesn't run into the next
                // one.
                SDL_Rect from{0, 0, std::min(words->w, tileW - kBorder), words->h};
                to.w = from.w;
                SDL_BlitSurface(words, &from, sheet, &to);
                SDL_FreeSurface(words);
            }
        }
    }
    if (font)
        TTF_CloseFont(font);
    // The result is kept until the sheet is freed, so a failed write leaks nothing and still
    // reaches the caller.
    const bool saved = IMG_SavePNG(sheet, path.c_str()) == 0;
    SDL_FreeSurface(sheet);
    return saved;
}

} // namespace layout
