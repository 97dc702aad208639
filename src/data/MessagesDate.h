#pragma once

#include "data/iMessageRecords.h"

#include <cstdint>
#include <optional>

namespace data {

class Statement;

// Messages stores dates as nanoseconds since 2001-01-01 00:00:00 UTC.
Date dateFromMessagesNanoseconds(std::int64_t nanoseconds);
Date dateFromMessagesNanoseconds(double nanoseconds);

// A date column of a Messages statement, read as a real number of nanoseconds; absent when NULL.
std::optional<Date> messagesDateColumn(const Statement& statement, int column);

} // namespace data
