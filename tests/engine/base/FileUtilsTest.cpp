/*
 * Checks how FileUtils turns a name into a path and reads it, first against a small tree of real
 * files, then against an opener that stands in for the disk. FileUtils is one shared instance, so
 * whatever a test sets would reach the next one. The fixture therefore builds a fresh folder,
 * works inside it, and afterwards puts back the working directory and resets search order, root
 * and opener.
 */
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using engine::FileUtils;

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::setLogQuiet(true);
        saved = fs::current_path();
        // The random number keeps test processes running side by side out of each other's folder.
        dir = fs::temp_directory_path() / ("dravello-files-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir / "assets" / "img" / "HD");
        // both.txt exists twice with different contents, so the text read tells which copy was
        // found. plain.txt lies only in the root and can be reached only by falling back to it.
        std::ofstream(dir / "assets" / "img" / "HD" / "both.txt") << "class";
        std::ofstream(dir / "assets" / "both.txt") << "plain";
        std::ofstream(dir / "assets" / "plain.txt") << "plain";
        fs::current_path(dir);
    }
    void TearDown() override
    {
        // Step out before deleting: some systems refuse to remove the current directory.
        fs::current_path(saved);
        fs::remove_all(dir);
        FileUtils::getInstance().setSearchResolutionsOrder({});
        FileUtils::getInstance().setAssetsRoot(".");
        FileUtils::getInstance().setOpener(nullptr);
    }
    fs::path saved, dir;
};

TEST_F(FileUtilsTest, ResourceFoldersComeBeforeThePlainName)
{
    FileUtils& f = FileUtils::getInstance();
    f.setAssetsRoot("assets");
    f.setSearchResolutionsOrder({"img/HD"});
    EXPECT_EQ(f.getContents("both.txt").value_or(""), "class");
    EXPECT_EQ(f.getContents("plain.txt").value_or(""), "plain");
    EXPECT_FALSE(f.getContents("missing.txt"));
    EXPECT_FALSE(f.isFileExist(""));
}

TEST_F(FileUtilsTest, AFoundPathFindsItselfAgainWithARelativeRoot)
{
    FileUtils& f = FileUtils::getInstance();
    f.setAssetsRoot("assets");
    f.setSearchResolutionsOrder({"img/HD"});
    EXPECT_TRUE(fs::path(f.getAssetsRoot()).is_absolute());
    std::string found = f.fullPathForFilename("both.txt");
    ASSERT_FALSE(found.empty());
    // A sheet's picture is looked up by the path the sheet was found at.
    EXPECT_EQ(f.fullPathForFilename(found), found);
}

TEST_F(FileUtilsTest, AFolderIsNoFile)
{
    FileUtils& f = FileUtils::getInstance();
    f.setAssetsRoot("assets");
    // SetUp created this folder, so the answer is no because it is a folder, not because the name
    // is absent.
    EXPECT_FALSE(f.isFileExist("img"));
    EXPECT_EQ(f.openFile("img/HD"), nullptr);
}

// Assets that are no files on disk (an APK's, an archive's) are found and read
// through the opener, under the same names and resource folders.
TEST_F(FileUtilsTest, TheOpenerServesEveryLookupAndRead)
{
    // SDL_RWFromConstMem reads the bytes in place without a copy, so they must outlive the stream.
    static const std::string kPicture = "class picture";
    std::vector<std::string> asked;
    FileUtils& f = FileUtils::getInstance();
    f.setAssetsRoot("");
    f.setSearchResolutionsOrder({"img/HD"});
    f.setOpener([&](const std::string& path) -> SDL_RWops* {
        asked.push_back(path);
        return path == "img/HD/car.png" ? SDL_RWFromConstMem(kPicture.data(), int(kPicture.size())) : nullptr;
    });
    EXPECT_EQ(f.getContents("car.png").value_or(""), kPicture);
    // One entry means the first folder's hit ended the search and the file was opened just once
    // for both finding and reading.
    EXPECT_EQ(asked, (std::vector<std::string>{"img/HD/car.png"}));
    EXPECT_EQ(f.fullPathForFilename("car.png"), "img/HD/car.png");
    EXPECT_EQ(f.fullPathForFilename(f.fullPathForFilename("car.png")), "img/HD/car.png");
    asked.clear();
    EXPECT_FALSE(f.getContents("plain.txt")) << "the folder on disk is not asked";
    EXPECT_EQ(asked, (std::vector<std::string>{"img/HD/plain.txt", "plain.txt"}));
    // The opener refers to the local list asked, so it has to go before the test returns; TearDown
    // would come too late for that.
    f.setOpener(nullptr);
    f.setAssetsRoot("assets");
    EXPECT_EQ(f.getContents("plain.txt").value_or(""), "plain");
}
