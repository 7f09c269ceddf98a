/*
 * Checks the street's scrolling background: where its tiles hang, how a tile jumps right once it
 * has left the screen, and how the sky is tinted by hour and world. build() hangs the node in the
 * test layer and fills m_tiles; recordOf() and screenX() then read a tile's stored offset and its
 * place on the screen. The two are separate: scrolling moves the node, and a tile's offset changes
 * when it wraps. Tables of cases cover the worlds and hours, and the last two tests run with
 * pictures absent.
 */
#include "tests/support/StreetFixture.h"

#include "game/street/ObjectCreator.h"
#include "game/street/ParallaxNodeExtras.h"

#include <cmath>

using engine::Color3B;
using engine::Color4F;
using engine::RefPtr;
using engine::Sprite;
using engine::Vec2;
using Tile = ParallaxNodeExtras::Tile;

namespace {

class ParallaxTest : public StreetTest {
protected:
    // The run's background for a world, hung in the test layer at z-order 1.
    RefPtr<ParallaxNodeExtras> build(int world = 0)
    {
        conf().world = world;
        conf().setWorld();
        // The pictures must be in the cache before makeTiles() runs: a tile whose picture is
        // absent comes back null, and addTiles() then leaves it out.
        installBackgroundPictures(world);
        RefPtr<ParallaxNodeExtras> node = ParallaxNodeExtras::create();
        m_layer->addChild(node.get(), 1);
        m_tiles = ParallaxNodeExtras::makeTiles();
        node->addTiles(m_tiles);
        return node;
    }

    // Searches by child pointer and not by index, because tiles left out by addTiles() shift the
    // later records down. Returns null for a tile that is not in the node; callers dereference the
    // result at once, so ask only for tiles already added.
    const engine::PointObject* recordOf(ParallaxNodeExtras* node, Tile tile) const
    {
        for (const auto& r : node->getParallaxArray())
            if (r->getChild() == m_tiles[tile].get())
                return r.get();
        return nullptr;
    }

    // Gives the tile's centre in world space, so the node's scroll and the layer's ratio are both
    // in the number. Subtract W / 2 to get the left edge.
    static float screenX(ParallaxNodeExtras* node, const Sprite* tile)
    {
        return node->convertToWorldSpace(tile->getPosition()).x;
    }

    // Indexed by Tile. recordOf() compares against these pointers, so a test must fill this with
    // the same tiles it adds to the node.
    ParallaxNodeExtras::Tiles m_tiles;
};

TEST_F(ParallaxTest, IncrementOffsetMovesOnlyThatChild)
{
    RefPtr<ParallaxNodeExtras> node = ParallaxNodeExtras::create();
    RefPtr<engine::Node> a = engine::Node::create(), b = engine::Node::create(), stranger = engine::Node::create();
    // The last two arguments are the ratio and the offset. The node stays at the origin, so the
    // ratios play no part and each child's world position equals its offset.
    node->addChild(a.get(), -1, Vec2(1, 0), Vec2(10, 20));
    node->addChild(b.get(), -2, Vec2(0.5f, 0), Vec2(30, 40));

    node->incrementOffset(Vec2(5, -3), b.get());
    EXPECT_EQ(node->getParallaxArray()[0]->getOffset(), Vec2(10, 20));
    EXPECT_EQ(node->getParallaxArray()[1]->getOffset(), Vec2(35, 37));
    EXPECT_EQ(node->convertToWorldSpace(b->getPosition()), Vec2(35, 37)) << "the child did not move with its offset";

    // A node that was never added, and null, must both be ignored. The step of 100 is large enough
    // that a change to either record would show.
    node->incrementOffset(Vec2(100, 100), stranger.get());
    node->incrementOffset(Vec2(100, 100), nullptr);
    EXPECT_EQ(node->getParallaxArray()[0]->getOffset(), Vec2(10, 20));
    EXPECT_EQ(node->getParallaxArray()[1]->getOffset(), Vec2(35, 37));
}

// Offsets, ratios, z-orders and tints of the eight tiles, by world. Outside
// world 0 the city and sky stand on half the street's height.
struct WorldCase {
    int world;
    float s;
    bool tinted;
};
// The fixture already brings in the test base class, so only the parameter interface is added
// here.
class ParallaxWorldTest : public ParallaxTest, public ::testing::WithParamInterface<WorldCase> {};

TEST_P(ParallaxWorldTest, TilesHangAtTheirOffsetsRatiosAndDepths)
{
    const WorldCase wc = GetParam();
    RefPtr<ParallaxNodeExtras> node = build(wc.world);
    const float u = kHud;
    struct Expect {
        Tile tile;
        Vec2 offset;
        float ratio;
        int z;
    };
    // Offsets are tile centres, hence the half heights. The tiles of a pair start W - 1 apart,
    // which makes them overlap by one point: with W = 1280 the street's are at 1 and 1280. The
    // back city pair starts half a screen further right, so its first left edge is at 641 - 640 =
    // 1.
    const Expect expect[8] = {
        {ParallaxNodeExtras::kStreet1, {1, u + kStreetH / 2.f}, 1.0f, -1},
        {ParallaxNodeExtras::kStreet2, {W, u + kStreetH / 2.f}, 1.0f, -2},
        {ParallaxNodeExtras::kCityFront1, {1, 0.8f * u + wc.s + kCityH / 2.f}, 0.3f, -3},
        {ParallaxNodeExtras::kCityFront2, {W, 0.8f * u + wc.s + kCityH / 2.f}, 0.3f, -4},
        {ParallaxNodeExtras::kCityBack1, {W / 2 + 1, 1.2f * u + wc.s + kCityH / 2.f}, 0.1f, -5},
        {ParallaxNodeExtras::kCityBack2, {W / 2 + W, 1.2f * u + wc.s + kCityH / 2.f}, 0.1f, -6},
        {ParallaxNodeExtras::kSky1, {1, 1.2f * u + wc.s + kSky2H / 2.f}, 0.05f, -7},
        {ParallaxNodeExtras::kSky2, {W, 1.2f * u + wc.s + kSky2H / 2.f}, 0.05f, -8},
    };
    // Stops the test here on a wrong count, since the loop below indexes all eight records.
    ASSERT_EQ(node->getParallaxArray().size(), 8u);
    for (int i = 0; i < 8; ++i) {
        const Expect& e = expect[i];
        // Records keep the order street 1, street 2, city front 1 ... sky 2.
        const engine::PointObject* record = node->getParallaxArray()[i].get();
        ASSERT_EQ(record->getChild(), m_tiles[e.tile].get()) << i;
        EXPECT_NEAR(record->getOffset().x, e.offset.x, 1e-3) << i;
        EXPECT_NEAR(record->getOffset().y, e.offset.y, 1e-3) << i;
        EXPECT_FLOAT_EQ(record->getRatio().x, e.ratio) << i;
        // A vertical ratio of 0 keeps the layers at their height whatever the node's y is.
        EXPECT_FLOAT_EQ(record->getRatio().y, 0) << i;
        EXPECT_EQ(m_tiles[e.tile]->getLocalZOrder(), e.z) << i;
    }
    // In a tinted world the front city row turns black and the back row dark grey, while the
    // street and sky stay white.
    const Color3B front = wc.tinted ? Color3B::BLACK : Color3B::WHITE;
    const Color3B back = wc.tinted ? Color3B(52, 52, 52) : Color3B::WHITE;
    EXPECT_EQ(m_tiles[ParallaxNodeExtras::kStreet1]->getColor(), Color3B::WHITE);
    EXPECT_EQ(m_tiles[ParallaxNodeExtras::kCityFront1]->getColor(), front);
    EXPECT_EQ(m_tiles[ParallaxNodeExtras::kCityFront2]->getColor(), front);
    EXPECT_EQ(m_tiles[ParallaxNodeExtras::kCityBack1]->getColor(), back);
    EXPECT_EQ(m_tiles[ParallaxNodeExtras::kCityBack2]->getColor(), back);
    EXPECT_EQ(m_tiles[ParallaxNodeExtras::kSky2]->getColor(), Color3B::WHITE);
}

// Height and tint vary separately: world 2 has the lower city of world 1 but the tint of world 0.
INSTANTIATE_TEST_SUITE_P(Worlds, ParallaxWorldTest,
                         ::testing::Values(WorldCase{0, StreetTest::kStreetH, true},
                                           WorldCase{1, StreetTest::kStreetH / 2.f, false},
                                           WorldCase{2, StreetTest::kStreetH / 2.f, true}));

TEST_F(ParallaxTest, ATileExactlyAtTheWrapLineStaysAndOnePastItJumpsRight)
{
    RefPtr<ParallaxNodeExtras> node = build();
    Sprite* street1 = m_tiles[ParallaxNodeExtras::kStreet1].get();
    Sprite* street2 = m_tiles[ParallaxNodeExtras::kStreet2].get();

    // The street's first tile is at x = node x + 1; the line is 1 - (W - 2) / 2.
    node->setPosition(Vec2(-639, 0));
    // With W = 1280 both sides are -638: the tile sits exactly on the line, and only a tile beyond
    // it may wrap.
    ASSERT_FLOAT_EQ(screenX(node.get(), street1), 1 - (W - 2) / 2);
    EXPECT_FALSE(node->wrapTile(street1));
    EXPECT_FLOAT_EQ(recordOf(node.get(), ParallaxNodeExtras::kStreet1)->getOffset().x, 1);

    node->setPosition(Vec2(-639.5f, 0));
    EXPECT_TRUE(node->wrapTile(street1));
    // A wrap adds 2W - 2 to the offset: 1 + 1280 + 1278 = 2559. With the node at -639.5 the tile
    // is then at 1919.5 and its neighbour at 640.5, 1279 apart, so the one-point overlap survives
    // the jump.
    EXPECT_FLOAT_EQ(recordOf(node.get(), ParallaxNodeExtras::kStreet1)->getOffset().x, 1 + W + (W - 2));
    // It comes back the visible width less one point right of the other tile,
    // with its left edge at the screen's right edge.
    EXPECT_FLOAT_EQ(screenX(node.get(), street1) - screenX(node.get(), street2), W - 1);
    EXPECT_NEAR(screenX(node.get(), street1) - W / 2, W, 0.5f);
    // The neighbour at 640.5 is far right of the line, so it has to stay.
    EXPECT_FALSE(node->wrapTile(street2));
}

TEST_F(ParallaxTest, ScrollingForMinutesLeavesNoGapInAnyLayer)
{
    RefPtr<ParallaxNodeExtras> node = build();
    struct Pair {
        Tile a, b;
        float ratio;
    };
    const Pair layers[4] = {{ParallaxNodeExtras::kStreet1, ParallaxNodeExtras::kStreet2, 1.0f},
                            {ParallaxNodeExtras::kCityFront1, ParallaxNodeExtras::kCityFront2, 0.3f},
                            {ParallaxNodeExtras::kCityBack1, ParallaxNodeExtras::kCityBack2, 0.1f},
                            {ParallaxNodeExtras::kSky1, ParallaxNodeExtras::kSky2, 0.05f}};
    int wraps = 0;
    float lastStreetOffset = recordOf(node.get(), ParallaxNodeExtras::kStreet1)->getOffset().x;
    // Speeds from the start of a run to its fast end: 256 to 500 points a second.
    for (int frame = 0; frame < 60 * 240; ++frame) {
        const float speed = 256.f + static_cast<float>(frame) / 60.f;
        node->scrollBy(speed * kDt);
        for (const Pair& p : layers) {
            float l1 = screenX(node.get(), m_tiles[p.a].get()) - W / 2,
                  l2 = screenX(node.get(), m_tiles[p.b].get()) - W / 2;
            // The tiles of a pair trade places at each wrap, so the edges are sorted before
            // comparing.
            float left = std::min(l1, l2), right = std::max(l1, l2);
            // The two tiles overlap or touch, and together span the screen.
            ASSERT_LE(right, left + W) << "gap in layer " << p.ratio << " on frame " << frame;
            // One point of slack is needed because the back city pair starts with its left edge at
            // 1, and because a neighbour is about there when the other tile reaches the wrap line.
            ASSERT_LE(left, 1.f) << "layer " << p.ratio << " frame " << frame;
            ASSERT_GE(right + W, W - 1.f) << "layer " << p.ratio << " frame " << frame;
        }
        const float offset = recordOf(node.get(), ParallaxNodeExtras::kStreet1)->getOffset().x;
        // The offset stays constant between wraps, so a change marks one, and it must be a single
        // jump of 2558 points.
        if (offset != lastStreetOffset) {
            ++wraps;
            EXPECT_FLOAT_EQ(offset - lastStreetOffset, W + W - 2);
            lastStreetOffset = offset;
        }
    }
    // The street covers about 90240 points, and one tile wraps every 2558 of them, so around 35
    // wraps are expected. The bound of 20 only proves that the loop really exercised wrapping.
    EXPECT_GT(wraps, 20);
    // The node itself only ever moves left, its y never.
    EXPECT_NEAR(node->getPositionX(), -(256.f * 240 + 240.f * 240 / 2), 50);
    EXPECT_FLOAT_EQ(node->getPositionY(), 0);
}

struct SkyCase {
    int hour, world;
    Color4F colour;
};
class SkyColourTest : public ::testing::TestWithParam<SkyCase> {};

TEST_P(SkyColourTest, TheSkyTurnsFromTheWorldsColourAtNoonToPaleAtMidnight)
{
    const SkyCase c = GetParam();
    const Color4F got = ParallaxNodeExtras::skyColour(c.hour, c.world);
    EXPECT_NEAR(got.r, c.colour.r, 1e-5);
    EXPECT_NEAR(got.g, c.colour.g, 1e-5);
    EXPECT_NEAR(got.b, c.colour.b, 1e-5);
    EXPECT_NEAR(got.a, c.colour.a, 1e-5);
}

// The blend towards the pale colour grows with the square of the distance from noon, (hour - 12) /
// 12. At 6 and 18 that is 0.25, so red in world 0 is 0.5 + 0.5 * 0.25 = 0.625; at 23 it is 121 /
// 144. Hours equally far from noon match.
INSTANTIATE_TEST_SUITE_P(Hours, SkyColourTest,
                         ::testing::Values(SkyCase{12, 0, {0.5f, 0.15f, 0.4f, 0.1f}}, SkyCase{0, 0, {1, 1, 1, 0.9f}},
                                           SkyCase{6, 0, {0.625f, 0.3625f, 0.55f, 0.3f}},
                                           SkyCase{18, 0, {0.625f, 0.3625f, 0.55f, 0.3f}},
                                           SkyCase{12, 1, {0.05f, 0.1f, 0.3f, 0.1f}},
                                           SkyCase{6, 1, {0.2875f, 0.325f, 0.475f, 0.3f}},
                                           SkyCase{0, 1, {1, 1, 1, 0.9f}}, SkyCase{12, 2, {1, 0.1f, 0.1f, 0.1f}},
                                           SkyCase{18, 2, {1, 0.325f, 0.325f, 0.3f}},
                                           SkyCase{23,
                                                   0,
                                                   {0.5f + 0.5f * 121 / 144.f, 0.15f + 0.85f * 121 / 144.f,
                                                    0.4f + 0.6f * 121 / 144.f, 0.1f + 0.8f * 121 / 144.f}}));

TEST_F(ParallaxTest, TheSkyHangsBehindTheTilesTintedForTheHour)
{
    // Half past six must give the same tint as six sharp: the log line checked below holds the
    // values for hour 6, so the minutes do not count.
    GameClock::setFixed({2024, 6, 15, 6, 30, 0});
    installStreetPictures();
    RefPtr<ParallaxNodeExtras> node = build();
    RefPtr<ObjectCreator> factory = ObjectCreator::createLayer();

    const ParallaxNodeExtras::Sky sky = ParallaxNodeExtras::addSky(m_layer.get(), factory.get());
    ASSERT_NE(sky.colour, nullptr);
    ASSERT_NE(sky.picture, nullptr);
    EXPECT_EQ(sky.colour->getParent(), m_layer.get());
    EXPECT_EQ(sky.colour->getContentSize(), engine::Size(W, H));
    // These z-orders are among the layer's children, where the tiles' node has 1. The tiles' own
    // -1 to -8 order them inside that node and do not compete with the sky.
    EXPECT_EQ(sky.colour->getLocalZOrder(), -4);
    EXPECT_FLOAT_EQ(sky.colour->getPositionX(), W / 2);
    EXPECT_FLOAT_EQ(sky.colour->getPositionY(), 0.9f * kHud + kStreetH + H / 2);
    EXPECT_EQ(sky.picture->getLocalZOrder(), -5);
    EXPECT_FLOAT_EQ(sky.picture->getPositionX(), W / 2);
    EXPECT_FLOAT_EQ(sky.picture->getPositionY(), 0.9f * kHud + kStreetH + kSky1H / 2.f);
    EXPECT_LT(sky.colour->getLocalZOrder(), node->getLocalZOrder());
    EXPECT_TRUE(logged("MS time 6 color: r0.625000 g0.362500 b0.550000 a0.300000"));
}

TEST_F(ParallaxTest, WithoutPicturesThereIsNoSceneryAndScrollingStillWorks)
{
    RefPtr<ParallaxNodeExtras> node = ParallaxNodeExtras::create();
    m_layer->addChild(node.get(), 1);
    const ParallaxNodeExtras::Tiles tiles = ParallaxNodeExtras::makeTiles();
    for (const auto& t : tiles)
        EXPECT_FALSE(t);
    // All slots are null here, and addTiles() must skip them without adding children.
    node->addTiles(tiles);
    EXPECT_EQ(node->getChildrenCount(), 0u);

    const ParallaxNodeExtras::Sky sky = ParallaxNodeExtras::addSky(m_layer.get(), nullptr);
    EXPECT_EQ(sky.colour, nullptr);
    EXPECT_EQ(sky.picture, nullptr);
    // The one child is the parallax node, so addSky() added nothing.
    EXPECT_EQ(m_layer->getChildrenCount(), 1u);
    EXPECT_FALSE(node->wrapTile(nullptr));
    node->scrollBy(10);
    EXPECT_FLOAT_EQ(node->getPositionX(), -10);
}

TEST_F(ParallaxTest, AMissingCityPictureLeavesTheOtherLayersInPlace)
{
    installBackgroundPictures(0);
    engine::SpriteFrameCache::getInstance().removeSpriteFrameByName("world0/bg_city.png");
    RefPtr<ParallaxNodeExtras> node = ParallaxNodeExtras::create();
    m_tiles = ParallaxNodeExtras::makeTiles();
    node->addTiles(m_tiles);
    // Both city rows use the removed picture, so four of the eight tiles drop out and the first
    // sky tile moves up to record 2.
    ASSERT_EQ(node->getParallaxArray().size(), 4u);
    EXPECT_EQ(node->getParallaxArray()[2]->getChild(), m_tiles[ParallaxNodeExtras::kSky1].get());
    EXPECT_FLOAT_EQ(node->getParallaxArray()[2]->getOffset().y, 1.2f * kHud + kStreetH + kSky2H / 2.f);
    // Scrolls 12000 points, enough for the street tiles to wrap several times. There is no check
    // in the loop: it shows that scrolling copes with the missing tiles.
    for (int i = 0; i < 600; ++i)
        node->scrollBy(20);
}

} // namespace
