#include "platform/ShownTextBuilder.h"

#include "platform/CharacterBreaks.h"
#include "platform/OwnedUText.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace platform {

namespace {

constexpr std::string_view kEllipsis = "\u2026";
constexpr std::string_view kZeroWidthSpace = "\u200B";

// The first code points of a character, at most maxCodePointsPerCharacter of them.
std::string_view boundedCharacter(std::string_view character)
{
    const auto length = static_cast<int32_t>(std::min<std::size_t>(character.size(), INT32_MAX));
    int32_t end = 0;
    for (std::size_t count = 0; end < length && count < maxCodePointsPerCharacter; ++count)
        U8_FWD_1(character.data(), end, length);
    return character.substr(0, static_cast<std::size_t>(end));
}

} // namespace

ShownTextBuilder::ShownTextBuilder(std::size_t maxCharacters) : maxCharacters_(maxCharacters) {}

ShownTextBuilder::~ShownTextBuilder() = default;

bool ShownTextBuilder::add(std::string_view character)
{
    const std::string_view piece = boundedCharacter(character);
    return append(piece, piece.size() < character.size(), false);
}

bool ShownTextBuilder::addOwn(std::string_view character)
{
    return append(character, false, true);
}

bool ShownTextBuilder::append(std::string_view piece, bool shortened, bool own)
{
    if (full_)
        return false;
    const bool separate = (lastMeetsNew_ || own) && joinsLast(piece);
    if (characters_ + (separate ? 2 : 1) > maxCharacters_) {
        full_ = true;
        return false;
    }
    if (separate) {
        text_ += kZeroWidthSpace;
        ++characters_;
    }
    previousStart_ = lastStart_;
    lastStart_ = text_.size();
    text_ += piece;
    ++characters_;
    lastMeetsNew_ = shortened || own;
    return true;
}

bool ShownTextBuilder::leaveOut()
{
    if (full_ || characters_ >= maxCharacters_) {
        full_ = true;
        return false;
    }
    ++characters_;
    lastMeetsNew_ = true;
    return true;
}

std::string ShownTextBuilder::finish(bool cut)
{
    if (cut && joinsLast(kEllipsis)) {
        if (characters_ >= maxCharacters_)
            dropLast();
        if (joinsLast(kEllipsis)) {
            text_ += kZeroWidthSpace;
            ++characters_;
        }
    }
    if (cut)
        text_ += kEllipsis;
    full_ = true;
    return std::move(text_);
}

void ShownTextBuilder::dropLast()
{
    text_.resize(lastStart_);
    --characters_;
    lastStart_ = previousStart_;
}

// Whether ICU reads the last piece and next as one character. The last piece starts a
// character, so it holds all the context the rules look back at; they look ahead no
// further than next's first code point.
bool ShownTextBuilder::joinsLast(std::string_view next)
{
    if (characters_ == 0 || next.empty())
        return false;
    if (!joins_)
        joins_ = characterBreakIterator();
    if (!joins_)
        return false; // without ICU data there are no rules that could join
    UErrorCode status = U_ZERO_ERROR;
    const std::string_view last = std::string_view(text_).substr(lastStart_);
    const std::string both = std::string(last) + std::string(next);
    OwnedUText utext(utext_openUTF8(nullptr, both.data(), static_cast<int64_t>(both.size()), &status));
    joins_->setText(utext.get(), status);
    if (U_FAILURE(status))
        return false;
    return !joins_->isBoundary(static_cast<int32_t>(last.size()));
}

} // namespace platform
