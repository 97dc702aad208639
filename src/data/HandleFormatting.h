#pragma once

#include <string>
#include <string_view>

namespace data {

// Helpers of the handle display-name rule. "Digits" below are number characters
// (platform::isNumberCharacter) and counts are character (grapheme) counts.

// The readable form of an address: an e-mail's local part, "(555) 123-4567" for ten
// digits (or eleven starting with 1), the bare digits otherwise, else the text itself.
std::string formatHandle(std::string_view text);

// 7 to 15 digits, with fewer than 7 other characters around them.
bool looksLikePhoneNumber(std::string_view text);

// The look-up key of an address: an e-mail lower-cased, anything else reduced to its digits.
std::string normalizeHandle(std::string_view text);

} // namespace data
