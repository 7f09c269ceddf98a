/*
 * Tests how parseScript turns script text into commands, each stamped with its frame, and how its
 * error messages name the line at fault.
 */
#include "launcher/automation/Script.h"

#include "engine/input/KeyCode.h"

#include <gtest/gtest.h>

TEST(ScriptTest, CommandsLandOnTheirFrames)
{
    std::string err;
    auto s = parseScript("# demo\n"
                         "wait 180\n"
                         "tap 25% 50%\n"
                         "wait 30   # half a second\n"
                         "key back\n"
                         "@600 screenshot out.png\n"
                         "down 10 20\n"
                         "quit\n",
                         err);
    ASSERT_TRUE(s) << err;
    // Of the eight lines, the comment and the two waits give no command of their own.
    ASSERT_EQ(s->size(), 5u);
    EXPECT_EQ((*s)[0].frame, 180u);
    EXPECT_EQ((*s)[0].kind, ScriptCommand::Kind::Tap);
    EXPECT_TRUE((*s)[0].xFraction);
    EXPECT_FLOAT_EQ((*s)[0].x, 0.25f);
    EXPECT_FLOAT_EQ((*s)[0].y, 0.5f);
    // Waits add up: 180 + 30 = 210. @600 then sets the frame outright, and the down and quit after
    // it stay on 600.
    EXPECT_EQ((*s)[1].frame, 210u);
    EXPECT_EQ((*s)[1].key, engine::kKeyBack);
    EXPECT_EQ((*s)[2].frame, 600u);
    EXPECT_EQ((*s)[2].file, "out.png");
    EXPECT_EQ((*s)[3].frame, 600u);
    EXPECT_FALSE((*s)[3].xFraction);
    EXPECT_FLOAT_EQ((*s)[3].y, 20);
    EXPECT_EQ((*s)[4].kind, ScriptCommand::Kind::Quit);
}

TEST(ScriptTest, BadLinesNameTheirLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c :
         {Case{"tap 1\n", "line 1: tap wants x and y"}, Case{"wait 5\nfly 1 2\n", "line 2: unknown command fly"},
          Case{"@100 tap 1 1\n@50 tap 1 1\n", "line 2: frame 50 is before"},
          Case{"key nosuchkey\n", "line 1: key wants"}, Case{"wait -3\n", "line 1: wait wants"},
          Case{"tap nan 3\n", "line 1: tap wants"}, Case{"@12x tap 1 1\n", "line 1: bad frame number"}}) {
        std::string err;
        EXPECT_FALSE(parseScript(c.text, err)) << c.text;
        // rfind from position 0 can match only at the start, so the expected text is a prefix and
        // the rest of the message may vary.
        EXPECT_EQ(err.rfind(c.error, 0), 0u) << c.text << " gave: " << err;
    }
}
