#pragma once

#include "data/iMessageRecords.h"

#include <cstdint>
#include <string>

namespace data {

// Calendar views of a date in the user's current locale and time zone (ICU defaults),
// read anew on every call so a changed locale or zone shows at once.

// Date style medium, no time ("Mar 9, 2024" in en_US).
std::string mediumDateText(Date date);

// Date style long, no time ("March 9, 2024" in en_US).
std::string longDateText(Date date);

// True when both dates fall on the same day of the current calendar.
bool sameCalendarDay(Date first, Date second);

// Whole days elapsed from one date to the other, as the calendar counts them: 23:00 to
// 01:00 the next day is 0, and a day shortened or lengthened by a clock change still
// counts once. Negative when `to` comes before `from`; 0 when the calendar cannot tell.
std::int64_t wholeDaysBetween(Date from, Date to);

} // namespace data
