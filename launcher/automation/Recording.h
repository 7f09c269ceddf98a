#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Every input event of a session with the frame it arrived on, and the clock
// and window it started with: replaying it gives the same game.
//
//   dravello-recording 1
//   clock 2026-02-28T10:00:00
//   window 1280x720
//   <frame> down|move|up|cancel <id> <x> <y>    design units
//   <frame> press|release <keycode>
struct RecordedEvent {
    enum class Kind { Down, Move, Up, Cancel, Press, Release };
    uint64_t frame = 0;
    Kind kind = Kind::Down;
    int32_t id = 0;
    float x = 0, y = 0;
    int32_t key = 0;
    bool operator==(const RecordedEvent&) const = default;
};

struct Recording {
    std::string clock; // ISO date and time the game's clock started at
    int width = 1280, height = 720;
    std::vector<RecordedEvent> events;
};

std::string writeRecording(const Recording& r);
// The same, in pieces: the header lines, then a line per event.
std::string writeRecordingHeader(const Recording& r);
std::string writeRecordedEvent(const RecordedEvent& e);
// nullopt with "line N: why" in `error`.
std::optional<Recording> parseRecording(std::string_view text, std::string& error);
