/*
 * Serves the game's time from one of two sources, picked on each read by the shared
 * g_fixed.active: the system clocks, or a pinned date plus the milliseconds added since. setFixed
 * folds a date into seconds through daysFromCivil, and localTime unfolds them again. parse only
 * checks and reads text; it leaves the clock alone.
 */
#include "game/state/Clock.h"

#include <chrono>
#include <cmath>

namespace {

// A pinned clock keeps its calendar as seconds counted as if local time were
// UTC, so no time-zone or daylight-saving rule ever moves it.
struct FixedClock {
    bool active = false;
    int64_t localEpoch = 0; // seconds
    double elapsedMs = 0;   // since it was pinned
};
FixedClock g_fixed;

int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Howard Hinnant's days_from_civil: days since 1970-01-01 of a proleptic
    // Gregorian date.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first: year -1 gives -400 /
    // 400 = era -1, and yoe stays within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Years start in March here, which puts the leap day last: 1 March gives 0 and 29 February 337
    // + 28 = 365.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

} // namespace

void GameClock::setFixed(const LocalTime& t)
{
    // Normalise months first so that month 13 or 0 rolls into the next or
    // previous year; the rest rolls over through the day count.
    int64_t months = static_cast<int64_t>(t.year) * 12 + (t.month - 1);
    // Rounds down for negative totals too, keeping m within 1 to 12: month 0 of 2024 is 24287
    // months, so y = 2023 and m = 12.
    int64_t y = months >= 0 ? months / 12 : (months - 11) / 12;
    unsigned m = static_cast<unsigned>(months - y * 12) + 1;
    int64_t days = daysFromCivil(y, m, 1) + (t.day - 1);
    g_fixed.localEpoch =
        days * 86400 + static_cast<int64_t>(t.hour) * 3600 + static_cast<int64_t>(t.minute) * 60 + t.second;
    g_fixed.elapsedMs = 0;
    g_fixed.active = true;
}

void GameClock::useSystem() { g_fixed = FixedClock{}; }

bool GameClock::isFixed() { return g_fixed.active; }

void GameClock::advanceMs(double ms)
{
    // Negative steps are dropped, so advancing never turns the pinned time back.
    if (g_fixed.active && ms > 0)
        g_fixed.elapsedMs += ms;
}

double GameClock::monotonicMs()
{
    if (g_fixed.active)
        return g_fixed.elapsedMs;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1000000.0;
}

std::tm GameClock::localTime()
{
    std::tm out{};
    if (g_fixed.active) {
        // Whole seconds only: after 1999 ms the calendar has moved 1 s, while monotonicMs gives
        // 1999.
        const time_t secs =
            static_cast<time_t>(g_fixed.localEpoch + static_cast<int64_t>(std::floor(g_fixed.elapsedMs / 1000.0)));
        gmtime_r(&secs, &out);
        return out;
    }
    const time_t now = std::time(nullptr);
    localtime_r(&now, &out);
    return out;
}

std::optional<GameClock::LocalTime> GameClock::parse(const std::string& text)
{
    // Fixed layout: 'd' a digit, anything else that very character.
    static const std::string kDate = "dddd-dd-dd", kMinutes = "dddd-dd-ddTdd:dd", kSeconds = "dddd-dd-ddTdd:dd:dd";
    // The layouts are 10, 16 and 19 characters long, so the length alone picks one.
    const std::string* layout = text.size() == kDate.size()      ? &kDate
                                : text.size() == kMinutes.size() ? &kMinutes
                                : text.size() == kSeconds.size() ? &kSeconds
                                                                 : nullptr;
    if (!layout)
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        const char want = (*layout)[i], c = text[i];
        const bool ok = want == 'd' ? (c >= '0' && c <= '9') : want == 'T' ? (c == 'T' || c == ' ') : c == want;
        if (!ok)
            return std::nullopt;
    }
    // Relies on the loop above having proved that these positions hold digits.
    auto number = [&](size_t pos, size_t len) {
        int v = 0;
        for (size_t i = pos; i < pos + len; ++i)
            v = v * 10 + (text[i] - '0');
        return v;
    };
    LocalTime t;
    t.year = number(0, 4);
    t.month = number(5, 2);
    t.day = number(8, 2);
    if (layout != &kDate) {
        t.hour = number(11, 2);
        t.minute = number(14, 2);
    }
    if (layout == &kSeconds)
        t.second = number(17, 2);
    // The month is tested before daysInMonth uses it as an array index.
    if (t.year < 1900 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > daysInMonth(t.year, t.month) ||
        t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}
