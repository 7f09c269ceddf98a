#pragma once
// Picture sizes of every size class, derived from the game's layout units.
// GEOMETRY.md beside this file explains where each factor comes from.
#include <string>
#include <vector>

namespace assetgen {

struct SizeClass {
    std::string name;   // "SD", "HD", "HDR"
    std::string folder; // "img/SD" ...
    int width;          // class width in pixels (400, 800, 1600)
    int height;         // class height in pixels (240, 480, 960): a 5:3 screen
    int tallest;        // height of the tallest screen shape, 4:3 (300, 600, 1200)
    int lane;           // lane spacing in pixels (8, 16, 32)
    int hud;            // HUD bar height in pixels (32, 64, 128)
};

const std::vector<SizeClass>& sizeClasses();
const SizeClass* findSizeClass(const std::string& name);

// Heights in lanes. A picture's pixel size is round(factor * lane).
namespace geo {
constexpr double kPlayerCarH = 1.65; // every player car picture (body without wheels)
constexpr double kTrafficH = 4.25;   // every traffic picture: player height + 2.6 lanes
constexpr double kPersonH = 2.525;   // every roadside character frame
constexpr double kBoxH = 2.65;       // the surprise box, drawing at the bottom, room above
constexpr double kStreetH = 6.2;     // street tile: near pavement, 4 lanes, far pavement
constexpr double kCityH = 11.0;      // skyline / hills tile
constexpr double kHudFactor = 1.02;  // street lower edge = hudFactor * hud
// Street bands, in lanes above the street picture's lower edge.
constexpr double kNearKerb = 0.50;    // top of the near pavement
constexpr double kRoadNear = 0.62;    // first asphalt row
constexpr double kRoadFar = 4.60;     // last asphalt row
constexpr double kFarPavement = 4.75; // far pavement begins
constexpr double kFarPavementEnd = 5.85;
// The lines painted on the asphalt, bottom to top: the near edge line, the
// three lane dashes and the far edge line. Each lane's band lies between two
// of them, centred on where the traffic and the player's wheels stand.
constexpr double kLaneLines[5] = {0.67, 1.50, 2.50, 3.50, 4.42};
} // namespace geo

// Pixel sizes shared by the generator and the geometry test.
int px(const SizeClass& c, double lanes);
int playerCarHeight(const SizeClass& c);
int trafficHeight(const SizeClass& c);
int personHeight(const SizeClass& c);
int boxHeight(const SizeClass& c);
int streetHeight(const SizeClass& c);
int cityHeight(const SizeClass& c);
// Street offset S of a world: the whole street height, or half of it in world 1.
double streetOffset(const SizeClass& c, int world);
// The far sky layer reaches from its lower edge (1.2 hud + S) to the top of the
// screen: of a 5:3 screen (`toTallest` false, the part the game was drawn for)
// or of the tallest screen.
int farSkyHeight(const SizeClass& c, int world, bool toTallest = true);

} // namespace assetgen
