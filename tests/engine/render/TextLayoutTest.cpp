/*
 * Checks how breakLines splits a text into lines for a given width, with measuring functions that
 * need no font. A table of cases runs through linesOf, which turns the returned ranges back into
 * strings, and a separate test uses a measure that is not additive.
 */
#include "engine/render/TextLayout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Every byte one unit wide: widths are counts of characters.
float byteWidth(std::string_view run) { return static_cast<float>(run.size()); }

// Cuts each line out of the text by its begin and end offsets. The width check is an EXPECT
// because an ASSERT cannot be used in a function that returns a value.
std::vector<std::string> linesOf(const std::string& text, float maxWidth)
{
    std::vector<std::string> out;
    for (const TextLine& line : breakLines(text, maxWidth, byteWidth)) {
        out.push_back(text.substr(line.begin, line.end - line.begin));
        EXPECT_FLOAT_EQ(line.width, static_cast<float>(line.end - line.begin)) << out.back();
    }
    return out;
}

struct Case {
    const char* what;
    std::string text;
    float maxWidth;
    std::vector<std::string> lines;
};

// GoogleTest finds this by argument lookup and prints the description instead of the struct's
// bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class BreakLines : public ::testing::TestWithParam<Case> {};

TEST_P(BreakLines, BreaksOnlyBetweenWords)
{
    const Case& c = GetParam();
    EXPECT_EQ(linesOf(c.text, c.maxWidth), c.lines) << c.what;
}

// A width of 0 means no limit. With 10, "Get your" takes 8 and fits, while "Get your daily" would
// take 14, so "daily" moves down. The generated names use the index because test names may not
// contain spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    TextLayout, BreakLines,
    ::testing::Values(
        Case{"no width: only newlines break",
             "Get your daily reward!\nThe more",
             0,
             {"Get your daily reward!", "The more"}},
        Case{"a text that fits stays one line", "Exit", 10, {"Exit"}},
        Case{"wraps at the last space that fits", "Get your daily reward", 10, {"Get your", "daily", "reward"}},
        Case{"a word wider than the box stays whole", "reward! The more", 4, {"reward!", "The", "more"}},
        Case{"punctuation stays with its word", "your reward! The", 8, {"your", "reward!", "The"}},
        Case{"spaces at a wrap are dropped", "ab   cd", 3, {"ab", "cd"}},
        Case{"spaces inside a line are kept", "Distance  1234m", 0, {"Distance  1234m"}},
        Case{"leading spaces stay on the first line", "  ab cd", 5, {"  ab", "cd"}},
        Case{"leading newlines give empty lines", "\n\nTotal Coins $0", 0, {"", "", "Total Coins $0"}},
        Case{"a closing newline opens no line", "is already unlocked!\n", 0, {"is already unlocked!"}},
        Case{"two closing newlines leave one empty line", "ab\n\n", 0, {"ab", ""}},
        Case{"each paragraph wraps on its own", "aa bb\ncc dd ee", 5, {"aa bb", "cc dd", "ee"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return "Case" + std::to_string(info.index); });

TEST(TextLayout, MeasuresWholeRunsSoKerningCounts)
{
    // A measure where a pair is narrower than its parts: the break follows the
    // measured run, not the sum of the words.
    auto kerned = [](std::string_view run) { return static_cast<float>(run.size()) - (run.size() > 4 ? 2.f : 0.f); };
    // The whole run measures 5 - 2 = 3 and fits in 3.5; adding up "ab", the space and "cd" would
    // give 5 and a break.
    std::vector<TextLine> lines = breakLines("ab cd", 3.5f, kerned);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FLOAT_EQ(lines[0].width, 3);
}

} // namespace
