/*
 * Formats dates and compares calendar days through ICU. Each call builds a fresh formatter or
 * calendar from the default locale and zone. Any ICU failure yields an empty text, false or 0.
 */
#include "data/CalendarDates.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <tuple>

namespace data {

namespace {

// ICU counts milliseconds since the Unix epoch.
UDate toUDate(Date date)
{
    // UDate is a double, so ticks finer than a millisecond survive as a fraction.
    return std::chrono::duration<double, std::milli>(date.time_since_epoch()).count();
}

std::unique_ptr<icu::Calendar> currentCalendar()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    // On failure callers get nullptr and fall back to their neutral answer.
    if (U_FAILURE(status))
        return nullptr;
    return calendar;
}

} // namespace

namespace {

std::string dateText(Date date, icu::DateFormat::EStyle style)
{
    std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createDateInstance(style, icu::Locale::getDefault()));
    if (!formatter)
        return {};
    icu::UnicodeString text;
    formatter->format(toUDate(date), text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

} // namespace

std::string mediumDateText(Date date)
{
    return dateText(date, icu::DateFormat::kMedium);
}

std::string longDateText(Date date)
{
    return dateText(date, icu::DateFormat::kLong);
}

bool sameCalendarDay(Date first, Date second)
{
    const auto calendar = currentCalendar();
    if (!calendar)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    auto dayOf = [&](Date date) {
        calendar->setTime(toUDate(date), status);
        // Era, extended year and day of year together name one day, so dates a year apart never
        // match.
        return std::tuple{calendar->get(UCAL_ERA, status), calendar->get(UCAL_EXTENDED_YEAR, status),
                          calendar->get(UCAL_DAY_OF_YEAR, status)};
    };
    const auto firstDay = dayOf(first);
    const auto secondDay = dayOf(second);
    // status accumulates over both reads, so any failure gives false even when the tuples are
    // equal.
    return U_SUCCESS(status) && firstDay == secondDay;
}

std::int64_t wholeDaysBetween(Date from, Date to)
{
    const auto calendar = currentCalendar();
    if (!calendar)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(from), status);
    // fieldDifference counts whole calendar days from `from` to `to`. For example, 23:00 to 01:00
    // the next day gives 0.
    const std::int32_t days = calendar->fieldDifference(toUDate(to), UCAL_DATE, status);
    return U_SUCCESS(status) ? days : 0;
}

} // namespace data
