// The installed fonts, and that the generator makes the same bytes every time.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "tests/tools/assetgen/BuiltAssets.h"
#include "tools/assetgen/AssetNames.h"
#include "tools/assetgen/Build.h"
#include "tools/assetgen/Draw.h"

using namespace assetgen;
using namespace assettest;
namespace fs = std::filesystem;

namespace {

// Gives the file's raw bytes. A file that can't be opened gives an empty string, not an error, so
// callers have to check the contents themselves.
std::string slurp(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(Fonts, BothFontsLoadWithTheirLicenceBesideThemAndCoverTheGamesText)
{
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    for (const std::string& name : fontNames()) {
        const fs::path path = fs::path(assetsDir()) / name;
        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Face(lib, path.c_str(), 0, &face), 0) << name;
        // every printable ASCII character: the game's texts use only ASCII
        for (char ch = ' ' + 1; ch < 127; ++ch)
            EXPECT_NE(FT_Get_Char_Index(face, ch), 0u) << name << " lacks " << ch;
        FT_Done_Face(face);
        fs::path licence = path;
        // The licence is named after the font without its extension: Name.ttf goes with
        // Name-LICENSE.txt. If it is missing, the text read is empty and the search below fails.
        licence.replace_filename(path.stem().string() + "-LICENSE.txt");
        const std::string text = slurp(licence);
        EXPECT_NE(text.find("OFL-1.1"), std::string::npos) << licence;
    }
    FT_Done_FreeType(lib);
}

TEST(Generator, SameInputsGiveTheSameBytes)
{
    // The process id keeps two test processes running at once from writing into the same
    // directory.
    const fs::path base = fs::temp_directory_path() / ("assetgen-twice-" + std::to_string(::getpid()));
    std::string error;
    ASSERT_TRUE(loadFonts(assetsDir() + "/" + fontNames()[0], assetsDir() + "/" + fontNames()[1], &error)) << error;
    const SizeClass& sd = *findSizeClass("SD");
    ASSERT_TRUE(buildSizeClass(sd, (base / "a").string(), &error)) << error;
    ASSERT_TRUE(buildSizeClass(sd, (base / "b").string(), &error)) << error;
    for (const SheetNames& s : sheetNames()) {
        for (const std::string& file : {s.plist, s.texture}) {
            const std::string a = slurp(base / "a" / sd.folder / file), b = slurp(base / "b" / sd.folder / file);
            // Two missing files would both read as empty and compare equal, so emptiness is
            // checked first.
            EXPECT_FALSE(a.empty()) << file;
            // Comparing inside EXPECT_TRUE keeps a failure to the file's name; EXPECT_EQ would
            // print the contents of both files, PNG bytes included.
            EXPECT_TRUE(a == b) << file << " differs between two runs";
            // and the build's own copy came from the same generator
            EXPECT_TRUE(a == slurp(fs::path(assetsDir()) / sd.folder / file)) << file << " differs from the build";
        }
    }
    fs::remove_all(base);
}
