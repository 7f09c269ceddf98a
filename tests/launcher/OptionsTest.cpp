/*
 * Tests that parseOptions turns a command line into LaunchOptions, with defaults for whatever is
 * left out, and gives no value but a message in err when an argument can't be used.
 */
#include "launcher/Options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
std::optional<LaunchOptions> parse(std::vector<const char*> args, std::string& err)
{
    // Takes the place of argv[0], the program's name. No null pointer follows the last argument,
    // so the parser has to stop at the count.
    args.insert(args.begin(), "dravello");
    return parseOptions(static_cast<int>(args.size()), args.data(), err);
}
} // namespace

TEST(OptionsTest, DefaultsAndValues)
{
    std::string err;
    auto o = parse({}, err);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->width, 1280);
    EXPECT_EQ(o->height, 720);
    EXPECT_FALSE(o->headless);
    o = parse({"--window", "800x480", "--headless", "--frames", "300", "--data-dir", "/tmp/x", "--mute"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->width, 800);
    EXPECT_EQ(o->height, 480);
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->frames, 300);
    EXPECT_EQ(o->dataDir, "/tmp/x");
    EXPECT_TRUE(o->mute);
}

TEST(OptionsTest, BadValuesAreRefusedWithAReason)
{
    for (std::vector<const char*> args : {std::vector<const char*>{"--window", "10x10"},
                                          {"--window", "800"},
                                          {"--window"},
                                          {"--frames", "-1"},
                                          {"--frames", "12abc"},
                                          {"--bogus"}}) {
        // A new string for each case keeps an earlier message from passing the check below.
        std::string err;
        EXPECT_FALSE(parse(args, err));
        EXPECT_FALSE(err.empty());
    }
}
