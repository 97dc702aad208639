/*
 * Walks the text character by character through CharacterWalk and feeds each character to a
 * ShownTextBuilder capped at maxCharacters.
 */
#include "platform/ShownText.h"

#include "platform/CharacterWalk.h"

#include <limits>

namespace platform {

std::string shownText(std::string_view userText)
{
    // The largest size_t acts as no limit on the character count.
    return shortenedText(userText, std::numeric_limits<std::size_t>::max());
}

std::string shortenedText(std::string_view userText, std::size_t maxCharacters)
{
    CharacterWalk walk(userText);
    ShownTextBuilder shown(maxCharacters);
    bool cut = false;
    while (const auto character = walk.next()) {
        if (!shown.add(*character)) {
            cut = true;
            break;
        }
    }
    // The ellipsis is asked for when the builder refused a character or the walk stopped before
    // the end.
    return shown.finish(cut || walk.stoppedShort());
}

} // namespace platform
