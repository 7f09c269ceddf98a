#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"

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
        dir = fs::temp_directory_path() / ("dravello-files-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir / "assets" / "img" / "HD");
        std::ofstream(dir / "assets" / "img" / "HD" / "both.txt") << "class";
        std::ofstream(dir / "assets" / "both.txt") << "plain";
        std::ofstream(dir / "assets" / "plain.txt") << "plain";
        fs::current_path(dir);
    }
    void TearDown() override
    {
        fs::current_path(saved);
        fs::remove_all(dir);
        FileUtils::getInstance().setSearchResolutionsOrder({});
        FileUtils::getInstance().setAssetsRoot(".");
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
