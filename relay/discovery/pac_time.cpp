#include "relay/discovery/pac_time.h"

#include <algorithm>
#include <tuple>

namespace {

constexpr std::string_view kDayNames = "SUNMONTUEWEDTHUFRISAT";
constexpr std::string_view kMonthNames = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

int PositionIn(std::string_view names, std::string_view name) {
    std::string compact(name);
    std::erase(compact, ' ');
    const std::size_t found = names.find(compact);
    return found == std::string_view::npos ? -1 : static_cast<int>(found / 3);
}

bool HasGmt(const PacArg &arg) {
    return FoldToUpper(arg.text).find("GMT") != std::string::npos;
}

// The arguments that count and the time they are about: a trailing "GMT" argument is
// dropped and selects UTC. `gmtOnlyFromStrings` limits that to string arguments.
struct CountedCall {
    std::vector<PacArg> args;
    std::optional<PacTime> now;
};

CountedCall Prepare(const PacClock &clock, const std::vector<PacArg> &args, bool gmtOnlyFromStrings) {
    CountedCall call{args, std::nullopt};
    bool utc = false;
    if (!call.args.empty() && (!gmtOnlyFromStrings || call.args.back().isString) &&
        HasGmt(call.args.back())) {
        call.args.pop_back();
        utc = true;
    }
    call.now = clock.Now(utc);
    return call;
}

// Inclusive range test; when `first` lies after `last` the range runs across the wrap
// (week, year or midnight).
template <typename T> bool InWrappingRange(const T &first, const T &value, const T &last) {
    if (first <= last)
        return first <= value && value <= last;
    return value >= first || value <= last;
}

template <typename T> bool InRange(const T &first, const T &value, const T &last) {
    return first <= value && value <= last;
}

} // namespace

std::optional<PacTime> SystemClock::Now(bool utc) const {
    const std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1))
        return std::nullopt;
    std::tm parts{};
    if ((utc ? gmtime_r(&now, &parts) : localtime_r(&now, &parts)) == nullptr)
        return std::nullopt;
    return PacTime{parts.tm_year + 1900, parts.tm_mon, parts.tm_mday, parts.tm_wday,
                   parts.tm_hour,        parts.tm_min, parts.tm_sec};
}

std::string FoldToUpper(std::string_view text) {
    std::string folded;
    for (char c : text) {
        const char upper = static_cast<char>(static_cast<unsigned char>(c) & ~0x20u);
        if (upper == '\0')
            break;
        folded += upper;
    }
    return folded;
}

int PacDayNumber(std::string_view name) {
    return PositionIn(kDayNames, name);
}
int PacMonthNumber(std::string_view name) {
    return PositionIn(kMonthNames, name);
}

bool WeekdayRange(const PacClock &clock, const std::vector<PacArg> &args) {
    const CountedCall call = Prepare(clock, args, false);
    if (!call.now)
        return false;
    const int today = call.now->weekday;
    if (call.args.size() == 1)
        return today == PacDayNumber(call.args[0].text);
    if (call.args.size() == 2)
        return InWrappingRange(PacDayNumber(call.args[0].text), today, PacDayNumber(call.args[1].text));
    return false;
}

bool DateRange(const PacClock &clock, const std::vector<PacArg> &args) {
    const CountedCall call = Prepare(clock, args, true);
    if (!call.now)
        return false;
    // Month names that are not found are skipped; numbers keep their order.
    std::vector<int> months;
    std::vector<int> numbers;
    for (const PacArg &arg : call.args) {
        if (!arg.isString) {
            numbers.push_back(arg.number);
        } else if (const int month = PacMonthNumber(arg.text); month >= 0) {
            months.push_back(month);
        }
    }
    const int D = call.now->day, M = call.now->month, Y = call.now->year;
    const bool firstIsMonth = !call.args.empty() && call.args[0].isString;
    switch (call.args.size()) {
    case 1:
        if (firstIsMonth)
            return !months.empty() && M == months[0];
        return numbers[0] < 32 ? D == numbers[0] : Y == numbers[0];
    case 2:
        if (firstIsMonth)
            return months.size() >= 2 && InWrappingRange(months[0], M, months[1]);
        if (numbers.size() < 2)
            return false;
        return InWrappingRange(numbers[0], numbers[0] < 32 ? D : Y, numbers[1]);
    case 4:
        if (months.size() < 2 || numbers.size() < 2)
            return false;
        if (firstIsMonth)
            return InRange(std::tuple(numbers[0], months[0]), std::tuple(Y, M),
                           std::tuple(numbers[1], months[1]));
        if (months[0] > months[1])
            return std::tuple(M, D) >= std::tuple(months[0], numbers[0]) ||
                   std::tuple(M, D) <= std::tuple(months[1], numbers[1]);
        return InRange(std::tuple(months[0], numbers[0]), std::tuple(M, D),
                       std::tuple(months[1], numbers[1]));
    case 6:
        if (months.size() < 2 || numbers.size() < 4)
            return false;
        return InRange(std::tuple(numbers[1], months[0], numbers[0]), std::tuple(Y, M, D),
                       std::tuple(numbers[3], months[1], numbers[2]));
    default:
        return false;
    }
}

bool TimeRange(const PacClock &clock, const std::vector<PacArg> &args) {
    const CountedCall call = Prepare(clock, args, true);
    if (!call.now)
        return false;
    const auto n = [&](std::size_t i) { return static_cast<long long>(call.args[i].number); };
    long long start = 0, end = 0;
    switch (call.args.size()) {
    case 1:
        start = n(0) * 3600;
        end = start + 3600;
        break;
    case 2:
        start = n(0) * 3600;
        end = n(1) * 3600;
        break;
    case 4:
        start = n(0) * 3600 + n(1) * 60;
        end = n(2) * 3600 + n(3) * 60;
        break;
    case 6:
        start = n(0) * 3600 + n(1) * 60 + n(2);
        end = n(3) * 3600 + n(4) * 60 + n(5);
        break;
    default:
        return false;
    }
    const long long T = call.now->hour * 3600 + call.now->minute * 60 + call.now->second;
    if (end < start)
        return T >= start || T < end;
    return start <= T && T < end;
}
