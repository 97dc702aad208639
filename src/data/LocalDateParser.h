#pragma once

#include "data/iMessageRecords.h"

#include <optional>
#include <string_view>

namespace data {

// Reads a date text with a fixed pattern (ICU syntax, e.g. "yyyy-MM-dd") in the user's current
// time zone, locale and calendar, strictly: the whole text must match, and a wall-clock time
// that does not exist locally (skipped by a daylight-saving change) is no date.
std::optional<Date> parseLocalDate(std::string_view text, const char* pattern);

} // namespace data
