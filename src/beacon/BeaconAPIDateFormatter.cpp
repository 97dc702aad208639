/*
 * Converts Dates to and from the wire's UTC texts. split() breaks a date, floored to milliseconds,
 * into the calendar and clock fields that both formatters print. parse() checks the exact length,
 * then the digits and separators at fixed positions, then the field ranges. It builds the Date
 * only if its millisecond count fits Date's unit. toISO8601Date tries the 24-character form before
 * the 20-character one.
 */
#include "beacon/BeaconAPIDateFormatter.h"

#include <chrono>
#include <cstdio>
#include <limits>

namespace beacon {

namespace chr = std::chrono;

namespace {

struct Fields {
    int year;
    unsigned month, day, hour, minute, second, millisecond;
};

Fields split(Date date)
{
    const auto millis = chr::floor<chr::milliseconds>(date);
    // Flooring rather than truncating keeps dates before 1970 on the right day:
    // 1969-12-31T23:59:59.500Z is -500 ms, which floors to day -1 and leaves 86,399,500 ms, that
    // is 23:59:59.500.
    const auto days = chr::floor<chr::days>(millis);
    const chr::year_month_day ymd(days);
    const chr::hh_mm_ss<chr::milliseconds> time(millis - days);
    return Fields{
        static_cast<int>(ymd.year()),
        static_cast<unsigned>(ymd.month()),
        static_cast<unsigned>(ymd.day()),
        static_cast<unsigned>(time.hours().count()),
        static_cast<unsigned>(time.minutes().count()),
        static_cast<unsigned>(time.seconds().count()),
        static_cast<unsigned>(time.subseconds().count()),
    };
}

// Reads exactly `count` decimal digits at `text[at]`.
std::optional<unsigned> digits(std::string_view text, std::size_t at, std::size_t count)
{
    // This also rejects a run that would pass the end of the text, for example at 20 with count 3
    // in a 20-character text.
    if (at + count > text.size())
        return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

bool literal(std::string_view text, std::size_t at, char c)
{
    return at < text.size() && text[at] == c;
}

std::optional<Date> parse(std::string_view text, bool withMilliseconds)
{
    // yyyy-MM-ddTHH:mm:ss[.SSS]Z
    const std::size_t length = withMilliseconds ? 24 : 20;
    if (text.size() != length)
        return std::nullopt;
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    const auto second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    if (!literal(text, 4, '-') || !literal(text, 7, '-') || !literal(text, 10, 'T') || !literal(text, 13, ':')
        || !literal(text, 16, ':') || !literal(text, length - 1, 'Z'))
        return std::nullopt;
    unsigned millisecond = 0;
    if (withMilliseconds) {
        const auto fraction = digits(text, 20, 3);
        if (!literal(text, 19, '.') || !fraction)
            return std::nullopt;
        millisecond = *fraction;
    }
    const chr::year_month_day ymd{chr::year(static_cast<int>(*year)), chr::month(*month), chr::day(*day)};
    // ymd.ok() rejects impossible days such as 2023-02-29 while accepting 2024-02-29.
    if (!ymd.ok() || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;

    // Range check in milliseconds before going to the Date's finer unit.
    const std::int64_t days = chr::sys_days(ymd).time_since_epoch().count();
    const std::int64_t millis = days * 86'400'000 + static_cast<std::int64_t>(*hour) * 3'600'000
        + static_cast<std::int64_t>(*minute) * 60'000 + static_cast<std::int64_t>(*second) * 1000 + millisecond;
    using Rep = Date::duration::rep;
    constexpr auto perMilli = chr::duration_cast<Date::duration>(chr::milliseconds(1)).count();
    // Comparing against the limits divided by the units per millisecond keeps the check itself
    // from overflowing, which multiplying millis first could do.
    if (millis > std::numeric_limits<Rep>::max() / perMilli || millis < std::numeric_limits<Rep>::min() / perMilli)
        return std::nullopt;
    return Date(chr::duration_cast<Date::duration>(chr::milliseconds(millis)));
}

} // namespace

std::string toISO8601String(Date date)
{
    const auto f = split(date);
    // 48 bytes hold the 24 characters and also years wider than four digits, which %04d prints in
    // full.
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02u:%02u:%02u.%03uZ", f.year, f.month, f.day, f.hour, f.minute,
        f.second, f.millisecond);
    return buffer;
}

std::string toISO8601WholeSecondsString(Date date)
{
    const auto f = split(date);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02u:%02u:%02uZ", f.year, f.month, f.day, f.hour, f.minute, f.second);
    return buffer;
}

std::optional<Date> toISO8601Date(std::string_view text)
{
    if (auto date = parse(text, true))
        return date;
    // A text can match only one of the two lengths, so the order only decides which check runs
    // first.
    return parse(text, false);
}

std::int64_t dateToMillis(Date date)
{
    return chr::duration_cast<chr::milliseconds>(date.time_since_epoch()).count();
}

} // namespace beacon
