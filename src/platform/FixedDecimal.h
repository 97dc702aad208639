#pragma once

#include <string>

namespace platform {

// `value` with exactly `fractionDigits` digits after a decimal point, as C's "%.Nf"
// prints it in the C locale: the binary value is rounded, so an exact tie goes to the
// even digit (0.125 -> "0.12"). Never localized and never grouped, whatever locale
// the process runs under. A value that rounds to zero has no minus sign.
std::string formatFixed(double value, int fractionDigits);

} // namespace platform
