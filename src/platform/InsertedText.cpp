#include "platform/InsertedText.h"

#include "platform/CharacterWalk.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace platform {

namespace {

constexpr std::string_view kFirstStrongIsolate = "\u2068";
constexpr std::string_view kPopDirectionalIsolate = "\u2069";

bool opensIsolate(UChar32 c)
{
    return c == 0x2066 || c == 0x2067 || c == 0x2068; // LRI, RLI, FSI
}

UChar32 firstCodePoint(std::string_view character)
{
    int32_t i = 0;
    UChar32 c;
    U8_NEXT(character.data(), i, static_cast<int32_t>(std::min<std::size_t>(character.size(), 4)), c);
    return c;
}

} // namespace

std::string insertedText(std::string_view userText)
{
    if (userText.empty())
        return {};
    // Isolates opened inside are closed before ours; a pop with nothing of the text's own
    // to close would close ours, so it is left out. Embeddings and overrides need nothing:
    // the closing pop ends every one opened inside the isolate. Each of these controls and
    // each paragraph break is a character of its own. A pop left out takes a place of the
    // maxInsertedCharacters all the same, so that megabytes of them are not read to the end.
    CharacterWalk walk(userText);
    ShownTextBuilder shown(maxInsertedCharacters);
    std::size_t openIsolates = 0;
    bool cut = false;
    while (const auto character = walk.next()) {
        const UChar32 first = firstCodePoint(*character);
        const bool pops = first == 0x2069;
        // A paragraph break ends every isolate and override before it.
        const bool paragraphBreak = first >= 0 && u_charDirection(first) == U_BLOCK_SEPARATOR;
        const bool taken = pops && openIsolates == 0 ? shown.leaveOut()
                           : paragraphBreak          ? shown.addOwn(" ")
                                                     : shown.add(*character);
        if (!taken) {
            cut = true;
            break;
        }
        if (opensIsolate(first))
            ++openIsolates;
        else if (pops && openIsolates > 0)
            --openIsolates;
    }
    const std::string text = shown.finish(cut || walk.stoppedShort());

    std::string result;
    result.reserve(text.size() + (openIsolates + 2) * kFirstStrongIsolate.size());
    result += kFirstStrongIsolate;
    result += text;
    for (; openIsolates > 0; --openIsolates)
        result += kPopDirectionalIsolate;
    result += kPopDirectionalIsolate;
    return result;
}

} // namespace platform
