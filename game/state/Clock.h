#pragma once

#include <ctime>
#include <optional>
#include <string>

// The wall clock and calendar the game reads. By default the system's; tests
// and the launcher's --clock pin it to a local date and time, after which it
// moves only when advanced.
class GameClock {
public:
    struct LocalTime {
        int year = 2024; // full year
        int month = 1;   // 1 to 12
        int day = 1;     // 1 to 31
        int hour = 0;    // 0 to 23
        int minute = 0;
        int second = 0;
    };

    // Pins the clock: the calendar reads `t` (out-of-range fields roll over as
    // mktime does) and the monotonic clock restarts at 0 ms.
    static void setFixed(const LocalTime& t);
    // Back to the system clock and calendar.
    static void useSystem();
    static bool isFixed();
    // Moves a pinned clock forward (calendar and monotonic); no effect otherwise.
    static void advanceMs(double ms);

    // Monotonic milliseconds.
    static double monotonicMs();
    // Local calendar time (tm fields: year since 1900, month 0-11).
    static std::tm localTime();

    // "YYYY-MM-DD", "YYYY-MM-DDTHH:MM" or "YYYY-MM-DDTHH:MM:SS" (a space works
    // in place of the T); nullopt for anything else or an impossible date.
    static std::optional<LocalTime> parse(const std::string& text);
};
