#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace engine {

// One line of a laid-out text: the bytes [begin, end) of the text, without
// the break itself (the "\n", or the spaces where the line wrapped).
struct TextLine {
    size_t begin = 0;
    size_t end = 0;
    float width = 0; // as the measure gave it
};

// The width of a run of UTF-8 text, in the units of the wrap width.
using MeasureText = std::function<float(std::string_view)>;

// Breaks a text into lines: always at "\n" (one at the very end opens no
// new line); with maxWidth > 0 also at the
// spaces before a word that would run past it. A line only ever breaks
// between words: a word wider than maxWidth stays whole on a line of its own.
// Spaces at a wrap are dropped; every other space stays where it is.
std::vector<TextLine> breakLines(std::string_view text, float maxWidth, const MeasureText& measure);
// The same into `lines` (emptied first), which keeps its room between calls.
void breakLines(std::string_view text, float maxWidth, const MeasureText& measure, std::vector<TextLine>& lines);

} // namespace engine
