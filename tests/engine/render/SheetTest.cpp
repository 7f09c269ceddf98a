/*
 * Writes small sprite sheets, a plist beside a PNG, loads them through the SpriteFrameCache and
 * checks the frames and the sprites made from them. plist() turns FrameSpec values into the
 * sheet's XML, and the fixture supplies a 64x32 picture for sheets to cut from. Files are written
 * under img/HD but asked for by bare name, so the search order set in SetUp has to be in place
 * before a test loads a sheet. The checks cover cached frames, quad corners, drawn pixels and the
 * ways a load or a frame change can fail.
 */
#include "RenderFixture.h"

#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"

using namespace engine;

namespace {

// The geometry stays in the plist's own notation, "{{x,y},{w,h}}" or "{w,h}", so that a case can
// also pass malformed text. The tests fill the fields by position, so their order matters.
struct FrameSpec {
    std::string name;
    std::string rect, offset, size, sourceSize;
    // A rotated frame still gives the upright size in its rect: "{{0,0},{32,16}}" then covers
    // 16x32 pixels of the sheet.
    bool rotated = false;
};

// Names and values go into the XML unescaped, so they must not contain markup characters. The
// metadata size is a fixed {64,32}, also for a picture of another size.
std::string plist(const std::vector<FrameSpec>& frames, const std::string& texture, int format = 3)
{
    std::string s = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>frames</key><dict>)";
    for (const auto& f : frames) {
        s += "<key>" + f.name + "</key><dict><key>aliases</key><array/>";
        s += "<key>spriteOffset</key><string>" + f.offset + "</string>";
        s += "<key>spriteSize</key><string>" + f.size + "</string>";
        s += "<key>spriteSourceSize</key><string>" + f.sourceSize + "</string>";
        s += "<key>textureRect</key><string>" + f.rect + "</string>";
        s += std::string("<key>textureRotated</key>") + (f.rotated ? "<true/>" : "<false/>") + "</dict>";
    }
    s += "</dict><key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) +
         "</integer><key>size</key><string>{64,32}</string><key>textureFileName</key><string>" + texture +
         "</string></dict></dict></plist>";
    return s;
}

} // namespace

class SheetTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // A 64x32 picture: left half red, right half green.
        writePNG("img/HD/sheet.png", 64, 32, [](int x, int) { return x < 32 ? 0xFFFF0000u : 0xFF00FF00u; });
        FileUtils::getInstance().setSearchResolutionsOrder({"img/HD"});
    }
    SpriteFrameCache& cache() { return SpriteFrameCache::getInstance(); }
};

TEST_F(SheetTest, ReadsPlainRotatedAndTrimmedFrames)
{
    // Turned, the second frame takes x 32..48 and y 0..32 of the sheet, which just fits the 32
    // rows of the picture.
    writeFile("img/HD/sheet.plist", plist({{"car.png", "{{0,0},{32,32}}", "{0,0}", "{32,32}", "{32,32}"},
                                           {"turned.png", "{{32,0},{32,16}}", "{0,0}", "{32,16}", "{32,16}", true},
                                           {"trim.png", "{{40,4},{10,8}}", "{3,-2}", "{10,8}", "{20,16}"}},
                                          "sheet.png"));
    ASSERT_TRUE(cache().addSpriteFramesWithFile("sheet.plist"));
    EXPECT_EQ(cache().getSpriteFrameCount(), 3u);

    SpriteFrame* car = cache().getSpriteFrameByName("car.png");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->getRectInPixels(), Rect(0, 0, 32, 32));
    EXPECT_FALSE(car->isRotated());

    SpriteFrame* turned = cache().getSpriteFrameByName("turned.png");
    ASSERT_NE(turned, nullptr);
    EXPECT_TRUE(turned->isRotated());
    // The rect keeps its upright 32x16; the swap to 16x32 is not visible here.
    EXPECT_EQ(turned->getRectInPixels().size, Size(32, 16));

    SpriteFrame* trim = cache().getSpriteFrameByName("trim.png");
    ASSERT_NE(trim, nullptr);
    EXPECT_EQ(trim->getOffsetInPixels(), Vec2(3, -2));
    EXPECT_EQ(trim->getOriginalSizeInPixels(), Size(20, 16));
    // All frames share the sheet's one picture, found next to the sheet.
    EXPECT_EQ(car->getTexture(), trim->getTexture());
    // The cache key is the name as the plist gives it, without the folder it was found in.
    EXPECT_EQ(TextureCache::getInstance().getTextureForKey("sheet.png"), car->getTexture());
}

TEST_F(SheetTest, TrimmedFrameKeepsItsPlaceInTheUntrimmedPicture)
{
    writeFile("img/HD/sheet.plist",
              plist({{"trim.png", "{{40,4},{10,8}}", "{3,-2}", "{10,8}", "{20,16}"}}, "sheet.png"));
    ASSERT_TRUE(cache().addSpriteFramesWithFile("sheet.plist"));
    auto s = Sprite::createWithSpriteFrameName("trim.png");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getContentSize(), Size(20, 16));
    // Corner 0 is the bottom left and corner 3 the top right, in the sprite's own space with y up.
    const Vertex* q = s->getQuad();
    // Centred in 20x16 is x 5..15, y 4..12; the offset moves it by (3, -2).
    EXPECT_FLOAT_EQ(q[0].position.x, 8);
    EXPECT_FLOAT_EQ(q[0].position.y, 2);
    EXPECT_FLOAT_EQ(q[3].position.x, 18);
    EXPECT_FLOAT_EQ(q[3].position.y, 10);
}

TEST_F(SheetTest, RotatedFrameIsDrawnUpright)
{
    // Region x 0..16, y 0..32 holds a 32x16 picture turned clockwise: its left
    // half (blue) was turned into the top of the region.
    writePNG("img/HD/turn.png", 32, 32, [](int x, int y) {
        if (x >= 16)
            return 0xFF000000u;
        // Picture rows count downwards, so blue is the top of the region. Reading the region
        // unturned, as x 0..32 and y 0..16, would take the black part for the right half and fail
        // the checks on it.
        return y < 16 ? 0xFF0000FFu : 0xFFFFFF00u;
    });
    writeFile("img/HD/turn.plist",
              plist({{"t.png", "{{0,0},{32,16}}", "{0,0}", "{32,16}", "{32,16}", true}}, "turn.png"));
    ASSERT_TRUE(cache().addSpriteFramesWithFile("turn.plist"));
    auto scene = Scene::create();
    auto s = Sprite::createWithSpriteFrameName("t.png");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getContentSize(), Size(32, 16));
    s->setAnchorPoint(Vec2::ZERO);
    s->setPosition(100, 100);
    scene->addChild(s);
    drawFrame(*scene);
    // Upright: blue on the left, yellow on the right, 16 high.
    uint32_t left = pixel(108, kH - 108), right = pixel(124, kH - 108);
    EXPECT_EQ(blue(left), 255);
    EXPECT_EQ(red(left), 0);
    EXPECT_EQ(red(right), 255);
    EXPECT_EQ(green(right), 255);
    // The sprite covers x 100..132 and y 100..116. Drawn without the turn back, 16 wide and 32
    // high, it would reach y 120.
    EXPECT_EQ(pixel(108, kH - 120) & 0xFFFFFF, 0u) << "nothing above the 16 rows";
}

TEST_F(SheetTest, MissingOrBrokenSheetsLogOneLineAndAddNothing)
{
    struct Case {
        const char* what;
        std::string text; // empty: no file at all
        const char* logPart;
    };
    // In "bad rect" a good frame comes before the broken one, so a count of 0 shows that a sheet
    // is added whole or not at all. The last frame ends at 60 + 8 = 68, past the picture's 64
    // columns.
    const std::vector<Case> cases = {
        {"missing file", "", "not found"},
        {"not XML", "<plist><dict><key>frames</key", "not readable XML"},
        {"no frames", "<plist><dict><key>metadata</key><dict/></dict></plist>", "no frames"},
        {"bad rect",
         plist({{"a.png", "{{0,0},{32,32}}", "{0,0}", "{32,32}", "{32,32}"},
                {"b.png", "{{0,0}{oops}}", "{0,0}", "{32,32}", "{32,32}"}},
               "sheet.png"),
         "textureRect"},
        {"unknown format", plist({{"a.png", "{{0,0},{8,8}}", "{0,0}", "{8,8}", "{8,8}"}}, "sheet.png", 1), "format 1"},
        {"missing picture", plist({{"a.png", "{{0,0},{8,8}}", "{0,0}", "{8,8}", "{8,8}"}}, "gone.png"), "gone.png"},
        {"frame outside picture", plist({{"a.png", "{{60,0},{8,8}}", "{0,0}", "{8,8}", "{8,8}"}}, "sheet.png"),
         "outside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        logs.clear();
        // The index comes from the element's address, so c has to stay a reference into the
        // vector. A name for each case keeps the first one, which writes no file, from finding
        // another case's sheet.
        std::string name = std::string("case-") + std::to_string(&c - cases.data()) + ".plist";
        if (!c.text.empty())
            writeFile("img/HD/" + name, c.text);
        EXPECT_FALSE(cache().addSpriteFramesWithFile(name));
        EXPECT_EQ(cache().getSpriteFrameCount(), 0u);
        EXPECT_FALSE(cache().isSpriteFramesWithFileLoaded(name));
        // Other code may log about the same failure, so just the lines that name SpriteFrameCache
        // are counted.
        int sheetLines = 0;
        for (const auto& l : logs)
            if (l.find("SpriteFrameCache") != std::string::npos)
                ++sheetLines;
        EXPECT_EQ(sheetLines, 1);
        // back() on an empty log is undefined, hence the check before the last line is shown.
        EXPECT_TRUE(logged(c.logPart)) << (logs.empty() ? "" : logs.back());
    }
}

TEST_F(SheetTest, MissingFrameGivesNoSpriteAndALogLine)
{
    EXPECT_FALSE(Sprite::createWithSpriteFrameName("nope.png"));
    EXPECT_TRUE(logged("nope.png"));
    auto s = Sprite::create("img/HD/sheet.png");
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->setSpriteFrame("nope.png"));
    EXPECT_EQ(s->getContentSize(), Size(64, 32)) << "a failed frame change leaves the sprite as it was";
}

TEST_F(SheetTest, ChangingTheFrameChangesRegionAndSize)
{
    writeFile("img/HD/sheet.plist", plist({{"a.png", "{{0,0},{32,32}}", "{0,0}", "{32,32}", "{32,32}"},
                                           {"b.png", "{{32,0},{16,8}}", "{0,0}", "{16,8}", "{16,8}"}},
                                          "sheet.png"));
    ASSERT_TRUE(cache().addSpriteFramesWithFile("sheet.plist"));
    auto s = Sprite::createWithSpriteFrameName("a.png");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->setSpriteFrame("b.png"));
    EXPECT_EQ(s->getContentSize(), Size(16, 8));
    EXPECT_TRUE(s->isFrameDisplayed(cache().getSpriteFrameByName("b.png")));
    // The left edge of b.png is at 32 of 64 pixels, hence 0.5.
    EXPECT_FLOAT_EQ(s->getQuad()[0].texCoord.x, 0.5f);
    // Loading the same sheet again changes nothing.
    EXPECT_TRUE(cache().addSpriteFramesWithFile("sheet.plist"));
    EXPECT_EQ(cache().getSpriteFrameCount(), 2u);
}
