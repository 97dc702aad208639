#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class BreakIterator;
U_NAMESPACE_END

namespace platform {

// The most code points one character (grapheme cluster) of someone else's text keeps:
// its base and 30 more, the bound of Unicode's stream-safe text format.
inline constexpr std::size_t maxCodePointsPerCharacter = 31;

// Writes someone else's text for the screens, one character (grapheme cluster) at a time:
// each keeps its first maxCodePointsPerCharacter code points, and the whole at most
// maxCharacters characters, then "…" when cut.
//
// A shortened character can end in something that glues it to what follows (a ZERO
// WIDTH JOINER before an emoji, a Prepend letter such as U+0600, a Hangul leading jamo),
// and so can a character that stood before a paragraph break or a left-out control. Each
// place where two pieces meet that the text never had (after a shortened character,
// around the app's own characters, where one was left out, before "…") is checked with
// ICU, and where ICU would join the two a ZERO WIDTH SPACE goes between them: it is a
// control, so nothing joins across it, and it draws nothing. It counts as a character
// towards maxCharacters. Cutting the glue off instead could leave nothing of a character
// that is all glue (31 leading jamo), and keeping it would let one character grow without
// bound. A character before "…" that would join it gives up its place when no room for
// the space is left.
//
// Takes and gives UTF-8; ill-formed bytes pass through.
class ShownTextBuilder {
public:
    explicit ShownTextBuilder(std::size_t maxCharacters);
    ~ShownTextBuilder();
    ShownTextBuilder(const ShownTextBuilder&) = delete;
    ShownTextBuilder& operator=(const ShownTextBuilder&) = delete;

    // Adds the next character of the text. False, adding nothing, when it does not fit:
    // the text is full and is cut there.
    bool add(std::string_view character);
    // Adds a character of the app's own in place of one of the text (a space for a
    // paragraph break). False when it does not fit.
    bool addOwn(std::string_view character);
    // Notes that a character of the text was left out here, so the characters on either
    // side meet for the first time. It takes a place of the maxCharacters as an added one
    // does, so that a text of nothing but left-out characters is read no further than one
    // of kept ones. False when no place is left: the text is full and is cut there.
    bool leaveOut();

    // The text; cut says that more of it followed, and the text then ends in "…".
    std::string finish(bool cut);

private:
    bool append(std::string_view piece, bool shortened, bool own);
    bool joinsLast(std::string_view next);
    void dropLast();

    std::size_t maxCharacters_;
    std::string text_;
    std::size_t characters_ = 0; // written, and left out
    std::size_t lastStart_ = 0; // of the last piece written
    std::size_t previousStart_ = 0; // of the piece before it
    bool lastMeetsNew_ = false; // the last piece and the next one were not neighbours in the text
    bool full_ = false;
    std::unique_ptr<icu::BreakIterator> joins_; // made when first needed
};

} // namespace platform
