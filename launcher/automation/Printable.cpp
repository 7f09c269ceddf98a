/*
 * Turns arbitrary bytes into text fit for a log line: printable() walks the input from the front,
 * copies each whole character that printableSequence() accepts, and otherwise escapes a single
 * byte and tries again.
 */
#include "Printable.h"

#include <cstdio>

namespace {

// Length of the well-formed UTF-8 sequence of a printable character at the
// start of `s`, or 0.
size_t printableSequence(std::string_view s)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    if (lead >= 0x20 && lead < 0x7f)
        return 1;
    const size_t n = lead >= 0xc2 && lead <= 0xdf   ? 2
                     : lead >= 0xe0 && lead <= 0xef ? 3
                     : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                    : 0;
    // Control characters, stray continuation bytes and sequences cut off by the end of the input
    // end up here.
    if (n == 0 || s.size() < n)
        return 0;
    for (size_t i = 1; i < n; ++i)
        if ((byte(i) & 0xc0) != 0x80)
            return 0;
    if (lead == 0xc2 && byte(1) < 0xa0)
        return 0; // U+0080..U+009F, the C1 controls
    if ((lead == 0xe0 && byte(1) < 0xa0) || (lead == 0xf0 && byte(1) < 0x90))
        return 0; // overlong
    if ((lead == 0xed && byte(1) >= 0xa0) || (lead == 0xf4 && byte(1) >= 0x90))
        return 0; // surrogates, above U+10FFFF
    return n;
}

} // namespace

std::string printable(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        // A backslash is always escaped, so a literal \x41 in the input becomes \\x41 and cannot
        // be mistaken for an escaped byte.
        const size_t n = bytes.front() == '\\' ? 0 : printableSequence(bytes);
        if (n > 0) {
            out.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
            continue;
        }
        if (bytes.front() == '\\') {
            out += "\\\\";
        } else {
            char buf[5];
            // Byte 0x1b gives \x1b: four characters and the terminator fill buf exactly.
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(bytes.front()));
            out += buf;
        }
        bytes.remove_prefix(1);
    }
    return out;
}
