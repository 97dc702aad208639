#include "platform/FixedDecimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace platform {
namespace {

// The most fraction digits a caller may ask for; more say nothing about a double.
constexpr int kMaxFractionDigits = 32;

// Sign, every integer digit of the largest double, the point and the fraction.
constexpr std::size_t kBufferSize = 1 + std::numeric_limits<double>::max_exponent10 + 1 + 1 + kMaxFractionDigits + 1;

} // namespace

std::string formatFixed(double value, int fractionDigits)
{
    fractionDigits = std::clamp(fractionDigits, 0, kMaxFractionDigits);
    std::array<char, kBufferSize> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, fractionDigits);
    if (error != std::errc{})
        return {};
    std::string text(buffer.data(), end);
    // "-0.00" says nothing a reader can use.
    if (text.size() > 1 && text.front() == '-' &&
        text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    return text;
}

} // namespace platform
