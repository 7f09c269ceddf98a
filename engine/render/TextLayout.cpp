#include "engine/render/TextLayout.h"

namespace engine {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t'; }

// Wraps the paragraph [begin, end) of the text (no "\n" inside).
void wrapParagraph(std::string_view text, size_t begin, size_t end, float maxWidth, const MeasureText& measure,
                   std::vector<TextLine>& lines)
{
    auto width = [&](size_t b, size_t e) { return measure(text.substr(b, e - b)); };
    const float whole = width(begin, end);
    if (maxWidth <= 0 || whole <= maxWidth) {
        lines.push_back({begin, end, whole});
        return;
    }
    // Leading spaces belong to the first line, as typed.
    size_t lineBegin = begin;
    size_t lineEnd = begin; // end of the line's last word so far
    float lineWidth = 0;
    size_t at = begin;
    while (at < end && isSpace(text[at]))
        ++at;
    while (at < end) {
        size_t wordEnd = at;
        while (wordEnd < end && !isSpace(text[wordEnd]))
            ++wordEnd;
        // The first word of a line stays on it however wide it is.
        const float w = width(lineBegin, wordEnd);
        if (lineEnd > lineBegin && w > maxWidth) {
            lines.push_back({lineBegin, lineEnd, lineWidth});
            lineBegin = at;
            lineWidth = width(at, wordEnd);
        } else {
            lineWidth = w;
        }
        lineEnd = wordEnd;
        at = wordEnd;
        while (at < end && isSpace(text[at]))
            ++at;
    }
    // Spaces after the last word stay with it, as typed.
    if (end > lineEnd)
        lineWidth = width(lineBegin, end);
    lines.push_back({lineBegin, end, lineWidth});
}

} // namespace

std::vector<TextLine> breakLines(std::string_view text, float maxWidth, const MeasureText& measure)
{
    std::vector<TextLine> lines;
    breakLines(text, maxWidth, measure, lines);
    return lines;
}

void breakLines(std::string_view text, float maxWidth, const MeasureText& measure, std::vector<TextLine>& lines)
{
    lines.clear();
    size_t begin = 0;
    while (true) {
        size_t newline = text.find('\n', begin);
        size_t end = newline == std::string_view::npos ? text.size() : newline;
        if (end == begin)
            lines.push_back({begin, end, 0});
        else
            wrapParagraph(text, begin, end, maxWidth, measure, lines);
        // A "\n" at the very end closes the last line and opens none.
        if (newline == std::string_view::npos || newline + 1 == text.size())
            break;
        begin = newline + 1;
    }
}

} // namespace engine
