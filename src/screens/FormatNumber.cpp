/*
 * Formats integers through an ICU decimal formatter for the default or a named locale, falling
 * back to plain digits. Fixed-point formatting is passed on to the platform helper.
 */
#include "screens/FormatNumber.h"

#include "platform/FixedDecimal.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace screens {
namespace {

QString formatWith(std::int64_t value, const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    // A new formatter is built for each call. If ICU fails to create it or yields no text,
    // QString::number's plain digits are returned instead.
    std::unique_ptr<icu::NumberFormat> formatter(icu::NumberFormat::createInstance(locale, UNUM_DECIMAL, status));
    if (U_SUCCESS(status) && formatter) {
        formatter->setMaximumFractionDigits(0);
        icu::UnicodeString text;
        formatter->format(static_cast<int64_t>(value), text);
        if (!text.isEmpty())
            return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
    }
    return QString::number(value);
}

} // namespace

QString formatNumber(std::int64_t value)
{
    return formatWith(value, icu::Locale::getDefault());
}

QString formatNumber(std::int64_t value, const std::string& localeName)
{
    return formatWith(value, icu::Locale(localeName.c_str()));
}

QString formatFixed(double value, int fractionDigits)
{
    return QString::fromStdString(platform::formatFixed(value, fractionDigits));
}

} // namespace screens
