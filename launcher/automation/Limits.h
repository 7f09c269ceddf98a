#pragma once

#include <cstdint>

// Bounds on what the command line, scripts and recordings may ask for.
namespace limits {

// Window sizes: smaller than the smallest picture class makes no sense, larger than 8K neither.
constexpr long kMinWidth = 320, kMinHeight = 200;
constexpr long kMaxWidth = 7680, kMaxHeight = 4320;
constexpr bool windowSizeAllowed(long w, long h)
{
    return w >= kMinWidth && h >= kMinHeight && w <= kMaxWidth && h <= kMaxHeight;
}

// A headless run of at most a day of game time (60 frames a second).
constexpr long kMaxFrames = 60L * 60 * 60 * 24;

// Input files are read whole: a script is a few kilobytes, a recording of
// hours of play a few megabytes.
constexpr std::uintmax_t kMaxScriptBytes = 1u << 20;     // 1 MiB
constexpr std::uintmax_t kMaxRecordingBytes = 64u << 20; // 64 MiB

} // namespace limits
