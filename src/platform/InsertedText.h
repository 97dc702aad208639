#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The most characters (grapheme clusters) of someone else's text that a text of the
// app's own takes in; a longer one is cut there and ends in "…".
inline constexpr std::size_t maxInsertedCharacters = 100;

// The most code points one character (grapheme cluster) of someone else's text keeps:
// its base and 30 more, the bound of Unicode's stream-safe text format.
inline constexpr std::size_t maxCodePointsPerCharacter = 31;

// Someone else's text as the screens show it: every character keeps at most
// maxCodePointsPerCharacter code points. A letter with thousands of combining marks (or a
// ZWJ or jamo chain as long) is still one character, which a text layout can neither
// wrap nor shape in one piece; the rest of it would be laid out mark by mark, far beyond
// the box that holds the text. Takes and gives UTF-8.
std::string shownText(std::string_view userText);

// Someone else's text (a name, a chat name), ready to sit inside a text of the app's
// own: as shownText() gives it, shortened to maxInsertedCharacters, its direction
// isolates balanced, and the whole wrapped in FIRST STRONG ISOLATE … POP DIRECTIONAL
// ISOLATE, so that no direction control inside it (an unterminated right-to-left
// override, a stray pop, a paragraph break that would end the isolate early) can
// reorder or restyle the words around it. An empty text stays empty. Takes and gives
// UTF-8; ill-formed bytes pass through unchanged.
std::string insertedText(std::string_view userText);

} // namespace platform
