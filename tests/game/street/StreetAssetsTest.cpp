/*
 * Runs the street and the HUD on the generated sprite sheets, once for each of three window sizes.
 * SetUp() gives the director the window, scale and picture folder, loads the sheets, and empties
 * the log so that each test counts only its own missing pictures. The tests then build the object
 * factory, the background and the HUD from those sheets and check that pictures are found, the top
 * row fits, the layers scroll without a gap, and a drawn frame is not blank. The assets must have
 * been built beforehand.
 */
#include "tests/support/StreetFixture.h"

#include "engine/render/RenderTarget.h"
#include "game/hud/HUD.h"
#include "game/street/ObjectCreator.h"
#include "game/street/ParallaxNodeExtras.h"

#include <algorithm>
#include <cmath>

using engine::RefPtr;
using engine::Sprite;

namespace {

// The generated sheets in each size class, on a window of that class, laid out
// as the game does at start.
struct SizeClass {
    // Width and height are the window in points; classWidth is the width in pixels that the
    // folder's pictures are made for.
    float width, height;
    const char* folder;
    float classWidth;
};

class StreetAssetsTest : public StreetTest, public ::testing::WithParamInterface<SizeClass> {
protected:
    void SetUp() override
    {
        StreetTest::SetUp();
        const SizeClass c = GetParam();
        engine::Director& director = engine::Director::getInstance();
        director.setFrameSize({c.width, c.height});
        director.setDesignResolutionSize(c.width, c.height);
        // The scale turns sheet pixels into points: 400 / 480 for the smallest class, so a picture
        // 400 pixels wide measures 480 points and fills the window.
        director.setContentScaleFactor(c.classWidth / c.width);
        engine::FileUtils::getInstance().setAssetsRoot(DRAVELLO_ASSETS_DIR);
        engine::FileUtils::getInstance().setSearchResolutionsOrder({c.folder});
        // The folder has to be set before this lookup. A failed assertion in SetUp() also keeps
        // the test body from running, so unbuilt assets give this one message.
        ASSERT_TRUE(engine::FileUtils::getInstance().isFileExist("sprite.plist"))
            << "build the assets target first (" << DRAVELLO_ASSETS_DIR << ")";
        auto& frames = engine::SpriteFrameCache::getInstance();
        ASSERT_TRUE(frames.addSpriteFramesWithFile("sprite.plist"));
        ASSERT_TRUE(frames.addSpriteFramesWithFile("world1.plist"));
        ASSERT_TRUE(frames.addSpriteFramesWithFile("world2.plist"));
        conf().bgspeed = 8;
        conf().InitHD();
        // Comes last, so that lines logged during setup do not count in missingLines().
        m_log.clear();
    }

    int missingLines() const { return logCount("missing"); }
};

TEST_P(StreetAssetsTest, EveryPictureOfTheStreetAndTheHudIsInTheSheets)
{
    RefPtr<ObjectCreator> factory = ObjectCreator::createLayer();
    factory->preLoader(m_layer.get());
    for (const auto& car : factory->getCars())
        EXPECT_TRUE(car);
    for (const auto& list : {factory->getClouds(), factory->getPeople()})
        for (const auto& node : list)
            EXPECT_TRUE(node);
    // Asserted, not just expected, because the frames of two walks are read through these pointers
    // below.
    for (const auto& walk : factory->getWalks())
        ASSERT_TRUE(walk);
    EXPECT_EQ(factory->getWalks()[0]->getFrames().size(), 4u);
    EXPECT_EQ(factory->getWalks()[3]->getFrames().size(), 2u);
    EXPECT_TRUE(factory->getDollar());
    EXPECT_TRUE(factory->getBox());

    for (int world = 0; world < 3; ++world) {
        // The world has to be chosen before makeTiles() and addSky(), which are called without a
        // world number.
        conf().world = world;
        conf().setWorld();
        for (const auto& tile : ParallaxNodeExtras::makeTiles())
            EXPECT_TRUE(tile) << "world " << world;
        const ParallaxNodeExtras::Sky sky = ParallaxNodeExtras::addSky(m_layer.get(), factory.get());
        EXPECT_NE(sky.colour, nullptr) << "world " << world;
        EXPECT_NE(sky.picture, nullptr) << "world " << world;
    }

    // Set before the HUD is made, because the hearts are read right after createLayer() with no
    // update in between.
    conf().shopItems.at(0).count = 7;
    RefPtr<HUD> hud = HUD::createLayer();
    EXPECT_NE(hud->getMoneyBag(), nullptr);
    EXPECT_NE(hud->getLeftArrow(), nullptr);
    EXPECT_NE(hud->getBatchNode(), nullptr);
    EXPECT_NE(hud->getMeterLabel(), nullptr) << "fonts";
    for (const auto& heart : hud->getHearts()) {
        ASSERT_TRUE(heart);
        // A batch node draws its children from one texture, so a heart from another sheet could
        // not hang in it.
        EXPECT_EQ(heart->getParent(), hud->getBatchNode()) << "the heart is not on the sheet of the batch";
    }
    // Catches pictures that were logged as missing although no pointer checked above is null.
    EXPECT_EQ(missingLines(), 0);
}

TEST_P(StreetAssetsTest, TheTopRowFitsOnTheScreenWithTheMostLives)
{
    conf().shopItems.at(0).count = 7;
    RefPtr<HUD> hud = HUD::createLayer();
    hud->setMeter("25km/25km");
    hud->setMoney("$99999");
    // The window's own width, which hides the fixture's W here because it differs from class to
    // class.
    const float W = GetParam().width;
    EXPECT_GE(hud->getMeterLabel()->getPositionX(), 0);
    // The distance ends before the bag begins, the coins before the first heart.
    const float bagLeft = hud->getMoneyBag()->getBoundingBox().getMinX();
    // The neighbours in the row may overlap by one point, which leaves room for rounding in the
    // scaled sizes. The last heart gets no such slack at the screen's edge.
    EXPECT_LE(hud->getMeterLabel()->getBoundingBox().getMaxX(), bagLeft + 1);
    EXPECT_LE(hud->getMoneyLabel()->getBoundingBox().getMaxX(),
              hud->getHearts().front()->getBoundingBox().getMinX() + 1);
    EXPECT_LE(hud->getHearts().back()->getBoundingBox().getMaxX(), W);
}

TEST_P(StreetAssetsTest, EveryLayerIsAsWideAsTheScreenAndScrollsWithoutAGap)
{
    const float W = GetParam().width;
    for (int world = 0; world < 3; ++world) {
        conf().world = world;
        conf().setWorld();
        RefPtr<ParallaxNodeExtras> node = ParallaxNodeExtras::create();
        m_layer->addChild(node.get(), 1);
        ParallaxNodeExtras::Tiles tiles = ParallaxNodeExtras::makeTiles();
        node->addTiles(tiles);
        // Scaled pixel sizes need not come out as whole points, hence the half point of tolerance.
        for (const auto& tile : tiles)
            EXPECT_NEAR(tile->getContentSize().width, W, 0.5f) << "world " << world;

        const float speed = static_cast<float>(conf().bgspeed) * 1.5f;
        // Twenty seconds at 60 frames a second, at one and a half times the configured speed.
        for (int frame = 0; frame < 60 * 20; ++frame) {
            node->scrollBy(speed / 60);
            for (int layer = 0; layer < 4; ++layer) {
                // The tiles of a layer lie next to each other in the array, so layer 3 is tiles 6
                // and 7.
                const Sprite* a = tiles[2 * layer].get();
                const Sprite* b = tiles[2 * layer + 1].get();
                // Uses the tile's measured width and not W, as the two may differ by up to half a
                // point.
                const float la = node->convertToWorldSpace(a->getPosition()).x - a->getContentSize().width / 2;
                const float lb = node->convertToWorldSpace(b->getPosition()).x - b->getContentSize().width / 2;
                const float left = std::min(la, lb), right = std::max(la, lb);
                ASSERT_LE(left, 1.f) << "world " << world << " layer " << layer << " frame " << frame;
                ASSERT_LE(right, left + W) << "world " << world << " layer " << layer << " frame " << frame;
                ASSERT_GE(right + W, W - 1) << "world " << world << " layer " << layer << " frame " << frame;
            }
        }
        // Takes this world's background out of the layer before the next one is hung there.
        node->removeFromParent();
    }
}

// A look at the street with traffic, people and the HUD, written beside the
// build for people to see; the frame must not be blank.
TEST_P(StreetAssetsTest, TheStreetDrawsIntoAPicture)
{
    const SizeClass c = GetParam();
    RefPtr<ObjectCreator> factory = ObjectCreator::createLayer();
    factory->preLoader(m_layer.get());
    factory->setBackgroundSpeed(conf().bgspeed);
    RefPtr<ParallaxNodeExtras> node = ParallaxNodeExtras::create();
    m_layer->addChild(node.get(), 1);
    // The returned tiles are a temporary, so from here on the node's own references keep them
    // alive.
    node->addTiles(ParallaxNodeExtras::makeTiles());
    ParallaxNodeExtras::addSky(m_layer.get(), factory.get());
    float t;
    for (int i = 0; i < 4; ++i) {
        Sprite* car = factory->createTraffic(t);
        // Spreads the cars over the screen at 0.2, 0.4, 0.6 and 0.8 of the width, which is 160 to
        // 640 on an 800-point window.
        car->setPositionX(c.width * (0.2f + 0.2f * static_cast<float>(i)));
    }
    Sprite* person = factory->createCharacter();
    // Stops the running actions first, so that none of them can move the person away from the
    // place set next.
    person->stopAllActions();
    person->setPositionX(c.width * 0.7f);
    RefPtr<HUD> hud = HUD::createLayer();
    m_layer->addChild(hud.get(), conf().zOrder);
    hud->setMoney("$120");
    hud->setMeter("4km/25km");

    RefPtr<engine::RenderTarget> target =
        engine::RenderTarget::create(static_cast<int>(c.width), static_cast<int>(c.height));
    // Clears to opaque black, so that areas nothing is drawn on add just one colour to the count
    // below.
    target->beginWithClear(engine::Color4F(0, 0, 0, 1));
    target->drawNode(m_layer.get());
    target->end();
    SDL_Surface* s = target->getTexture()->getSurface();
    std::set<uint32_t> colours;
    // Samples every seventh pixel both ways, which is enough to tell a drawn street from a blank
    // one. The pitch is in bytes, so dividing by 4 gives the row length in 32-bit pixels,
    // including any padding.
    for (int y = 0; y < s->h; y += 7)
        for (int x = 0; x < s->w; x += 7)
            colours.insert(static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x]);
    EXPECT_GT(colours.size(), 50u) << "the street looks blank";
    std::filesystem::create_directories(DRAVELLO_SCREENSHOT_DIR);
    // The folder's last part names the file, as in street-SD.png, so the classes do not overwrite
    // each other's pictures.
    EXPECT_TRUE(target->saveToFile(std::string(DRAVELLO_SCREENSHOT_DIR) + "/street-" +
                                   std::filesystem::path(c.folder).filename().string() + ".png"));
}

// The last argument names each case after its folder's last part, because a test name may not
// contain the slash of "img/SD".
INSTANTIATE_TEST_SUITE_P(Classes, StreetAssetsTest,
                         ::testing::Values(SizeClass{480, 288, "img/SD", 400}, SizeClass{800, 480, "img/HD", 800},
                                           SizeClass{1280, 720, "img/HDR", 1600}),
                         [](const auto& info) { return std::filesystem::path(info.param.folder).filename().string(); });

} // namespace
