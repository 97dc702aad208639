#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace beacon {

// A point in time, as the client passes dates around.
using Date = platform::Clock::WallTime;

// The wire's date texts, always UTC with a literal trailing "Z":
// "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'" (milliseconds) and "yyyy-MM-dd'T'HH:mm:ss'Z'".
// Stateless, so any thread may format and parse at once.

// The date to the millisecond (fraction cut off), e.g. "1970-01-01T00:00:01.500Z".
std::string toISO8601String(Date date);

// Parses the milliseconds form, else the whole-seconds form; nothing when neither
// matches exactly, when a field is out of its range (month 13, February 30, hour
// 24, ...), or when the date lies outside the range a Date can hold.
std::optional<Date> toISO8601Date(std::string_view text);

// Milliseconds since 1970-01-01 00:00 UTC, truncated toward zero.
std::int64_t dateToMillis(Date date);

// The internet date-time form with whole seconds (fraction cut off) and a trailing
// "Z", e.g. "2024-01-02T03:04:05Z": how the sanitiser writes date properties.
std::string toISO8601WholeSecondsString(Date date);

} // namespace beacon
