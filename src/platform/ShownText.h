#pragma once

#include "platform/CharacterWalk.h"
#include "platform/ShownTextBuilder.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Someone else's text as the screens show it: every character keeps at most
// maxCodePointsPerCharacter code points, and no two characters join where a shortened
// one meets the next (see ShownTextBuilder). A letter with thousands of combining marks
// (or a ZWJ or jamo chain as long) is still one character, which a text layout can
// neither wrap nor shape in one piece; the rest of it would be laid out mark by mark, far
// beyond the box that holds the text. A character longer than maxCharacterBytes ends the
// text, in "…". Takes and gives UTF-8.
std::string shownText(std::string_view userText);

// shownText() of at most maxCharacters characters of the text, and "…" when there was
// more. It reads the text only as far as it keeps it, so a text of megabytes costs what
// its first maxCharacters characters cost; the result re-read as characters holds at most
// maxCharacters of them and the "…".
std::string shortenedText(std::string_view userText, std::size_t maxCharacters);

} // namespace platform
