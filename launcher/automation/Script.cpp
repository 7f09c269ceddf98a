/*
 * Turns the text of an input script into commands stamped with frames, in one pass from top to
 * bottom. Each line loses its comment, is split into words and is matched to a command, while a
 * running frame counter moves forward through waits and @ prefixes. The counter never goes back,
 * so the commands come out in frame order. The first bad line ends the parse and drops the
 * commands gathered before it; a text without commands gives an empty list, not a failure.
 */
#include "Script.h"

#include "engine/input/KeyCode.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// The words are views into the line, so they last only as long as the script text. Counting \r as
// a separator lets files with CRLF line ends parse the same.
std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The whole word must be digits: signs, trailing characters and values beyond 64 bits fail. After
// a failure out may still have changed, as "12x" stores 12.
bool parseUnsigned(std::string_view s, uint64_t& out)
{
    if (s.empty())
        return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// "640" in design units or "25%" of the screen.
bool parseCoordinate(std::string_view s, float& out, bool& fraction)
{
    fraction = !s.empty() && s.back() == '%';
    if (fraction)
        s.remove_suffix(1);
    if (s.empty() || s.size() > 32)
        return false;
    // strtod needs a terminated string, which a view doesn't promise.
    std::string copy(s);
    char* end = nullptr;
    double v = std::strtod(copy.c_str(), &end);
    // The end check refuses leftovers such as "12px", and isfinite refuses "nan" and "inf", which
    // strtod accepts.
    if (end != copy.c_str() + copy.size() || !std::isfinite(v) || std::fabs(v) > 1e6)
        return false;
    out = static_cast<float>(fraction ? v / 100.0 : v);
    return true;
}

} // namespace

std::optional<int32_t> keyCodeForName(std::string_view name)
{
    if (name == "back" || name == "escape")
        return engine::kKeyBack;
    if (name == "menu")
        return engine::kKeyMenu;
    if (name == "up")
        return SDLK_UP;
    if (name == "down")
        return SDLK_DOWN;
    if (name == "left")
        return SDLK_LEFT;
    if (name == "right")
        return SDLK_RIGHT;
    if (name == "space")
        return SDLK_SPACE;
    if (name == "enter")
        return SDLK_RETURN;
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
        return static_cast<int32_t>(name[0]);
    // A digit is a code, not a character: "5" gives 5. The limit is the largest int32_t, so the
    // cast keeps the value.
    uint64_t n = 0;
    if (parseUnsigned(name, n) && n <= 0x7fffffff)
        return static_cast<int32_t>(n);
    return std::nullopt;
}

std::optional<std::vector<ScriptCommand>> parseScript(std::string_view text, std::string& error)
{
    std::vector<ScriptCommand> out;
    uint64_t frame = 0;
    size_t lineNo = 0;
    constexpr uint64_t kMaxFrame = 1ull << 40;
    while (!text.empty()) {
        // Blank and comment lines count too, so the number in an error matches the text.
        ++lineNo;
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        auto w = words(line);
        if (w.empty())
            continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return std::nullopt;
        };
        size_t at = 0;
        if (w[0].front() == '@') {
            uint64_t f = 0;
            if (!parseUnsigned(w[0].substr(1), f) || f > kMaxFrame)
                return fail("bad frame number " + std::string(w[0]));
            if (f < frame)
                return fail("frame " + std::to_string(f) + " is before the line above");
            frame = f;
            at = 1;
            // Also keeps w[at] below in range.
            if (w.size() == 1)
                return fail("a frame number needs a command");
        }
        std::string_view cmd = w[at];
        size_t argc = w.size() - at - 1;
        ScriptCommand c;
        c.frame = frame;
        if (cmd == "wait") {
            uint64_t n = 0;
            if (argc != 1 || !parseUnsigned(w[at + 1], n) || n > kMaxFrame)
                return fail("wait wants a number of frames");
            // Both terms are at most kMaxFrame, so the sum can't wrap before the check. "@600 wait
            // 30" puts the next command at 630.
            frame += n;
            if (frame > kMaxFrame)
                return fail("the script runs too long");
            continue;
        }
        if (cmd == "tap" || cmd == "down" || cmd == "move" || cmd == "up") {
            c.kind = cmd == "tap"    ? ScriptCommand::Kind::Tap
                     : cmd == "down" ? ScriptCommand::Kind::Down
                     : cmd == "move" ? ScriptCommand::Kind::Move
                                     : ScriptCommand::Kind::Up;
            // The count is tested first, so the words read after it exist.
            if (argc != 2 || !parseCoordinate(w[at + 1], c.x, c.xFraction) ||
                !parseCoordinate(w[at + 2], c.y, c.yFraction))
                return fail(std::string(cmd) + " wants x and y, in design units or as N%");
        } else if (cmd == "key") {
            std::optional<int32_t> k;
            if (argc != 1 || !(k = keyCodeForName(w[at + 1])))
                return fail("key wants a key name or code");
            c.kind = ScriptCommand::Kind::Key;
            c.key = *k;
        } else if (cmd == "screenshot") {
            if (argc != 1)
                return fail("screenshot wants one file name");
            // Without the unsigned cast, UTF-8 bytes could be negative and count as control
            // characters.
            if (std::any_of(w[at + 1].begin(), w[at + 1].end(),
                            [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f; }))
                return fail("a screenshot's file name has no control characters");
            c.kind = ScriptCommand::Kind::Screenshot;
            c.file = std::string(w[at + 1]);
        } else if (cmd == "quit") {
            if (argc != 0)
                return fail("quit takes nothing");
            c.kind = ScriptCommand::Kind::Quit;
        } else {
            return fail("unknown command " + std::string(cmd));
        }
        out.push_back(std::move(c));
    }
    return out;
}
