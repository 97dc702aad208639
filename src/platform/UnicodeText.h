#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Text rules the way the desktop platform counts them: a "character" is an extended
// grapheme cluster. Every function takes UTF-8; ill-formed bytes never throw.

// The grapheme clusters of a text, in order, as views into it.
std::vector<std::string_view> graphemeClusters(std::string_view text);

// Number of grapheme clusters.
std::size_t characterCount(std::string_view text);

// True when the cluster's first code point has a numeric type: ASCII digits, other
// scripts' digits, fractions, circled and Roman numerals and the like.
bool isNumberCharacter(std::string_view cluster);

// The number characters of a text, in order.
std::vector<std::string_view> numberCharacters(std::string_view text);

// True when the text is empty or holds only white space (Unicode White_Space: spaces,
// tabs, line breaks, no-break spaces and the like). Ill-formed bytes are not blank.
bool isBlank(std::string_view text);

// Locale-independent (root locale) full lower-casing.
std::string lowercased(std::string_view text);

// Full upper-casing by the rules of an ICU locale id ("" for the root locale): "ß" becomes
// "SS" everywhere, "i" becomes "İ" in Turkish.
std::string uppercased(std::string_view text, const std::string& localeId);

} // namespace platform
