#pragma once

#include "platform/ShownText.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The most characters (grapheme clusters) of someone else's text that a text of the
// app's own takes in; a longer one is cut there and ends in "…".
inline constexpr std::size_t maxInsertedCharacters = 100;

// Someone else's text (a name, a chat name), ready to sit inside a text of the app's
// own: as shownText() gives it, shortened to maxInsertedCharacters, its direction
// isolates balanced, and the whole wrapped in FIRST STRONG ISOLATE … POP DIRECTIONAL
// ISOLATE, so that no direction control inside it (an unterminated right-to-left
// override, a stray pop, a paragraph break that would end the isolate early) can
// reorder or restyle the words around it. A stray pop is left out, yet takes one of the
// maxInsertedCharacters places as a kept character does: so, whatever the text holds, it
// reads no further than its first maxInsertedCharacters characters and the one after,
// and what it leaves unread is shown as "…". An empty text stays empty. Takes and gives
// UTF-8; ill-formed bytes pass through unchanged.
std::string insertedText(std::string_view userText);

} // namespace platform
