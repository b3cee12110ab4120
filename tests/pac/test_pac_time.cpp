// weekdayRange, dateRange and timeRange against a fixed clock. Local time is Sunday
// 2023-12-31 23:30:00; at that moment it is Monday 2024-01-01 04:30:00 in UTC, so the
// cases cross the week's end, the year's end and midnight.

#include "pac_test_support.h"
#include "relay/discovery/pac_time.h"

#include <gtest/gtest.h>

namespace {

// Evaluates weekday, date and time ranges against clocks that stand still, so the answers never
// depend on when the tests run. S and N build the arguments a script would pass, as text or as a
// number, and Evaluate hands the list to the helper a row names. The main clock holds a local and
// a UTC moment five hours apart, and a final "GMT" argument selects the second. Further tests use
// other moments, or a clock that cannot tell the time, and check the name lookups and the folding
// of letters directly.
PacArg S(const char *text) {
    return {true, text, 0};
}
// A number carries its decimal text as well as its value, while S leaves the value at 0; the
// leading flag tells the two kinds apart.
PacArg N(int number) {
    return {false, std::to_string(number), number};
}

// The fields are year, month from 0, day, weekday with Sunday as 0, hour, minute and second, so
// month 11 is December. The weekday is written by hand and has to fit the date.
const pactest::FixedClock kClock{PacTime{2023, 11, 31, 0, 23, 30, 0}, PacTime{2024, 0, 1, 1, 4, 30, 0}};

enum class Range { Weekday, Date, Time };

struct TimeCase {
    const char *label;
    Range range;
    // In the order a script would give them. The number of values and their kinds decide which
    // form of the range is meant.
    std::vector<PacArg> args;
    bool expected;
};

bool Evaluate(const PacClock &clock, Range range, const std::vector<PacArg> &args) {
    switch (range) {
    case Range::Weekday:
        return WeekdayRange(clock, args);
    case Range::Date:
        return DateRange(clock, args);
    case Range::Time:
        return TimeRange(clock, args);
    }
    // Reached only for a value outside the enumerators.
    return false;
}

class TimeHelpers : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeHelpers, AgainstFixedClock) {
    EXPECT_EQ(Evaluate(kClock, GetParam().range, GetParam().args), GetParam().expected);
}

// Both ends of a range count, and a start after the end wraps around the week. FRI to MON is 5 to
// 1 and covers 5, 6, 0 and 1, so Sunday, day 0, is inside; TUE to SAT is 2 to 6 and misses it.
// Once "GMT" is taken off, one or two days must remain. The word "GMT" may be in lower case, but
// day names may not.
INSTANTIATE_TEST_SUITE_P(
    Weekday, TimeHelpers,
    ::testing::Values(TimeCase{"today", Range::Weekday, {S("SUN")}, true},
                      TimeCase{"other_day", Range::Weekday, {S("MON")}, false},
                      TimeCase{"utc_day", Range::Weekday, {S("MON"), S("GMT")}, true},
                      TimeCase{"gmt_folded", Range::Weekday, {S("MON"), S("gmt")}, true},
                      TimeCase{"range", Range::Weekday, {S("SUN"), S("TUE")}, true},
                      TimeCase{"range_misses", Range::Weekday, {S("MON"), S("FRI")}, false},
                      TimeCase{"across_week_end", Range::Weekday, {S("FRI"), S("MON")}, true},
                      TimeCase{"across_week_end_utc", Range::Weekday, {S("SAT"), S("MON"), S("GMT")}, true},
                      TimeCase{"across_week_end_misses", Range::Weekday, {S("TUE"), S("SAT")}, false},
                      TimeCase{"lower_case_name_not_found", Range::Weekday, {S("sun")}, false},
                      TimeCase{"spaces_removed", Range::Weekday, {S("S UN")}, true},
                      // Looked up by position: "NMO" starts at 2 in "SUNMON...", Sunday's slot.
                      TimeCase{"found_by_position", Range::Weekday, {S("NMO")}, true},
                      TimeCase{"three_days", Range::Weekday, {S("SUN"), S("MON"), S("TUE")}, false},
                      TimeCase{"no_days", Range::Weekday, {}, false},
                      TimeCase{"gmt_alone", Range::Weekday, {S("GMT")}, false}),
    [](const auto &info) { return info.param.label; });

// A number's size decides its meaning: 31 is a day, 2023 a year. Single units wrap when the start
// is larger, so days 28 to 2 include the 31st, and NOV to FEB, months 10 to 1, include both
// December and January. Four values are two pairs of day and month or month and year, and six are
// two full dates. An unknown month makes the answer false; taken as -1, "XYZ" to "DEC" would have
// run from -1 to 11 and included December.
INSTANTIATE_TEST_SUITE_P(
    Date, TimeHelpers,
    ::testing::Values(
        TimeCase{"day", Range::Date, {N(31)}, true}, TimeCase{"day_utc", Range::Date, {N(1), S("GMT")}, true},
        TimeCase{"month", Range::Date, {S("DEC")}, true},
        TimeCase{"month_utc", Range::Date, {S("JAN"), S("GMT")}, true},
        TimeCase{"year", Range::Date, {N(2023)}, true},
        TimeCase{"year_utc", Range::Date, {N(2024), S("GMT")}, true},
        TimeCase{"year_misses", Range::Date, {N(2024)}, false},
        TimeCase{"months_across_year_end", Range::Date, {S("NOV"), S("FEB")}, true},
        TimeCase{"months_across_year_end_utc", Range::Date, {S("NOV"), S("FEB"), S("GMT")}, true},
        TimeCase{"months_miss", Range::Date, {S("FEB"), S("NOV")}, false},
        TimeCase{"days", Range::Date, {N(30), N(31)}, true},
        TimeCase{"days_miss", Range::Date, {N(1), N(15)}, false},
        TimeCase{"days_across_month_end", Range::Date, {N(28), N(2)}, true},
        TimeCase{"years", Range::Date, {N(2020), N(2023)}, true},
        TimeCase{"years_miss", Range::Date, {N(2024), N(2025)}, false},
        TimeCase{"day_months", Range::Date, {N(1), S("DEC"), N(31), S("DEC")}, true},
        TimeCase{"day_months_end_excluded", Range::Date, {N(1), S("JAN"), N(30), S("DEC")}, false},
        TimeCase{"day_months_across_year_end", Range::Date, {N(15), S("DEC"), N(15), S("JAN")}, true},
        TimeCase{"day_months_across_year_end_utc",
                 Range::Date,
                 {N(15), S("DEC"), N(15), S("JAN"), S("GMT")},
                 true},
        TimeCase{"month_years", Range::Date, {S("DEC"), N(2023), S("JAN"), N(2024)}, true},
        TimeCase{"month_years_misses", Range::Date, {S("JAN"), N(2024), S("DEC"), N(2024)}, false},
        TimeCase{"month_years_utc", Range::Date, {S("JAN"), N(2024), S("DEC"), N(2024), S("GMT")}, true},
        TimeCase{"full_dates", Range::Date, {N(1), S("JAN"), N(2023), N(31), S("DEC"), N(2023)}, true},
        TimeCase{"full_dates_miss", Range::Date, {N(1), S("JAN"), N(2024), N(31), S("DEC"), N(2024)}, false},
        TimeCase{"full_dates_utc",
                 Range::Date,
                 {N(1), S("JAN"), N(2024), N(31), S("DEC"), N(2024), S("GMT")},
                 true},
        TimeCase{"unknown_month", Range::Date, {S("XYZ")}, false},
        TimeCase{"one_known_month_of_two", Range::Date, {S("XYZ"), S("DEC")}, false},
        TimeCase{"three_values", Range::Date, {N(1), N(2), N(3)}, false},
        TimeCase{"no_values", Range::Date, {}, false}),
    [](const auto &info) { return info.param.label; });

// A single hour covers all its minutes, so 23 holds at 23:30. Longer forms include the start and
// exclude the end: 23:30:00 is second 84600 of the day, inside a range that starts there and
// outside one that ends there. From 22:00 to 01:00 the range wraps past midnight, which takes in
// 23:30 but not 04:30 UTC. Equal hours form an empty range and not a full day.
INSTANTIATE_TEST_SUITE_P(
    Time, TimeHelpers,
    ::testing::Values(
        TimeCase{"hour", Range::Time, {N(23)}, true}, TimeCase{"other_hour", Range::Time, {N(22)}, false},
        TimeCase{"hour_utc", Range::Time, {N(4), S("GMT")}, true},
        TimeCase{"whole_day", Range::Time, {N(0), N(24)}, true},
        TimeCase{"hours", Range::Time, {N(22), N(24)}, true},
        TimeCase{"minutes", Range::Time, {N(23), N(30), N(23), N(31)}, true},
        TimeCase{"minutes_miss", Range::Time, {N(23), N(31), N(23), N(59)}, false},
        TimeCase{"across_midnight", Range::Time, {N(22), N(0), N(1), N(0)}, true},
        TimeCase{"across_midnight_utc_misses", Range::Time, {N(22), N(0), N(1), N(0), S("GMT")}, false},
        TimeCase{"not_across_midnight", Range::Time, {N(1), N(0), N(22), N(0)}, false},
        TimeCase{"end_is_exclusive", Range::Time, {N(23), N(29), N(59), N(23), N(30), N(0)}, false},
        TimeCase{"start_is_inclusive", Range::Time, {N(23), N(30), N(0), N(23), N(30), N(1)}, true},
        TimeCase{"empty_range", Range::Time, {N(12), N(12)}, false},
        TimeCase{"three_values", Range::Time, {N(1), N(2), N(3)}, false},
        TimeCase{"gmt_alone", Range::Time, {S("GMT")}, false}),
    [](const auto &info) { return info.param.label; });

TEST(TimeRangeWholeDay, TrueAtEveryMoment) {
    // The first second, noon and the last second. Hour 24 has to count as the end of the day:
    // folded to 0 it would equal the start and leave an empty range.
    for (PacTime t : {PacTime{2024, 5, 1, 6, 0, 0, 0}, PacTime{2024, 5, 1, 6, 12, 0, 0},
                      PacTime{2024, 5, 1, 6, 23, 59, 59}}) {
        const pactest::FixedClock clock(t, t);
        EXPECT_TRUE(TimeRange(clock, {N(0), N(24)}));
    }
}

TEST(TimeRangeAcrossMidnight, JustAfterMidnight) {
    // Ten past midnight is earlier than both hours of 23 to 1. It tests the part of a wrapped
    // range after midnight, where the main clock at 23:30 tests the part before.
    const PacTime t{2024, 0, 1, 1, 0, 10, 0};
    const pactest::FixedClock clock(t, t);
    EXPECT_TRUE(TimeRange(clock, {N(23), N(1)}));
    EXPECT_FALSE(TimeRange(clock, {N(1), N(23)}));
}

class NoClock final : public PacClock {
public:
    // Gives no time for local or UTC requests, so the flag that chooses between them goes unnamed.
    std::optional<PacTime> Now(bool) const override { return std::nullopt; }
};

// These ranges span the whole week, month and day, so any moment would make them true. A false
// answer can therefore come only from the missing time.
TEST(TimeHelpersWithoutClock, AnswerFalse) {
    const NoClock clock;
    EXPECT_FALSE(WeekdayRange(clock, {S("SUN"), S("SAT")}));
    EXPECT_FALSE(DateRange(clock, {N(1), N(31)}));
    EXPECT_FALSE(TimeRange(clock, {N(0), N(24)}));
}

struct NameCase {
    const char *name;
    // Here and for the month, -1 means the name was not found.
    int day;
    int month;
};

class NameLookup : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameLookup, ByPositionInTheFixedStrings) {
    EXPECT_EQ(PacDayNumber(GetParam().name), GetParam().day);
    EXPECT_EQ(PacMonthNumber(GetParam().name), GetParam().month);
}

// The number is the position of the name divided by three, rounded down, with no check that it
// falls on a boundary. "EDT" begins at 10 in "SUNMONTUEWEDTHU...", inside "WEDTHU", and 10 / 3
// gives 3, Wednesday. Spaces are removed first, so "T H U" is found at 12 and gives 4.
INSTANTIATE_TEST_SUITE_P(Names, NameLookup,
                         ::testing::Values(NameCase{"SUN", 0, -1}, NameCase{"SAT", 6, -1},
                                           NameCase{"JAN", -1, 0}, NameCase{"DEC", -1, 11},
                                           NameCase{"MAR", -1, 2}, NameCase{"EDT", 3, -1},
                                           NameCase{"T H U", 4, -1}, NameCase{"xyz", -1, -1}));

TEST(FoldToUpper, ClearsBitFiveAndStopsAtSpace) {
    EXPECT_EQ(FoldToUpper("gmt"), "GMT");
    // Clearing the bit with value 0x20 makes capitals of small letters but also changes other
    // characters: '+' goes from 0x2b to 0x0b and '1' from 0x31 to 0x11. The function therefore
    // suits comparisons of plain letters only.
    EXPECT_EQ(FoldToUpper("Gmt+1"), "GMT\x0b\x11");
    EXPECT_EQ(FoldToUpper("GM T"), "GM");
}

} // namespace
