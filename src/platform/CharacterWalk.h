#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include <unicode/uversion.h>

struct UText;

U_NAMESPACE_BEGIN
class BreakIterator;
U_NAMESPACE_END

namespace platform {

// The most bytes of one character (grapheme cluster) a CharacterWalk reads. A letter under
// tens of thousands of combining marks still fits; one under millions does not, and the
// walk stops there instead of reading all of them to find where the character ends.
inline constexpr std::size_t maxCharacterBytes = 64 * 1024;

// Walks the characters of a UTF-8 text front to back with one ICU character iterator,
// finding each boundary only when the next character is asked for, so that a caller that
// needs the first few characters of megabytes reads only those. The iterator sees the text
// through a window of maxCharacterBytes and the code point after them at a time, so ICU's
// 32-bit offsets never overflow and no character is read beyond that bound. Ill-formed bytes
// never throw: each maximal ill-formed sequence counts as a code point, as ICU reads it. The
// text must outlive the walk.
class CharacterWalk {
public:
    explicit CharacterWalk(std::string_view text);
    ~CharacterWalk();
    CharacterWalk(const CharacterWalk&) = delete;
    CharacterWalk& operator=(const CharacterWalk&) = delete;

    // The next character, as a view into the text; nothing after the last one. A character
    // of up to maxCharacterBytes comes back whole, and the walk goes on. A longer one comes
    // back as its first maxCharacterBytes (at most, ending where a code point starts) and
    // ends the walk.
    std::optional<std::string_view> next();

    // True once the walk gave an unfinished character: the text goes on past what was read.
    bool stoppedShort() const { return stoppedShort_; }

private:
    void openWindow(std::size_t start);
    std::size_t nextBoundary();
    std::string_view nextCodePoint();

    std::string_view text_;
    std::size_t position_ = 0; // where the next character starts
    std::size_t windowStart_ = 0;
    std::size_t windowEnd_ = 0;
    bool stoppedShort_ = false;
    UText* window_ = nullptr;
    std::unique_ptr<icu::BreakIterator> breaks_;
};

} // namespace platform
