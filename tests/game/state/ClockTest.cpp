/*
 * Checks the game clock in two respects: parsing date texts, and its pinned mode, where setFixed
 * sets the calendar time and only advanceMs moves it and the monotonic time on. The clock's state
 * is shared by the whole process, so the fixture returns it to system time after each test.
 */
#include "game/state/Clock.h"

#include <gtest/gtest.h>

namespace {

class ClockTest : public ::testing::Test {
protected:
    void TearDown() override { GameClock::useSystem(); }
};

struct ParseCase {
    const char* text;
    bool valid;
    // Read only when valid is true; the rejected texts leave it empty.
    GameClock::LocalTime t;
};

class ClockParse : public ClockTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ClockParse, AcceptsOnlyRealDatesAndTimes)
{
    const auto parsed = GameClock::parse(GetParam().text);
    // Must stop on a mismatch: a text wrongly rejected would otherwise end at the return below
    // without its fields being compared.
    ASSERT_EQ(parsed.has_value(), GetParam().valid) << GetParam().text;
    if (!parsed)
        return;
    const GameClock::LocalTime& e = GetParam().t;
    EXPECT_EQ(parsed->year, e.year);
    EXPECT_EQ(parsed->month, e.month);
    EXPECT_EQ(parsed->day, e.day);
    EXPECT_EQ(parsed->hour, e.hour);
    EXPECT_EQ(parsed->minute, e.minute);
    EXPECT_EQ(parsed->second, e.second);
}

// A date alone means midnight, and missing seconds mean zero. Refused are days the month lacks,
// such as 29 February 2023, the hour 24, a one-digit month and a trailing colon.
INSTANTIATE_TEST_SUITE_P(Texts, ClockParse,
                         ::testing::Values(ParseCase{"2024-12-31", true, {2024, 12, 31, 0, 0, 0}},
                                           ParseCase{"2024-02-29T23:59", true, {2024, 2, 29, 23, 59, 0}},
                                           ParseCase{"2023-07-04 06:05:09", true, {2023, 7, 4, 6, 5, 9}},
                                           ParseCase{"2023-02-29", false, {}}, ParseCase{"2024-13-01", false, {}},
                                           ParseCase{"2024-04-31", false, {}}, ParseCase{"2024-01-01T24:00", false, {}},
                                           ParseCase{"2024-1-01", false, {}}, ParseCase{"2024-01-01T10:00:", false, {}},
                                           ParseCase{"", false, {}}, ParseCase{"2024-01-0a", false, {}}));

TEST_F(ClockTest, PinnedCalendarRollsOverMonthAndYearEnds)
{
    GameClock::setFixed({2024, 12, 31, 23, 59, 59});
    // std::tm counts years from 1900 and months from zero, so December 2024 reads as 124 and 11.
    std::tm t = GameClock::localTime();
    EXPECT_EQ(t.tm_year, 124);
    EXPECT_EQ(t.tm_mon, 11);
    EXPECT_EQ(t.tm_mday, 31);
    GameClock::advanceMs(1000);
    t = GameClock::localTime();
    EXPECT_EQ(t.tm_year, 125);
    EXPECT_EQ(t.tm_mon, 0);
    EXPECT_EQ(t.tm_mday, 1);
    EXPECT_EQ(t.tm_hour, 0);

    GameClock::setFixed({2024, 2, 28, 12, 0, 0});
    // 2024 is a leap year, so a day after 28 February is the 29th and not 1 March.
    GameClock::advanceMs(24 * 3600 * 1000.0);
    EXPECT_EQ(GameClock::localTime().tm_mday, 29);
    EXPECT_EQ(GameClock::localTime().tm_mon, 1);
}

TEST_F(ClockTest, PinnedMonotonicClockMovesOnlyWhenAdvanced)
{
    GameClock::setFixed({2024, 5, 1, 8, 0, 0});
    EXPECT_DOUBLE_EQ(GameClock::monotonicMs(), 0);
    GameClock::advanceMs(16.5);
    GameClock::advanceMs(-100); // never backwards
    // The step of -100 was dropped; added in, it would have given -83.5.
    EXPECT_DOUBLE_EQ(GameClock::monotonicMs(), 16.5);
    EXPECT_TRUE(GameClock::isFixed());
    GameClock::useSystem();
    EXPECT_FALSE(GameClock::isFixed());
    GameClock::advanceMs(5000); // ignored on the system clock
    // The system's value cannot be foreseen, so only its sign is checked.
    EXPECT_GT(GameClock::monotonicMs(), 0);
}

} // namespace
