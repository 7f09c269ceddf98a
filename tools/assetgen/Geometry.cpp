/*
 * Turns sizes given in lanes into whole pixels for one size class: px does the rounding, the
 * picture heights go through it, and streetOffset and farSkyHeight build on the rounded street
 * height.
 */
#include "tools/assetgen/Geometry.h"

#include <cmath>

namespace assetgen {

const std::vector<SizeClass>& sizeClasses()
{
    static const std::vector<SizeClass> classes = {
        {"SD", "img/SD", 400, 240, 300, 8, 32},
        {"HD", "img/HD", 800, 480, 600, 16, 64},
        {"HDR", "img/HDR", 1600, 960, 1200, 32, 128},
    };
    return classes;
}

const SizeClass* findSizeClass(const std::string& name)
{
    // The match is exact, and the table is static, so the returned pointer stays valid; an unknown
    // name gives null.
    for (const SizeClass& c : sizeClasses())
        if (c.name == name)
            return &c;
    return nullptr;
}

int px(const SizeClass& c, double lanes) { return static_cast<int>(std::lround(lanes * c.lane)); }
int playerCarHeight(const SizeClass& c) { return px(c, geo::kPlayerCarH); }
int trafficHeight(const SizeClass& c) { return px(c, geo::kTrafficH); }
int personHeight(const SizeClass& c) { return px(c, geo::kPersonH); }
int boxHeight(const SizeClass& c) { return px(c, geo::kBoxH); }
int streetHeight(const SizeClass& c) { return px(c, geo::kStreetH); }
int cityHeight(const SizeClass& c) { return px(c, geo::kCityH); }

double streetOffset(const SizeClass& c, int world)
{
    const double h = streetHeight(c);
    return world == 1 ? h / 2.0 : h;
}

int farSkyHeight(const SizeClass& c, int world, bool toTallest)
{
    // SD, world 2, tallest screen: 300 - (38.4 + 50) = 211.6, rounded up to 212 so that no gap is
    // left.
    const double bottom = 1.2 * c.hud + streetOffset(c, world);
    return static_cast<int>(std::ceil((toTallest ? c.tallest : c.height) - bottom));
}

} // namespace assetgen
