#include "data/MessagesDate.h"

#include "data/Statement.h"

#include <cmath>
#include <limits>

namespace data {

namespace {

using Ticks = Date::duration;

// 2001-01-01 00:00:00 UTC on the system clock.
constexpr std::chrono::sys_seconds kReferenceDate{std::chrono::seconds(978307200)};
constexpr Ticks::rep kReferenceTicks = std::chrono::duration_cast<Ticks>(kReferenceDate.time_since_epoch()).count();

// SQLite reads an infinite or too large real as the extreme integers, so those two are
// damage too, although the first would still fit a Date.
constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kHighest = std::numeric_limits<std::int64_t>::max();

} // namespace

std::optional<Date> dateFromMessagesNanoseconds(std::int64_t nanoseconds)
{
    if (nanoseconds == kLowest || nanoseconds == kHighest)
        return std::nullopt;
    const Ticks::rep offset = std::chrono::duration_cast<Ticks>(std::chrono::nanoseconds(nanoseconds)).count();
    Ticks::rep ticks = 0;
    if (__builtin_add_overflow(kReferenceTicks, offset, &ticks))
        return std::nullopt;
    return Date(Ticks(ticks));
}

std::optional<Date> dateFromMessagesNanoseconds(double nanoseconds)
{
    // Only values strictly inside the 64-bit integer range can count nanoseconds (-2^63 is exact).
    constexpr auto lowest = static_cast<double>(kLowest);
    if (!std::isfinite(nanoseconds) || nanoseconds <= lowest || nanoseconds >= -lowest)
        return std::nullopt;
    using Nanoseconds = std::chrono::duration<long double, std::nano>;
    const long double ticks =
        std::roundl(std::chrono::duration_cast<std::chrono::duration<long double, Ticks::period>>(Nanoseconds(nanoseconds))
                        .count()) +
        static_cast<long double>(kReferenceTicks);
    constexpr auto fewest = static_cast<long double>(std::numeric_limits<Ticks::rep>::min());
    if (ticks < fewest || ticks >= -fewest)
        return std::nullopt;
    return Date(Ticks(static_cast<Ticks::rep>(ticks)));
}

std::optional<Date> messagesDateColumn(const Statement& statement, int column)
{
    const std::optional<double> nanoseconds = statement.optionalReal(column);
    if (!nanoseconds)
        return std::nullopt;
    return dateFromMessagesNanoseconds(*nanoseconds);
}

} // namespace data
