#pragma once

#include <memory>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class BreakIterator;
U_NAMESPACE_END

namespace platform {

// A new character (grapheme cluster) break iterator of ICU's root rules, or null when
// ICU has no data. Each thread makes one the slow way and hands out copies of it, which
// cost a tenth as much: cutting a name makes one or two.
std::unique_ptr<icu::BreakIterator> characterBreakIterator();

} // namespace platform
