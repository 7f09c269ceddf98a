// Recordings for --replay: any bytes parse or are refused with the line at
// fault, and what parses writes back to a recording that parses to the same
// events, clock and window.
#include "automation/Recording.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what.c_str());
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto r = parseRecording(text, error);
    if (!r) {
        if (error.rfind("line ", 0) != 0)
            fail("refusal without its line: \"" + error + "\"");
        return 0;
    }
    if (r->width < 1 || r->height < 1)
        fail("a window without area");
    uint64_t last = 0;
    for (const RecordedEvent& e : r->events) {
        if (e.frame < last)
            fail("events out of frame order");
        last = e.frame;
        if (!std::isfinite(e.x) || !std::isfinite(e.y))
            fail("a touch at a point that is not finite");
    }
    const std::string written = writeRecording(*r);
    std::string again_error;
    auto again = parseRecording(written, again_error);
    if (!again)
        fail("the written recording is refused: " + again_error);
    if (again->events != r->events || again->clock != r->clock || again->width != r->width ||
        again->height != r->height)
        fail("the written recording reads back differently");
    return 0;
}
