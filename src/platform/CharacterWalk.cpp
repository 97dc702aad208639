#include "platform/CharacterWalk.h"

#include "platform/CharacterBreaks.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace platform {

CharacterWalk::CharacterWalk(std::string_view text) : text_(text)
{
    UErrorCode status = U_ZERO_ERROR;
    window_ = utext_openUTF8(nullptr, "", 0, &status);
    // Without ICU data the walk goes by code points.
    if (U_SUCCESS(status))
        breaks_ = characterBreakIterator();
}

CharacterWalk::~CharacterWalk()
{
    breaks_.reset();
    utext_close(window_);
}

void CharacterWalk::openWindow(std::size_t start)
{
    windowStart_ = start;
    // The window holds the code point after maxCharacterBytes too: a character of
    // maxCharacterBytes ends at a boundary the iterator can see only with what follows it.
    auto length = static_cast<int32_t>(std::min(text_.size() - start, maxCharacterBytes + U8_MAX_LENGTH));
    // A window ends where a code point starts, so the iterator reads every code point in it
    // as it reads it in the whole text.
    if (start + static_cast<std::size_t>(length) < text_.size()) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(text_.data() + start);
        U8_SET_CP_START(bytes, 0, length);
    }
    windowEnd_ = start + static_cast<std::size_t>(length);
    UErrorCode status = U_ZERO_ERROR;
    window_ = utext_openUTF8(window_, text_.data() + start, length, &status);
    breaks_->setText(window_, status);
    if (U_FAILURE(status))
        breaks_.reset();
}

std::string_view CharacterWalk::nextCodePoint()
{
    auto end = static_cast<int32_t>(std::min<std::size_t>(text_.size() - position_, 4));
    int32_t length = 0;
    U8_FWD_1(text_.data() + position_, length, end);
    const std::string_view point = text_.substr(position_, static_cast<std::size_t>(length));
    position_ += point.size();
    return point;
}

std::optional<std::string_view> CharacterWalk::next()
{
    if (position_ >= text_.size() || stoppedShort_)
        return std::nullopt;
    if (breaks_ && position_ >= windowEnd_)
        openWindow(position_);
    if (!breaks_)
        return nextCodePoint();

    std::size_t end = nextBoundary();
    // The window's end is a boundary only because the window ends there: what follows
    // may still belong to the character. A boundary before it is sure, as a character's
    // end depends on no more than the code point after it.
    if (end == windowEnd_ && windowEnd_ < text_.size() && position_ > windowStart_) {
        openWindow(position_);
        if (!breaks_)
            return nextCodePoint();
        end = nextBoundary();
    }
    // A window from the character's start reaches past maxCharacterBytes, so a character
    // that fills it is too long as well.
    if (end - position_ > maxCharacterBytes) {
        stoppedShort_ = true;
        auto kept = static_cast<int32_t>(maxCharacterBytes);
        U8_SET_CP_START(reinterpret_cast<const uint8_t*>(text_.data() + position_), 0, kept);
        end = position_ + static_cast<std::size_t>(kept);
    }
    const std::string_view character = text_.substr(position_, end - position_);
    position_ = end;
    return character;
}

std::size_t CharacterWalk::nextBoundary()
{
    // UText over UTF-8 reports byte offsets, here from the window's start.
    const int32_t boundary = breaks_->next();
    return boundary == icu::BreakIterator::DONE ? windowEnd_ : windowStart_ + static_cast<std::size_t>(boundary);
}

} // namespace platform
