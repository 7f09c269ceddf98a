// Input scripts of the launcher (--script): any bytes parse or are refused
// with the line at fault, and what parses is safe to run.
#include "automation/Script.h"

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
    auto script = parseScript(text, error);
    if (!script) {
        // "line N: why", N one of the file's lines.
        size_t lines = 1;
        for (char c : text)
            lines += c == '\n';
        unsigned long n = 0;
        int used = 0;
        if (std::sscanf(error.c_str(), "line %lu: %n", &n, &used) != 1 || used == 0 || n < 1 || n > lines ||
            error.size() <= static_cast<size_t>(used))
            fail("refusal without its line: \"" + error + "\"");
        return 0;
    }
    uint64_t last = 0;
    for (const ScriptCommand& c : *script) {
        // The session runs commands in frame order and waits at most this long.
        if (c.frame < last)
            fail("commands out of frame order");
        if (c.frame > (1ull << 40))
            fail("a frame beyond the longest wait");
        last = c.frame;
        if (!std::isfinite(c.x) || !std::isfinite(c.y))
            fail("a point that is not finite");
        if (c.kind == ScriptCommand::Kind::Screenshot && c.file.empty())
            fail("a screenshot without a file name");
    }
    return 0;
}
