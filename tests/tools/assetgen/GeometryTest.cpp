// Builds the run's physics bodies from the built pictures with the game's
// placement formulas and checks who meets whom. Bodies move only sideways, so
// two bodies meet exactly when their vertical extents overlap (a circle against
// a box reaches farthest when its centre is above the box).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/street/StreetNumbers.h"
#include "tests/tools/assetgen/BuiltAssets.h"
#include "tools/assetgen/AssetNames.h"
#include "tools/assetgen/Build.h"
#include "tools/assetgen/Geometry.h"
#include "tools/assetgen/Pictures.h"

using namespace assetgen;
using namespace assettest;

namespace {

constexpr float kHudFactor = 1.02f;
// A contact needs this much overlap, and a miss this much clearance, in lanes,
// so that no result hangs on rounding.
constexpr double kMargin = 0.05;

// The layout of a window of the given width, as the game derives it.
struct Layout {
    const SizeClass* c;
    int windowWidth;
    float scale; // class width / window width
    int lane, hud;
    double size(int px) const { return px / scale; } // picture pixels to design units
};

Layout layoutFor(const SizeClass& c, int windowWidth)
{
    Layout l{&c, windowWidth, static_cast<float>(c.width) / static_cast<float>(windowWidth), 0, 0};
    l.lane = static_cast<int>(static_cast<float>(c.lane) / l.scale);
    l.hud = static_cast<int>(static_cast<float>(c.hud) / l.scale);
    return l;
}

// Window widths of real devices that land in each class.
std::vector<int> windowWidths(const SizeClass& c)
{
    if (c.name == "SD")
        return {320, 360, 400, 480};
    if (c.name == "HD")
        return {533, 640, 720, 800, 854, 960};
    return {1024, 1280, 1334, 1440, 1600, 1920, 2048, 2340, 2400, 2560};
}

struct Sheets {
    std::map<std::string, Frame> frames;
};

const Sheets& sheetsOf(const SizeClass& c)
{
    static std::map<std::string, Sheets> cache;
    Sheets& s = cache[c.name];
    if (s.frames.empty()) {
        for (const SheetNames& n : sheetNames()) {
            Sheet sheet;
            std::string error;
            if (!readSheet(assetsDir() + "/" + c.folder + "/" + n.plist, sheet, error))
                ADD_FAILURE() << error;
            s.frames.insert(sheet.frames.begin(), sheet.frames.end());
        }
    }
    return s;
}

const Frame& frame(const SizeClass& c, const std::string& name)
{
    static const Frame none;
    const auto& f = sheetsOf(c).frames;
    auto it = f.find(name);
    if (it == f.end()) {
        ADD_FAILURE() << "no frame " << name << " in " << c.name;
        return none;
    }
    return it->second;
}

struct Body {
    double y;     // centre height
    double half;  // half height (boxes) or radius (circles)
    double width; // boxes only
};

// Positive: how far two bodies overlap vertically; negative: the clearance.
double overlap(const Body& a, const Body& b) { return a.half + b.half - std::abs(a.y - b.y); }

std::vector<std::string> playerCars()
{
    return {"carPlayer.png", "carPlayerPickup.png", "carPlayerSmall.png", "carPlayerSport.png"};
}

// The player's body with the car steered into lane k; after a revive in lane
// kr the car stands 0.1 * (kr - 2) lanes higher, and keeps that while steering.
Body playerBody(const Layout& l, const Frame& car, int k, int reviveLane = 2)
{
    const double h = l.size(car.h);
    const double y = kHudFactor * l.hud + 1.1 * reviveLane * l.lane + h / 2 + (k - reviveLane) * l.lane;
    return {y - street::kPlayerBodyBelow * l.lane, street::kPlayerBodyHeight * l.lane / 2,
            l.size(car.w) - street::kPlayerBodyInset * l.lane};
}

Body trafficBody(const Layout& l, const Frame& car, int n)
{
    const double y = kHudFactor * l.hud + n * l.lane + l.size(car.h) / 2;
    return {y - street::kTrafficBodyBelow * l.lane, street::objectBodyHeight(l.lane) / 2.0,
            l.size(car.w) - street::kTrafficBodyInset * l.lane};
}

Body personBody(const Layout& l, const Frame& p, int row)
{
    const double h = l.size(p.h);
    return {row * l.lane + l.hud + h / 4 - street::kPersonBodyBelow * l.lane, h / 2, 0};
}

Body boxBody(const Layout& l, const Frame& b, int lane)
{
    const double y = lane * l.lane + l.hud + l.size(b.h) / 2;
    return {y - street::kBoxBodyBelow * l.lane, street::objectBodyHeight(l.lane) / 2.0,
            l.size(b.w) - street::boxBodyInset(static_cast<float>(l.lane))};
}

class Geometry : public ::testing::TestWithParam<std::string> {
protected:
    const SizeClass& c() const { return *findSizeClass(GetParam()); }
};

TEST_P(Geometry, PlayerMeetsTrafficInItsOwnLaneOnly)
{
    for (int win : windowWidths(c())) {
        const Layout l = layoutFor(c(), win);
        for (const std::string& carName : playerCars()) {
            const Frame& car = frame(c(), carName);
            for (int i = 1; i <= 18; ++i) {
                const Frame& t = frame(c(), "carset0/car" + std::to_string(i) + ".png");
                ASSERT_GT(trafficBody(l, t, 1).width, 0) << i;
                for (int revive : {2, 1, 3, 4}) {
                    for (int k = 1; k <= 4; ++k) {
                        for (int n = 1; n <= 4; ++n) {
                            const double d = overlap(playerBody(l, car, k, revive), trafficBody(l, t, n)) / l.lane;
                            if (n == k ? d < kMargin : d > -kMargin)
                                ADD_FAILURE() << "window " << win << " " << carName << " lane " << k << " (revived in "
                                              << revive << ") vs car" << i << " in lane " << n << ": " << d;
                        }
                    }
                }
            }
        }
    }
}

TEST_P(Geometry, SellsFromTheOuterLanesOnly)
{
    const char* people[] = {"ig_char1a.png", "ig_char1b.png", "ig_char1c.png", "ig_char1d.png",
                            "ig_char2a.png", "ig_char2b.png", "ig_char2c.png", "ig_char2d.png",
                            "ig_char3a.png", "ig_char3b.png", "ig_char4a.png", "ig_char4b.png"};
    for (int win : windowWidths(c())) {
        const Layout l = layoutFor(c(), win);
        for (const std::string& carName : playerCars()) {
            const Frame& car = frame(c(), carName);
            for (const char* who : people) {
                const Frame& p = frame(c(), who);
                for (int k = 1; k <= 4; ++k) {
                    for (int row : {1, 6}) {
                        const bool sells = (row == 1 && k == 1) || (row == 6 && k == 4);
                        const double d = overlap(playerBody(l, car, k), personBody(l, p, row)) / l.lane;
                        if (sells ? d < kMargin : d > -kMargin)
                            ADD_FAILURE() << "window " << win << " " << carName << " lane " << k << " vs " << who
                                          << " on row " << row << ": " << d;
                    }
                }
            }
        }
    }
}

TEST_P(Geometry, PicksUpABoxInItsLaneOnly)
{
    for (int win : windowWidths(c())) {
        const Layout l = layoutFor(c(), win);
        const Frame& box = frame(c(), "ig_questbox.png");
        ASSERT_GT(boxBody(l, box, 1).width, 0);
        for (const std::string& carName : playerCars()) {
            const Frame& car = frame(c(), carName);
            ASSERT_GT(playerBody(l, car, 1).width, 0);
            for (int revive : {2, 1, 3, 4}) {
                for (int k = 1; k <= 4; ++k) {
                    for (int lane = 1; lane <= 4; ++lane) {
                        const double d = overlap(playerBody(l, car, k, revive), boxBody(l, box, lane)) / l.lane;
                        if (lane == k ? d < kMargin : d > -kMargin)
                            ADD_FAILURE() << "window " << win << " " << carName << " lane " << k << " (revived in "
                                          << revive << ") vs box in lane " << lane << ": " << d;
                    }
                }
            }
        }
    }
}

TEST_P(Geometry, BackgroundsFitTheScreenAndTheStreetHoldsLanesAndPavements)
{
    const SizeClass& k = c();
    const double lane = k.lane, hud = k.hud;
    for (int w = 0; w < 3; ++w) {
        const std::string dir = "world" + std::to_string(w) + "/";
        // the endless wrap needs tiles exactly as wide as the screen
        for (const char* tile : {"bg_street1.png", "bg_city.png", "bg_sky2.png"})
            EXPECT_EQ(frame(k, dir + tile).w, k.width) << dir << tile;
        const Frame& sky = frame(k, dir + "bg_sky1.png");
        EXPECT_EQ(sky.w, k.width);
        EXPECT_EQ(sky.h, k.tallest); // the main screen shows it from the bottom to the top of a 4:3 screen

        const Frame& street = frame(k, dir + "bg_street1.png");
        const double bottom = hud, top = hud + street.h, S = w == 1 ? street.h / 2.0 : street.h;
        // traffic stands on lane lines inside the asphalt
        for (int n = 1; n <= 4; ++n) {
            const double ground = kHudFactor * hud + n * lane;
            EXPECT_GE(ground, bottom + geo::kRoadNear * lane) << n;
            EXPECT_LE(ground, bottom + geo::kRoadFar * lane) << n;
        }
        // people stand on the pavements: feet below the near kerb, and on the far pavement
        const Frame& p = frame(k, "ig_char1a.png");
        const double nearFeet = 1 * lane + hud + p.h / 4.0 - p.h / 2.0;
        const double farFeet = 6 * lane + hud + p.h / 4.0 - p.h / 2.0;
        EXPECT_GE(nearFeet, bottom);
        EXPECT_LE(nearFeet, bottom + geo::kNearKerb * lane);
        EXPECT_GE(farFeet, bottom + geo::kFarPavement * lane);
        EXPECT_LE(farFeet, bottom + geo::kFarPavementEnd * lane);
        EXPECT_LE(bottom + geo::kFarPavementEnd * lane, top);
        // the near city starts under the street's upper edge, and the far sky reaches the top
        EXPECT_LE(0.8 * hud + S, top) << dir;
        EXPECT_GE(1.2 * hud + S + frame(k, dir + "bg_sky2.png").h, k.tallest) << dir;
    }
}

// Where the wheels touch the road: every vehicle's in the band painted for its
// lane, at every lane and window width, the top lane included.
TEST_P(Geometry, WheelsStandOnTheirLanesAsphalt)
{
    const SizeClass& k = c();
    const std::vector<std::string> cars = playerCars();
    for (int width : windowWidths(k)) {
        const Layout l = layoutFor(k, width);
        const double street = l.hud, laneUnits = k.lane / l.scale;
        auto inBand = [&](double ground, int lane, const std::string& what) {
            const double low = street + geo::kLaneLines[lane - 1] * laneUnits;
            const double high = street + geo::kLaneLines[lane] * laneUnits;
            // the lines are 0.1 lanes wide: wheels may touch their paint, and
            // small windows truncate the lane to whole points
            const double margin = -0.05 * laneUnits;
            EXPECT_GE(ground, low + margin) << what << " in lane " << lane << " at " << width << ": on the line below";
            EXPECT_LE(ground, high - margin) << what << " in lane " << lane << " at " << width << ": on the line above";
        };
        for (int lane = 1; lane <= 4; ++lane) {
            // traffic pictures stand on their lower edge
            inBand(kHudFactor * l.hud + lane * l.lane, lane, "traffic");
            for (int i = 0; i < 4; ++i) {
                const PlayerCarShape& s = playerCarShape(static_cast<PlayerCar>(i));
                const double h = l.size(frame(k, cars[size_t(i)]).h);
                for (int revived : {2, 1, 4}) {
                    const double bottom = kHudFactor * l.hud + 1.1 * revived * l.lane + (lane - revived) * l.lane;
                    const double wheel = bottom + std::min(s.rearY, s.frontY) * h - s.wheelDiameter / 2 * laneUnits;
                    inBand(wheel, lane, cars[size_t(i)] + (revived != 2 ? " after a revive" : ""));
                }
            }
        }
    }
}

TEST_P(Geometry, StreetAndSkyAreOpaqueAndTheSkylineHasNoGapAboveTheStreet)
{
    const SizeClass& k = c();
    for (int w = 0; w < 3; ++w) {
        const SheetNames& names = sheetNames()[static_cast<size_t>(w)];
        Image texture;
        std::string error;
        ASSERT_TRUE(readPng(assetsDir() + "/" + k.folder + "/" + names.texture, texture, &error)) << error;
        const std::string dir = "world" + std::to_string(w) + "/";
        auto opaqueRows = [&](const std::string& name, int fromBottom, int toBottom) {
            const Frame& f = frame(k, name);
            size_t seeThrough = 0;
            for (int y = f.h - toBottom; y < f.h - fromBottom; ++y)
                for (int x = 0; x < f.w; ++x)
                    seeThrough += texture.at(f.x + x, f.y + y)[3] < 255;
            return seeThrough;
        };
        EXPECT_EQ(opaqueRows(dir + "bg_street1.png", 0, frame(k, dir + "bg_street1.png").h), 0u) << dir;
        EXPECT_EQ(opaqueRows(dir + "bg_sky1.png", 0, k.tallest), 0u) << dir;
        // the far city starts 0.4 hud above the near one; up to there the near one must be solid
        EXPECT_EQ(opaqueRows(dir + "bg_city.png", 0, static_cast<int>(std::ceil(0.4 * k.hud)) + 1), 0u) << dir;
    }
}

// Made taller for 4:3 screens, the skies keep the drawing of the 5:3 screen
// at their bottom, where the game anchors them: at 16:9 nothing moves.
TEST_P(Geometry, TallerSkiesKeepTheirDrawingWhereTheGameShowsIt)
{
    const SizeClass& k = c();
    for (int w = 0; w < 3; ++w) {
        const bool far = w == 1; // the far sky of one world, the sky of the others
        PictureJob tall{"sky", k.width, far ? farSkyHeight(k, w) : k.tallest, static_cast<double>(k.lane),
                        [w, far](Canvas& cv) { far ? drawFarSky(cv, w) : drawSky(cv, w); }};
        PictureJob drawn = tall;
        drawn.height = far ? farSkyHeight(k, w, false) : k.height;
        tall.drawnHeight = drawn.height;
        tall.continueTop = !far;
        const Image a = renderPicture(tall, false), b = renderPicture(drawn, false);
        ASSERT_EQ(a.height, tall.height);
        const int extra = a.height - b.height;
        ASSERT_GT(extra, 0);
        for (int y = 0; y < b.height; y += 7)
            ASSERT_TRUE(std::equal(b.at(0, y), b.at(0, y) + 4 * b.width, a.at(0, y + extra))) << w << " row " << y;
        for (int x = 0; x < a.width; x += 13) {
            if (far)
                EXPECT_EQ(a.at(x, 0)[3], 0) << "clear above the clouds";
            else
                EXPECT_TRUE(std::equal(a.at(x, 0), a.at(x, 0) + 4, b.at(x, 0))) << "the sky's top colour goes on";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllClasses, Geometry, ::testing::Values("SD", "HD", "HDR"));

} // namespace
