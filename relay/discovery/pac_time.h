#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The time helpers of proxy scripts (weekdayRange, dateRange, timeRange) and the clock
// they read, which tests replace by a fixed one.

struct PacTime {
    int year = 1970;
    int month = 0;   // 0 = January
    int day = 1;     // day of the month, from 1
    int weekday = 0; // 0 = Sunday
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class PacClock {
public:
    virtual ~PacClock() = default;
    // The current time in UTC or in local time; nothing when it cannot be obtained.
    virtual std::optional<PacTime> Now(bool utc) const = 0;
};

class SystemClock final : public PacClock {
public:
    std::optional<PacTime> Now(bool utc) const override;
};

// One script argument as the time helpers see it.
struct PacArg {
    bool isString = false;
    std::string text; // the argument converted to a string
    int number = 0;   // the argument as a script integer (0 for strings)
};

// Clears bit 5 of every byte, so lower-case letters become upper case and a space (or
// any byte that folds to 0) ends the text.
std::string FoldToUpper(std::string_view text);
// Spaces removed, the text is searched for in the fixed name strings; the position
// divided by 3, or -1 when not found.
int PacDayNumber(std::string_view name);
int PacMonthNumber(std::string_view name);

bool WeekdayRange(const PacClock &clock, const std::vector<PacArg> &args);
bool DateRange(const PacClock &clock, const std::vector<PacArg> &args);
bool TimeRange(const PacClock &clock, const std::vector<PacArg> &args);
