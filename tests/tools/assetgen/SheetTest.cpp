// The built sprite sheets: exactly the frames the game asks for, in the format
// the engine reads, on textures the game can load.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "tests/tools/assetgen/BuiltAssets.h"
#include "tools/assetgen/AssetNames.h"
#include "tools/assetgen/Geometry.h"
#include "tools/assetgen/Sheet.h"

using namespace assetgen;
using namespace assettest;

namespace {

std::string sheetPath(const SizeClass& c, const std::string& file) { return assetsDir() + "/" + c.folder + "/" + file; }

struct Box {
    int x, y, w, h;
};
// True when the boxes share no pixel. Right and bottom edges are exclusive, so touching boxes
// count as apart: a box at x 0 with width 10 and one at x 10 pass, since 0 + 10 <= 10.
bool apart(const Box& a, const Box& b)
{
    return a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
}

// A picture whose every pixel tells where it is, so a misplaced copy shows.
Image pattern(int w, int h, int seed)
{
    // Red follows x and green follows y, both wrapping at 256. As 7 and 13 are odd, neither value
    // repeats within 256 pixels. Blue depends on the seed alone, so it tells apart pictures whose
    // seeds differ by less than 256.
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.at(x, y);
            p[0] = static_cast<std::uint8_t>(x * 7 + seed);
            p[1] = static_cast<std::uint8_t>(y * 13 + seed * 3);
            p[2] = static_cast<std::uint8_t>(seed * 29);
            p[3] = 255;
        }
    return img;
}

} // namespace

// Each case: the picture sizes, and the sheet they should give when that is
// plain (0 x 0: only "no larger than they need").
struct PackCase {
    const char* what;
    std::vector<std::pair<int, int>> sizes;
    int wantW, wantH;
};

// GoogleTest finds this by argument type and prints the case's name in its messages instead of the
// struct's raw bytes.
void PrintTo(const PackCase& c, std::ostream* os) { *os << c.what; }

class SheetPacker : public ::testing::TestWithParam<PackCase> {};

TEST_P(SheetPacker, EveryPictureLiesApartInsideASheetNoLargerThanItNeeds)
{
    const PackCase& c = GetParam();
    std::vector<NamedImage> pictures;
    // The index serves as both name and pattern seed, so the loop below can tell that frames come
    // back in input order, each with its own pixels.
    for (size_t i = 0; i < c.sizes.size(); ++i)
        pictures.push_back({"p" + std::to_string(i), pattern(c.sizes[i].first, c.sizes[i].second, int(i))});
    PackedSheet sheet;
    std::string error;
    ASSERT_TRUE(packSheet(pictures, sheet, &error)) << error;
    const Image& t = sheet.texture;
    if (c.wantW > 0) {
        EXPECT_EQ(t.width, c.wantW);
        EXPECT_EQ(t.height, c.wantH);
    }
    // Fatal, because the loop below uses a frame's index to look up its picture.
    ASSERT_EQ(sheet.frames.size(), pictures.size());

    // each frame and the white block with its ring: inside, apart, and
    // together reaching the right and bottom edges (no empty strip left)
    std::vector<Box> rings;
    long used = 0;
    int right = 0, bottom = 0;
    for (size_t i = 0; i < sheet.frames.size(); ++i) {
        const SheetFrame& f = sheet.frames[i];
        EXPECT_EQ(f.name, pictures[i].name);
        ASSERT_EQ(f.w, pictures[i].image.width);
        ASSERT_EQ(f.h, pictures[i].image.height);
        // The ring is one pixel on each side, so a 100 x 50 picture takes up 102 x 52 of the
        // sheet.
        rings.push_back({f.x - 1, f.y - 1, f.w + 2, f.h + 2});
        for (int y = -1; y <= f.h; ++y)
            for (int x = -1; x <= f.w; ++x) {
                // Going from -1 to f.w takes in the ring. Clamping makes each ring pixel expect
                // the nearest pixel of the picture: x = -1 is compared with column 0, x = f.w with
                // column f.w - 1, and a corner with the corner pixel. A ring left clear or holding
                // a neighbour's colour fails here.
                const std::uint8_t* want = pictures[i].image.at(std::clamp(x, 0, f.w - 1), std::clamp(y, 0, f.h - 1));
                ASSERT_TRUE(std::equal(want, want + 4, t.at(f.x + x, f.y + y))) << f.name << " at " << x << "," << y;
            }
    }
    // The white block has a ring too and goes through the same checks for bounds, overlap and used
    // area as the pictures.
    rings.push_back({sheet.whiteX - 1, sheet.whiteY - 1, kWhiteSide + 2, kWhiteSide + 2});
    for (int y = 0; y < kWhiteSide; ++y)
        for (int x = 0; x < kWhiteSide; ++x)
            EXPECT_EQ(t.at(sheet.whiteX + x, sheet.whiteY + y)[0], 255);
    for (size_t i = 0; i < rings.size(); ++i) {
        const Box& r = rings[i];
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= t.width && r.y + r.h <= t.height) << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_TRUE(apart(r, rings[j])) << i << " overlaps " << j;
        used += static_cast<long>(r.w) * r.h;
        right = std::max(right, r.x + r.w);
        bottom = std::max(bottom, r.y + r.h);
    }
    EXPECT_EQ(right, t.width);
    EXPECT_EQ(bottom, t.height);
    // Rings count as used area. The single 100 x 50 picture gives 102 * 52 + 6 * 6 = 5340 of 108 *
    // 52 = 5616 pixels, about 95%.
    EXPECT_GE(static_cast<double>(used), 0.85 * t.width * t.height) << t.width << "x" << t.height;

    // The second run starts from a fresh sheet. Both outputs are compared, because the property
    // list describes the layout and the texture holds the pixels.
    PackedSheet again;
    ASSERT_TRUE(packSheet(pictures, again, &error));
    EXPECT_EQ(again.texture.rgba, t.rgba) << "the same pictures give the same sheet";
    EXPECT_EQ(plistText(again, "s.png"), plistText(sheet, "s.png"));
}

std::vector<PackCase> packCases()
{
    // With rings, the wide layers are 1602 wide and 1202 + 950 + 354 + 200 = 2706 high together.
    // The small picture, 194 x 143, can go beside them (1796 x 2706, about 90% used) or below them
    // (1602 x 2849, about 96%). Both pass the 85% limit, so this case names no exact size.
    std::vector<PackCase> cases = {
        // 102 x 52 with its ring, the white block's 6 x 6 beside it
        {"one picture", {{100, 50}}, 108, 52},
        // what a world sheet holds: wide layers stacked, a small picture beside
        {"wide layers", {{1600, 1200}, {1600, 948}, {1600, 352}, {1600, 198}, {192, 141}}, 0, 0},
    };
    PackCase many{"many small pictures", {}, 0, 0};
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same sizes on
    // every run, so a failure can be repeated.
    unsigned seed = 7;
    for (int i = 0; i < 60; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Shifting before the cast keeps the value positive, so the remainder can't be negative.
        // Widths run from 20 to 199 and heights from 20 to 139; the first picture is 57 x 50.
        many.sizes.push_back({20 + static_cast<int>(seed >> 8) % 180, 20 + static_cast<int>(seed >> 20) % 120});
    }
    cases.push_back(many);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, SheetPacker, ::testing::ValuesIn(packCases()), [](const auto& info) {
    // GoogleTest allows only letters, digits and underscores in these names, so "one picture"
    // becomes "one_picture".
    std::string n = info.param.what;
    std::replace(n.begin(), n.end(), ' ', '_');
    return n;
});

TEST(SheetPackerLimits, APictureWiderThanTheLargestSheetIsRefused)
{
    PackedSheet sheet;
    std::string error;
    EXPECT_FALSE(packSheet({{"wide", Image(kMaxSheetSide - 1, 4)}}, sheet, &error)) << "its ring makes it 4097 wide";
    EXPECT_NE(error.find("4096"), std::string::npos);
    // 4094 plus its ring is exactly 4096, the widest that fits. It fills the whole width, so the
    // white block has to go above or below it.
    EXPECT_TRUE(packSheet({{"fits", Image(kMaxSheetSide - 2, 4)}}, sheet, &error)) << error;
}

TEST(AssetNames, ListCoversEveryPatternTheGameBuilds)
{
    // names the game puts together at run time, spelled out independently of the list
    std::set<std::string> wanted;
    for (int i = 1; i <= 18; ++i)
        wanted.insert("carset0/car" + std::to_string(i) + ".png");
    for (int i = 1; i <= 4; ++i)
        wanted.insert("ig_crashcloud" + std::to_string(i) + ".png");
    for (int i = 0; i <= 3; ++i)
        wanted.insert("carwheel" + std::to_string(i) + ".png");
    for (const char* c : {"1a", "1b", "1c", "1d", "2a", "2b", "2c", "2d", "3a", "3b", "4a", "4b"})
        wanted.insert(std::string("ig_char") + c + ".png");
    for (const char* n : {"carPlayer", "carPlayerPickup", "carPlayerSmall", "carPlayerSport"}) {
        wanted.insert(std::string(n) + ".png");
        wanted.insert(std::string("shop_") + n + ".png");
    }
    for (const char* n : {"heart", "meter", "coins", "oil"}) {
        wanted.insert(std::string("shop_") + n + ".png");
        wanted.insert(std::string("shop_") + n + "dis.png");
    }
    // The first sheet has to hold every name collected above. The check goes one way: further
    // names in the list don't fail it.
    std::set<std::string> main(sheetNames()[0].frames.begin(), sheetNames()[0].frames.end());
    for (const std::string& n : wanted)
        EXPECT_TRUE(main.count(n)) << n;
    EXPECT_TRUE(main.count("world0/bg_noise.png"));
    for (int w = 0; w < 3; ++w) {
        const std::set<std::string> sheet(sheetNames()[w].frames.begin(), sheetNames()[w].frames.end());
        for (const char* layer : {"bg_sky1", "bg_city", "bg_sky2", "bg_street1", "shop_world"})
            EXPECT_TRUE(sheet.count("world" + std::to_string(w) + "/" + layer + ".png")) << w << layer;
    }
    EXPECT_EQ(sheetNames()[1].plist, "world1.plist");
    EXPECT_EQ(sheetNames()[2].texture, "world2.png");
    // no name twice anywhere
    std::set<std::string> all;
    size_t count = 0;
    for (const SheetNames& s : sheetNames()) {
        all.insert(s.frames.begin(), s.frames.end());
        count += s.frames.size();
    }
    // A set drops repeats, so a name listed twice, in one sheet or in two, makes it smaller than
    // the count. Geometry's sheetsOf relies on this: it merges the sheets into one map, where a
    // repeated name would keep just its first frame.
    EXPECT_EQ(all.size(), count);
}

// The parameters are a size class's name and an index into sheetNames(). The name must be one that
// findSizeClass knows, as the tests dereference its result unchecked.
class BuiltSheet : public ::testing::TestWithParam<std::tuple<std::string, int>> {};

TEST_P(BuiltSheet, HoldsExactlyTheListedFramesInTheEnginesFormat)
{
    const SizeClass& c = *findSizeClass(std::get<0>(GetParam()));
    const SheetNames& names = sheetNames()[static_cast<size_t>(std::get<1>(GetParam()))];
    Sheet sheet;
    std::string error;
    ASSERT_TRUE(readSheet(sheetPath(c, names.plist), sheet, error)) << error;

    std::set<std::string> listed(names.frames.begin(), names.frames.end()), built;
    for (const auto& [name, f] : sheet.frames)
        built.insert(name);
    // Comparing whole sets catches both a listed frame that was not built and a built frame that
    // is not listed.
    EXPECT_EQ(built, listed);

    EXPECT_EQ(sheet.format, 3);
    EXPECT_EQ(sheet.pixelFormat, "RGBA4444");
    // Sheet starts with premultiplied set to true, so this passes only if readSheet stored false.
    // The rotated and aliases checks below work the same way, from defaults of true and -1.
    EXPECT_FALSE(sheet.premultiplied);
    EXPECT_EQ(sheet.textureFileName, names.texture);
    EXPECT_EQ(sheet.realTextureFileName, names.texture);

    Image texture;
    ASSERT_TRUE(readPng(sheetPath(c, names.texture), texture, &error)) << error;
    EXPECT_EQ(texture.width, sheet.width);
    EXPECT_EQ(texture.height, sheet.height);
    EXPECT_LE(std::max(texture.width, texture.height), 4096);

    // no larger than its frames need: they and their rings fill nearly all of it
    long used = 0;
    for (const auto& [name, f] : sheet.frames)
        used += static_cast<long>(f.w + 2) * (f.h + 2);
    EXPECT_GE(static_cast<double>(used), 0.85 * texture.width * texture.height)
        << texture.width << "x" << texture.height;

    // Copied from the map to get indexes, so that the inner loop compares each pair of frames
    // once.
    std::vector<std::pair<std::string, Frame>> frames(sheet.frames.begin(), sheet.frames.end());
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto& [name, f] = frames[i];
        EXPECT_FALSE(f.rotated) << name;
        EXPECT_EQ(f.aliases, 0) << name;
        // Zero offsets and equal source, size and frame dimensions mean that no picture had its
        // clear borders trimmed off. The game's placement formulas in the geometry test take
        // heights and widths straight from the frame.
        EXPECT_EQ(f.offsetX, 0) << name;
        EXPECT_EQ(f.offsetY, 0) << name;
        EXPECT_EQ(f.sourceW, f.w) << name;
        EXPECT_EQ(f.sourceH, f.h) << name;
        EXPECT_EQ(f.sizeW, f.w) << name;
        EXPECT_EQ(f.sizeH, f.h) << name;
        EXPECT_GT(f.w, 0) << name;
        EXPECT_GT(f.h, 0) << name;
        EXPECT_TRUE(f.x >= 0 && f.y >= 0 && f.x + f.w <= texture.width && f.y + f.h <= texture.height) << name;
        for (size_t j = 0; j < i; ++j) {
            const Frame& g = frames[j].second;
            const bool apart = f.x + f.w <= g.x || g.x + g.w <= f.x || f.y + f.h <= g.y || g.y + g.h <= f.y;
            EXPECT_TRUE(apart) << name << " overlaps " << frames[j].first;
        }
    }
}

// Plain colours are drawn from this block so they join the sheet's batch.
TEST_P(BuiltSheet, HasAnOpaqueWhiteBlockForPlainColours)
{
    const SizeClass& c = *findSizeClass(std::get<0>(GetParam()));
    const SheetNames& names = sheetNames()[static_cast<size_t>(std::get<1>(GetParam()))];
    std::ifstream in(sheetPath(c, names.plist));
    // The match results point into this string, so it needs a name and has to outlive them.
    const std::string plist((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch m;
    // Reads {{x,y},{w,h}} with no spaces inside the braces. Fatal, since without a match the
    // groups below would be empty and stoi would throw.
    ASSERT_TRUE(std::regex_search(
        plist, m,
        std::regex("<key>whiteRect</key>\\s*<string>\\{\\{(\\d+),(\\d+)\\},\\{(\\d+),(\\d+)\\}\\}</string>")));
    const int x = std::stoi(m[1]), y = std::stoi(m[2]), w = std::stoi(m[3]), h = std::stoi(m[4]);
    EXPECT_GE(w, 4);
    EXPECT_GE(h, 4);
    Image texture;
    std::string error;
    ASSERT_TRUE(readPng(sheetPath(c, names.texture), texture, &error)) << error;
    // Checked before the loop, which would otherwise read pixels outside the texture.
    ASSERT_LE(x + w, texture.width);
    ASSERT_LE(y + h, texture.height);
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col)
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(texture.at(col, row)[k], 255) << col << "," << row;
}

TEST_P(BuiltSheet, TextureKeepsExactlyFourBitsPerChannel)
{
    // what RGBA4444 keeps of each channel: anything else would band or shift when loaded
    const SizeClass& c = *findSizeClass(std::get<0>(GetParam()));
    const SheetNames& names = sheetNames()[static_cast<size_t>(std::get<1>(GetParam()))];
    Image texture;
    std::string error;
    ASSERT_TRUE(readPng(sheetPath(c, names.texture), texture, &error)) << error;
    size_t off = 0;
    // A 4-bit value n becomes n * 17 in 8 bits, from 0 to 15 * 17 = 255. So 136 = 8 * 17 survives
    // the conversion, while 140 would change. Counting the bytes gives one failure with a total
    // instead of one for each byte.
    for (std::uint8_t v : texture.rgba)
        off += v % 17 != 0;
    EXPECT_EQ(off, 0u);
}

// The pictures are drawn for 16-bit colour: flat fills and hard shade bands,
// not smooth gradients broken into a checkerboard of two neighbouring 4-bit
// shades, which shows on the screen at 1x.
TEST_P(BuiltSheet, NoFrameShowsACheckerboardDither)
{
    const SizeClass& c = *findSizeClass(std::get<0>(GetParam()));
    const SheetNames& names = sheetNames()[static_cast<size_t>(std::get<1>(GetParam()))];
    Sheet sheet;
    Image t;
    std::string error;
    ASSERT_TRUE(readSheet(sheetPath(c, names.plist), sheet, error)) << error;
    ASSERT_TRUE(readPng(sheetPath(c, names.texture), t, &error)) << error;
    auto same = [](const std::uint8_t* a, const std::uint8_t* b) { return std::equal(a, a + 4, b); };
    // Two 4-bit steps are 2 * 17 = 34, so 119 and 153 are near but 119 and 170 are not. Alpha is
    // left out because the loop has already skipped pixels that aren't opaque.
    auto near = [](const std::uint8_t* a, const std::uint8_t* b) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > 34)
                return false;
        return true;
    };
    for (const auto& [name, f] : sheet.frames) {
        // 3x3 blocks of two close shades alternating like a chessboard, in
        // opaque areas (edges drawn with antialiasing hardly ever make one)
        size_t opaque = 0, checker = 0;
        // The + 2 keeps the 3x3 block inside the frame, so neighbouring pictures never count. A
        // frame under 3 pixels wide or high has no blocks and passes.
        for (int y = f.y; y + 2 < f.y + f.h; ++y) {
            for (int x = f.x; x + 2 < f.x + f.w; ++x) {
                const std::uint8_t* a = t.at(x, y);
                const std::uint8_t* b = t.at(x + 1, y);
                if (a[3] < 255 || b[3] < 255)
                    continue;
                ++opaque;
                // Flat colour can't be a checkerboard, and a strong contrast is a drawn edge or
                // detail, not dither. Both still count as opaque cells in the total.
                if (same(a, b) || !near(a, b))
                    continue;
                bool chess = true;
                // Even dx + dy must equal a and odd must equal b, giving the rows a b a, b a b, a
                // b a. The loops stop at the first mismatch. Since a and b are opaque, a matching
                // block is opaque throughout.
                for (int dy = 0; dy < 3 && chess; ++dy)
                    for (int dx = 0; dx < 3 && chess; ++dx)
                        chess = same(t.at(x + dx, y + dy), (dx + dy) % 2 ? b : a);
                checker += chess;
            }
        }
        // Integer division rounds the 1% allowance down: 250 opaque cells allow 2 checkered ones,
        // and fewer than 100 allow none.
        EXPECT_LE(checker, opaque / 100) << name << ": " << checker << " checkered cells of " << opaque;
    }
}

INSTANTIATE_TEST_SUITE_P(AllClassesAndSheets, BuiltSheet,
                         ::testing::Combine(::testing::Values("SD", "HD", "HDR"), ::testing::Values(0, 1, 2)),
                         [](const auto& info) {
                             // The first six characters drop the extension, which a test name
                             // can't contain because of its dot: "world2.png" in class HD gives
                             // "HD_world2".
                             return std::get<0>(info.param) + "_" +
                                    sheetNames()[std::get<1>(info.param)].texture.substr(0, 6);
                         });

TEST(BuiltPictures, StandalonePicturesExistAndFillTheLargeClass)
{
    // These lie directly in the assets directory, not in a size class's folder, so one file has to
    // be large enough for every class.
    for (const std::string& name : standalonePictures()) {
        Image img;
        std::string error;
        ASSERT_TRUE(readPng(assetsDir() + "/" + name, img, &error)) << error;
        EXPECT_GE(img.height, 960) << name;
        EXPECT_GE(img.width, 1600) << name;
    }
}

TEST(BuiltPictures, ContactSheetForEveryClass)
{
    for (const SizeClass& c : sizeClasses()) {
        Image img;
        std::string error;
        ASSERT_TRUE(readPng(assetsDir() + "/contact-" + c.name + ".png", img, &error)) << error;
        // A minimum rather than an exact size, so the sheet's layout can grow without breaking
        // this test.
        EXPECT_GE(img.width, 2 * c.width);
    }
}
