#include "engine/render/AlphaCoverage.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

using namespace engine;

namespace {

// A see-through picture of `format` with one texel of alpha `alpha` at (x, y).
SDL_Surface* oneTexel(Uint32 format, int w, int h, int x, int y, Uint8 alpha)
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, SDL_BITSPERPIXEL(format), format);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 0));
    SDL_Rect at{x, y, 1, 1};
    SDL_FillRect(s, &at, SDL_MapRGBA(s->format, 255, 255, 255, alpha));
    return s;
}

using Cell = std::pair<int, int>; // column, row

std::set<Cell> notClear(const AlphaCoverage& c)
{
    std::set<Cell> out;
    for (int r = 0; r < c.rows(); ++r)
        for (int col = 0; col < c.columns(); ++col)
            if (!c.isClear(col, r))
                out.insert({col, r});
    return out;
}

struct TexelCase {
    int x, y;
    Uint8 alpha;
    std::set<Cell> seen; // the cells that are not clear
};

} // namespace

class AlphaCoverageTest : public ::testing::TestWithParam<Uint32> {};

// A cell sees its own texels and those within two of its border: smooth
// scaling of a pixel over it may read them.
TEST_P(AlphaCoverageTest, ACellIsClearOnlyWhenNoTexelInItOrBesideItShows)
{
    const std::vector<TexelCase> cases = {
        {40, 40, 255, {{1, 1}}},
        {40, 40, 17, {{1, 1}}}, // faint still shows
        {40, 40, 0, {}},        // a colour without alpha does not
        {33, 40, 255, {{0, 1}, {1, 1}}},
        {34, 40, 255, {{1, 1}}},
        {30, 40, 255, {{0, 1}, {1, 1}}},
        {29, 40, 255, {{0, 1}}},
        {31, 63, 255, {{0, 1}, {1, 1}, {0, 2}, {1, 2}}},
        {0, 0, 255, {{0, 0}}},
        {99, 70, 255, {{3, 2}}}, // the last, narrower column and row
    };
    for (const TexelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "texel " << c.x << "," << c.y << " alpha " << int(c.alpha));
        SDL_Surface* s = oneTexel(GetParam(), 100, 71, c.x, c.y, c.alpha);
        ASSERT_TRUE(s);
        const AlphaCoverage coverage(s);
        SDL_FreeSurface(s);
        ASSERT_FALSE(coverage.empty());
        EXPECT_EQ(coverage.columns(), 4);
        EXPECT_EQ(coverage.rows(), 3);
        EXPECT_EQ(notClear(coverage), c.seen);
        EXPECT_EQ(coverage.clearCount(), 12 - c.seen.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, AlphaCoverageTest,
                         ::testing::Values(SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888,
                                           SDL_PIXELFORMAT_ARGB4444));

TEST(AlphaCoverage, PicturesWithoutAlphaHaveNoGrid)
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGB888);
    ASSERT_TRUE(s);
    EXPECT_TRUE(AlphaCoverage(s).empty());
    SDL_FreeSurface(s);
    EXPECT_TRUE(AlphaCoverage(nullptr).empty());
    EXPECT_FALSE(AlphaCoverage(nullptr).isClear(0, 0));
}
