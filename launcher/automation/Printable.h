#pragma once

#include <string>
#include <string_view>

// Bytes from a file or the command line, safe to put in a log line: control
// characters (C0, DEL, C1), bytes that are not UTF-8 and the backslash are
// written as \xNN or \\, so that a terminal shows them and runs none of them.
std::string printable(std::string_view bytes);
