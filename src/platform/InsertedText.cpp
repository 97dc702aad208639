#include "platform/InsertedText.h"

#include "platform/UnicodeText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace platform {

namespace {

constexpr std::string_view kFirstStrongIsolate = "\u2068";
constexpr std::string_view kPopDirectionalIsolate = "\u2069";
constexpr std::string_view kEllipsis = "\u2026";

bool opensIsolate(UChar32 c)
{
    return c == 0x2066 || c == 0x2067 || c == 0x2068; // LRI, RLI, FSI
}

// The first code points of a character, at most maxCodePointsPerCharacter of them.
std::string_view boundedCharacter(std::string_view cluster)
{
    const auto length = static_cast<int32_t>(cluster.size());
    int32_t end = 0;
    for (std::size_t count = 0; end < length && count < maxCodePointsPerCharacter; ++count)
        U8_FWD_1(cluster.data(), end, length);
    return cluster.substr(0, static_cast<std::size_t>(end));
}

// The text cut after its first maxInsertedCharacters characters, with "…" when cut.
std::string shortened(std::string_view text)
{
    const std::vector<std::string_view> clusters = graphemeClusters(text);
    if (clusters.size() <= maxInsertedCharacters)
        return std::string(text);
    const std::string_view last = clusters[maxInsertedCharacters - 1];
    const auto kept = static_cast<std::size_t>(last.data() + last.size() - text.data());
    return std::string(text.substr(0, kept)) + std::string(kEllipsis);
}

} // namespace

std::string shownText(std::string_view userText)
{
    std::string result;
    result.reserve(userText.size());
    for (const std::string_view cluster : graphemeClusters(userText))
        result += boundedCharacter(cluster);
    return result;
}

std::string insertedText(std::string_view userText)
{
    if (userText.empty())
        return {};
    const std::string text = shortened(shownText(userText));
    std::string result(kFirstStrongIsolate);
    result.reserve(text.size() + 2 * kFirstStrongIsolate.size());
    // Isolates opened inside are closed before ours; a pop with nothing of the text's
    // own to close would close ours, so it is left out. Embeddings and overrides need
    // nothing: the closing pop ends every one opened inside the isolate.
    std::size_t openIsolates = 0;
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        const std::string_view bytes = std::string_view(text).substr(static_cast<std::size_t>(start),
                                                                      static_cast<std::size_t>(i - start));
        if (c >= 0 && u_charDirection(c) == U_BLOCK_SEPARATOR) {
            // A paragraph break ends every isolate and override before it.
            result += ' ';
        } else if (c >= 0 && opensIsolate(c)) {
            ++openIsolates;
            result += bytes;
        } else if (c == 0x2069) {
            if (openIsolates > 0) {
                --openIsolates;
                result += bytes;
            }
        } else {
            result += bytes;
        }
    }
    for (; openIsolates > 0; --openIsolates)
        result += kPopDirectionalIsolate;
    result += kPopDirectionalIsolate;
    return result;
}

} // namespace platform
