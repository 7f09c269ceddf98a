// Pictures written and read back: every pixel as it was, whichever colour type
// the writer chose (opaque pictures go without alpha).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "tools/assetgen/Image.h"

using namespace assetgen;
namespace fs = std::filesystem;

namespace {

struct PngCase {
    const char* name;
    int alphaAt;    // pixel index given `alpha`, or -1 for none
    uint8_t alpha;  // its alpha
    int colourType; // what the file's header must say: 2 RGB, 6 RGBA
};

void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }

class PngRoundTrip : public testing::TestWithParam<PngCase> {};

TEST_P(PngRoundTrip, ReadsBackEveryPixelWithTheColourTypeItNeeds)
{
    const PngCase& c = GetParam();
    Image img(7, 5);
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        img.rgba[i] = static_cast<uint8_t>(i * 7);
        img.rgba[i + 1] = static_cast<uint8_t>(255 - i);
        img.rgba[i + 2] = static_cast<uint8_t>(i * 3 + 1);
        img.rgba[i + 3] = 255;
    }
    if (c.alphaAt >= 0)
        img.rgba[static_cast<size_t>(c.alphaAt) * 4 + 3] = c.alpha;

    const fs::path path = fs::temp_directory_path() / ("assetgen-png-" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(writePng(img, path.string(), &error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), 25u);
    EXPECT_EQ(bytes[25], c.colourType); // IHDR's colour type
    Image back;
    ASSERT_TRUE(readPng(path.string(), back, &error)) << error;
    fs::remove(path);
    EXPECT_EQ(back.width, img.width);
    EXPECT_EQ(back.height, img.height);
    EXPECT_TRUE(back.rgba == img.rgba);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PngRoundTrip,
                         testing::Values(PngCase{"Opaque", -1, 255, 2}, PngCase{"OneTranslucentPixel", 34, 254, 6},
                                         PngCase{"FirstPixelClear", 0, 0, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
