#pragma once

#include <QString>

#include <cstdint>
#include <string>

namespace screens {

// An integer in the decimal style of the user's current locale: grouping separators,
// no fraction digits.
QString formatNumber(std::int64_t value);
// The same in a named locale ("en_US", "de_DE").
QString formatNumber(std::int64_t value, const std::string& localeName);

// A rate, share or average with a fixed number of fraction digits: always a decimal
// point, rounded as printf rounds (see platform::formatFixed).
QString formatFixed(double value, int fractionDigits);

} // namespace screens
