#include "data/MessagesDate.h"

#include "data/Statement.h"

namespace data {

namespace {

// 2001-01-01 00:00:00 UTC on the system clock.
constexpr std::chrono::sys_seconds kReferenceDate{std::chrono::seconds(978307200)};

} // namespace

Date dateFromMessagesNanoseconds(std::int64_t nanoseconds)
{
    return kReferenceDate + std::chrono::duration_cast<Date::duration>(std::chrono::nanoseconds(nanoseconds));
}

Date dateFromMessagesNanoseconds(double nanoseconds)
{
    const std::chrono::duration<double> seconds(nanoseconds / 1'000'000'000.0);
    return kReferenceDate + std::chrono::round<Date::duration>(seconds);
}

std::optional<Date> messagesDateColumn(const Statement& statement, int column)
{
    const std::optional<double> nanoseconds = statement.optionalReal(column);
    if (!nanoseconds)
        return std::nullopt;
    return dateFromMessagesNanoseconds(*nanoseconds);
}

} // namespace data
