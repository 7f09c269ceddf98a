/*
 * Turns a set of named pictures into one texture and the property list that describes it.
 * packSheet tries a range of bin widths, runs a fresh packing for each through tryPack and
 * MaxRects, keeps the box with the least area, and only then copies pixels. Every place handed
 * round during packing includes a one-pixel ring, so the picture itself starts one pixel further
 * in. plistText is a separate last step that reads the finished PackedSheet and changes nothing in
 * it.
 */
#include "tools/assetgen/Sheet.h"

#include <algorithm>
#include <numeric>
#include <sstream>

namespace assetgen {
namespace {

// Half-open box: x + w and y + h are the first column and row outside it, so two boxes that merely
// touch do not overlap.
struct Rect {
    int x, y, w, h;
};

// Widths tried apart: finer steps find little more and cost build time.
constexpr int kWidthStep = 8;

// Also true when both are equal, which is why split() needs a tie-break between identical
// rectangles.
bool contains(const Rect& a, const Rect& b)
{
    return b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
}

// MaxRects, each rectangle put where its bottom edge stays highest up (then
// leftmost), so that a tall bin fills from the top and its used height is
// what a sheet of that width needs.
class MaxRects {
public:
    // The free list starts as the whole bin. Later entries may overlap one another, as each is the
    // largest empty rectangle of its spot and not a tile of a partition.
    MaxRects(int w, int h) { m_free.push_back({0, 0, w, h}); }

    // Scans every free rectangle and takes its top left corner as the candidate place. On failure
    // `out` and the free list stay as they were.
    bool insert(int w, int h, Rect& out)
    {
        // Start values above any edge a bin of at most kMaxSheetSide can have, so the first
        // rectangle that fits wins.
        int bestBottom = 1 << 30, bestX = 1 << 30;
        bool found = false;
        for (const Rect& f : m_free) {
            if (f.w < w || f.h < h)
                continue;
            if (f.y + h < bestBottom || (f.y + h == bestBottom && f.x < bestX)) {
                out = {f.x, f.y, w, h};
                bestBottom = f.y + h;
                bestX = f.x;
                found = true;
            }
        }
        if (!found)
            return false;
        split(out);
        return true;
    }

private:
    // Cuts the placed box out of every free rectangle it overlaps, leaving up to four full-length
    // strips. Placing 30x20 in the corner of an empty 100x100 bin leaves {30,0,70,100} and
    // {0,20,100,80}. They share the lower right area, so a later picture may use it in either
    // shape, and the next split trims both.
    void split(const Rect& used)
    {
        std::vector<Rect> next;
        for (const Rect& f : m_free) {
            if (used.x >= f.x + f.w || used.x + used.w <= f.x || used.y >= f.y + f.h || used.y + used.h <= f.y) {
                next.push_back(f);
                continue;
            }
            if (used.x > f.x)
                next.push_back({f.x, f.y, used.x - f.x, f.h});
            if (used.x + used.w < f.x + f.w)
                next.push_back({used.x + used.w, f.y, f.x + f.w - used.x - used.w, f.h});
            if (used.y > f.y)
                next.push_back({f.x, f.y, f.w, used.y - f.y});
            if (used.y + used.h < f.y + f.h)
                next.push_back({f.x, used.y + used.h, f.w, f.y + f.h - used.y - used.h});
        }
        // drop rectangles that lie inside others
        std::vector<Rect> pruned;
        for (size_t i = 0; i < next.size(); ++i) {
            bool inside = false;
            for (size_t j = 0; j < next.size() && !inside; ++j) {
                if (i == j)
                    continue;
                // Identical rectangles contain each other; the lower index survives. Without the
                // index test both would go and their free space would be lost.
                if (contains(next[j], next[i]) && (!contains(next[i], next[j]) || j < i))
                    inside = true;
            }
            if (!inside)
                pruned.push_back(next[i]);
        }
        m_free.swap(pruned);
    }

    std::vector<Rect> m_free;
};

// Packs into a bin `W` wide and as tall as a sheet may be; false when
// something does not fit. `used` is the box the places need.
bool tryPack(const std::vector<const Image*>& pics, const std::vector<size_t>& order, int W, std::vector<Rect>& places,
             Rect& used)
{
    MaxRects bin(W, kMaxSheetSide);
    // Indexed by picture, not by packing order, so callers can match places to `pics` directly.
    places.assign(pics.size(), {0, 0, 0, 0});
    used = {0, 0, 0, 0};
    for (size_t i : order) {
        Rect r{};
        // Two extra pixels each way hold the ring: a 30x10 picture takes 32x12.
        if (!bin.insert(pics[i]->width + 2, pics[i]->height + 2, r))
            return false;
        places[i] = r;
        used.w = std::max(used.w, r.x + r.w);
        used.h = std::max(used.h, r.y + r.h);
    }
    return true;
}

// (x, y) is where the picture's own first pixel lands; the ring goes one pixel outside on each
// side, so the caller must leave that margin. Clamping the source position makes edge pixels, and
// at the corners the corner pixel, repeat into the ring.
void blitWithRing(Image& dst, const Image& src, int x, int y)
{
    for (int row = -1; row <= src.height; ++row) {
        const int sy = std::clamp(row, 0, src.height - 1);
        for (int col = -1; col <= src.width; ++col) {
            const int sx = std::clamp(col, 0, src.width - 1);
            const std::uint8_t* s = src.at(sx, sy);
            std::uint8_t* d = dst.at(x + col, y + row);
            std::copy(s, s + 4, d);
        }
    }
}

std::string sizeText(int w, int h) { return "{" + std::to_string(w) + "," + std::to_string(h) + "}"; }

// Quotes are left alone because the result is only put between tags, never inside an attribute.
std::string xmlEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

} // namespace

bool packSheet(const std::vector<NamedImage>& pictures, PackedSheet& sheet, std::string* error)
{
    // The white block is packed last (the smallest), like a picture without a frame.
    Image white(kWhiteSide, kWhiteSide);
    std::fill(white.rgba.begin(), white.rgba.end(), std::uint8_t{255});
    std::vector<const Image*> pics;
    for (const NamedImage& p : pictures)
        pics.push_back(&p.image);
    // Added after the pictures, so indices below pictures.size() are pictures and the last one is
    // the block.
    pics.push_back(&white);
    std::vector<size_t> order(pics.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Longest side first, then area. Large pictures go in while space is still whole, and
    // stability keeps equals in input order, so the result repeats.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Image &A = *pics[a], &B = *pics[b];
        const int ka = std::max(A.width, A.height), kb = std::max(B.width, B.height);
        if (ka != kb)
            return ka > kb;
        return A.width * A.height > B.width * B.height;
    });
    // Every width from the widest picture's to the largest sheet's, in steps:
    // the sheet is the smallest box any of them needs (then the squarer one).
    int widest = 0;
    for (const Image* p : pics)
        widest = std::max(widest, p->width + 2);
    std::vector<Rect> places, best;
    Rect bestBox{0, 0, 0, 0};
    // Strict comparison: on a full tie the earlier, narrower width stays.
    auto better = [](const Rect& a, const Rect& b) {
        const long areaA = static_cast<long>(a.w) * a.h, areaB = static_cast<long>(b.w) * b.h;
        if (areaA != areaB)
            return areaA < areaB;
        return std::max(a.w, a.h) < std::max(b.w, b.h);
    };
    // The largest side is always added as the last try, even when the steps miss it: from 4085 the
    // widths are 4085, 4093 and 4096. A picture too wide for any sheet leaves the list empty, and
    // the function ends in the error below.
    std::vector<int> widths;
    for (int W = widest; W < kMaxSheetSide; W += kWidthStep)
        widths.push_back(W);
    if (widest <= kMaxSheetSide)
        widths.push_back(kMaxSheetSide);
    for (int W : widths) {
        Rect box{};
        // A narrow bin may run out of height where a wider one succeeds, so a failed width does
        // not end the search.
        if (!tryPack(pics, order, W, places, box))
            continue;
        if (best.empty() || better(box, bestBox)) {
            best = places;
            bestBox = box;
        }
    }
    if (!best.empty()) {
        // `sheet` is first touched here, so a failed call leaves the caller's copy unchanged.
        sheet.texture = Image(bestBox.w, bestBox.h);
        sheet.frames.clear();
        for (size_t i = 0; i < pics.size(); ++i) {
            const Rect& r = best[i];
            blitWithRing(sheet.texture, *pics[i], r.x + 1, r.y + 1);
            if (i < pictures.size())
                sheet.frames.push_back({pictures[i].name, r.x + 1, r.y + 1, pics[i]->width, pics[i]->height});
        }
        sheet.whiteX = best.back().x + 1;
        sheet.whiteY = best.back().y + 1;
        return true;
    }
    if (error)
        *error = "the pictures do not fit into one 4096x4096 sheet";
    return false;
}

std::string plistText(const PackedSheet& sheet, const std::string& textureFileName)
{
    std::ostringstream o;
    o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n"
         "    <key>frames</key>\n    <dict>\n";
    std::vector<const SheetFrame*> sorted;
    for (const SheetFrame& f : sheet.frames)
        sorted.push_back(&f);
    // Sorts pointers, so the list comes out by name while sheet.frames keeps its input order.
    std::sort(sorted.begin(), sorted.end(), [](auto a, auto b) { return a->name < b->name; });
    for (const SheetFrame* f : sorted) {
        o << "        <key>" << xmlEscape(f->name) << "</key>\n        <dict>\n"
          << "            <key>aliases</key>\n            <array/>\n"
          << "            <key>spriteOffset</key>\n            <string>{0,0}</string>\n"
          << "            <key>spriteSize</key>\n            <string>" << sizeText(f->w, f->h) << "</string>\n"
          << "            <key>spriteSourceSize</key>\n            <string>" << sizeText(f->w, f->h) << "</string>\n"
          << "            <key>textureRect</key>\n            <string>{{" << f->x << "," << f->y << "},"
          << sizeText(f->w, f->h) << "}</string>\n"
          << "            <key>textureRotated</key>\n            <false/>\n"
          << "        </dict>\n";
    }
    o << "    </dict>\n    <key>metadata</key>\n    <dict>\n"
      << "        <key>format</key>\n        <integer>3</integer>\n"
      << "        <key>pixelFormat</key>\n        <string>RGBA4444</string>\n"
      << "        <key>premultiplyAlpha</key>\n        <false/>\n"
      << "        <key>realTextureFileName</key>\n        <string>" << xmlEscape(textureFileName) << "</string>\n"
      << "        <key>size</key>\n        <string>" << sizeText(sheet.texture.width, sheet.texture.height)
      << "</string>\n"
      << "        <key>textureFileName</key>\n        <string>" << xmlEscape(textureFileName) << "</string>\n"
      << "        <key>whiteRect</key>\n        <string>{{" << sheet.whiteX << "," << sheet.whiteY << "},"
      << sizeText(kWhiteSide, kWhiteSide) << "}</string>\n"
      << "    </dict>\n</dict>\n</plist>\n";
    return o.str();
}

} // namespace assetgen
