#pragma once

#include "data/iMessageRecords.h"

#include <cstdint>
#include <optional>

namespace data {

class Statement;

// Messages stores dates as nanoseconds since 2001-01-01 00:00:00 UTC. A value that is
// not finite or lies beyond what a Date can hold (about 1678 to 2262) is damage, not a
// date: it gives nothing.
std::optional<Date> dateFromMessagesNanoseconds(std::int64_t nanoseconds);
std::optional<Date> dateFromMessagesNanoseconds(double nanoseconds);

// A date column of a Messages statement, read as a real number of nanoseconds; absent when
// NULL or damaged.
std::optional<Date> messagesDateColumn(const Statement& statement, int column);

} // namespace data
