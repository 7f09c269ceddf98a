/*
 * Converts input recordings to and from a line-based text: a version line, a clock line, a window
 * line, then one line per event. The header and the events have writers of their own, so a caller
 * can append events as they happen, and writeRecording() joins the two. parseRecording() checks
 * every line and stops at the first bad one, naming its number, so a caller gets a complete
 * recording or none.
 */
#include "Recording.h"

#include "Limits.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

const char* kindName(RecordedEvent::Kind k)
{
    switch (k) {
    case RecordedEvent::Kind::Down: return "down";
    case RecordedEvent::Kind::Move: return "move";
    case RecordedEvent::Kind::Up: return "up";
    case RecordedEvent::Kind::Cancel: return "cancel";
    case RecordedEvent::Kind::Press: return "press";
    case RecordedEvent::Kind::Release: return "release";
    }
    return "?";
}

} // namespace

std::string writeRecordingHeader(const Recording& r)
{
    return "dravello-recording 1\nclock " + r.clock + "\nwindow " + std::to_string(r.width) + "x" +
           std::to_string(r.height) + "\n";
}

std::string writeRecordedEvent(const RecordedEvent& e)
{
    // Ample for the longest line: 20 digits of frame, "cancel", an id of 11 characters and two
    // numbers of up to 15 each.
    char buf[128];
    if (e.kind == RecordedEvent::Kind::Press || e.kind == RecordedEvent::Kind::Release)
        std::snprintf(buf, sizeof buf, "%" PRIu64 " %s %" PRId32 "\n", e.frame, kindName(e.kind), e.key);
    else
        // %.9g keeps every bit of a float, so a replay lands on the same point.
        std::snprintf(buf, sizeof buf, "%" PRIu64 " %s %" PRId32 " %.9g %.9g\n", e.frame, kindName(e.kind), e.id,
                      static_cast<double>(e.x), static_cast<double>(e.y));
    return buf;
}

std::string writeRecording(const Recording& r)
{
    std::string out = writeRecordingHeader(r);
    for (const auto& e : r.events)
        out += writeRecordedEvent(e);
    return out;
}

std::optional<Recording> parseRecording(std::string_view text, std::string& error)
{
    Recording r;
    std::istringstream in{std::string(text)};
    std::string line;
    size_t lineNo = 0;
    // Sets the error with the current line number and yields nullopt, so each check below can
    // return its result directly.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return std::nullopt;
    };
    bool header = false, clock = false, window = false;
    uint64_t lastFrame = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // getline leaves the carriage return of a Windows line ending in place; without this the
        // version line would not match.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (!header) {
            if (line != "dravello-recording 1")
                return fail("not a Dravello recording (version 1)");
            header = true;
            continue;
        }
        std::istringstream ls(line);
        std::string first;
        ls >> first;
        if (first == "clock") {
            // Only the length is checked here; Session::prepare() parses the time itself.
            if (!(ls >> r.clock) || r.clock.size() > 32)
                return fail("bad clock");
            clock = true;
            continue;
        }
        if (first == "window") {
            std::string size;
            int w = 0, h = 0;
            char x = 0;
            ls >> size;
            std::istringstream ss(size);
            // For "1280x720" this reads 1280, the letter x and 720. Sizes outside the limits are
            // refused here because the window is later opened at this size.
            if (!(ss >> w >> x >> h) || x != 'x' || !limits::windowSizeAllowed(w, h))
                return fail("bad window size (from " + std::to_string(limits::kMinWidth) + "x" +
                            std::to_string(limits::kMinHeight) + " to " + std::to_string(limits::kMaxWidth) + "x" +
                            std::to_string(limits::kMaxHeight) + ")");
            r.width = w;
            r.height = h;
            window = true;
            continue;
        }
        RecordedEvent e;
        char* end = nullptr;
        unsigned long long f = std::strtoull(first.c_str(), &end, 10);
        // strtoull accepts a minus sign and wraps the value around, hence the separate test for
        // it. The end pointer refuses text such as "12a", and a line of blanks leaves first empty.
        if (first.empty() || *end != '\0' || first[0] == '-')
            return fail("bad frame number");
        e.frame = f;
        // Several events may share a frame, but a lower number is refused: the replay walks the
        // list in order and would hold an early event back behind a later one.
        if (e.frame < lastFrame)
            return fail("frames go backwards");
        lastFrame = e.frame;
        std::string kind;
        ls >> kind;
        if (kind == "press" || kind == "release") {
            e.kind = kind == "press" ? RecordedEvent::Kind::Press : RecordedEvent::Kind::Release;
            long long key = 0;
            // Read as a wider type, so that a value beyond 32 bits is refused and not cut down to
            // some other key.
            if (!(ls >> key) || key < INT32_MIN || key > INT32_MAX)
                return fail("bad key code");
            e.key = static_cast<int32_t>(key);
        } else if (kind == "down" || kind == "move" || kind == "up" || kind == "cancel") {
            e.kind = kind == "down"   ? RecordedEvent::Kind::Down
                     : kind == "move" ? RecordedEvent::Kind::Move
                     : kind == "up"   ? RecordedEvent::Kind::Up
                                      : RecordedEvent::Kind::Cancel;
            long long id = 0;
            double x = 0, y = 0;
            // NaN fails no comparison with a bound, so finiteness is tested separately. The bound
            // of a million also keeps the conversion to float below in range.
            if (!(ls >> id >> x >> y) || id < 0 || id > 64 || !std::isfinite(x) || !std::isfinite(y) ||
                std::fabs(x) > 1e6 || std::fabs(y) > 1e6)
                return fail("bad touch");
            e.id = static_cast<int32_t>(id);
            e.x = static_cast<float>(x);
            e.y = static_cast<float>(y);
        } else {
            return fail("unknown event " + kind);
        }
        std::string extra;
        if (ls >> extra)
            return fail("trailing text");
        r.events.push_back(e);
    }
    if (!header)
        return fail("empty file");
    // The clock and window lines may come in either order, so their presence is checked only once
    // everything has been read.
    if (!clock || !window)
        return fail("the header needs clock and window lines");
    return r;
}
