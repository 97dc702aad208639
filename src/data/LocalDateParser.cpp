/*
 * Turns a text into a Date with ICU's SimpleDateFormat, refusing lenient and partial matches.
 */
#include "data/LocalDateParser.h"

#include <chrono>
#include <cmath>
#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

namespace data {

std::optional<Date> parseLocalDate(std::string_view text, const char* pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(pattern), icu::Locale::getDefault(), status);
    if (U_FAILURE(status))
        return std::nullopt;
    // Non-lenient parsing rejects out-of-range fields such as month 13 instead of rolling them
    // over.
    format.setLenient(false);

    const icu::UnicodeString input =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::ParsePosition position(0);
    const UDate milliseconds = format.parse(input, position);
    // A trailing extra character leaves the index short of the input length, so the text is
    // refused.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length() || !std::isfinite(milliseconds))
        return std::nullopt;
    // UDate counts milliseconds from the Unix epoch. Rounding to Date's tick avoids truncation.
    return Date{} + std::chrono::round<Date::duration>(std::chrono::duration<double, std::milli>(milliseconds));
}

} // namespace data
