/*
 * Checks that one TextBuffer, used again and again, gives back each formatted text whole, whether
 * or not it fits kRoom.
 */
#include "engine/base/TextBuffer.h"

#include <gtest/gtest.h>

using engine::TextBuffer;

TEST(TextBufferTest, FormatsTextsShorterAndLongerThanItsRoom)
{
    TextBuffer text;
    EXPECT_EQ(text.format("$%u", 120u), "$120");
    EXPECT_EQ(text.format("%s", ""), "");
    // Lengths on both sides of kRoom test the edge where the closing zero counts too.
    for (size_t length : {TextBuffer::kRoom - 1, TextBuffer::kRoom, TextBuffer::kRoom + 1, 3 * TextBuffer::kRoom}) {
        const std::string long_(length, 'x');
        EXPECT_EQ(text.format("%s", long_.c_str()), long_) << length;
        EXPECT_EQ(text.format("<%s>", long_.c_str()), "<" + long_ + ">") << length;
    }
    EXPECT_EQ(text.format("%ukm", 7u), "7km");
    EXPECT_EQ(text.str(), "7km");
}
