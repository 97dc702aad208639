/*
 * Text helpers for handle addresses. In both formatting and normalising, a '@' anywhere sends the
 * text down the e-mail branch and everything else down the digit branch. Digits come from
 * platform::numberCharacters as whole characters, not bytes.
 */
#include "data/HandleFormatting.h"

#include "platform/UnicodeText.h"

#include <vector>

namespace data {

namespace {

bool containsAt(std::string_view text)
{
    return text.find('@') != std::string_view::npos;
}

std::string join(const std::vector<std::string_view>& pieces, std::size_t from, std::size_t to)
{
    std::string result;
    for (std::size_t i = from; i < to; ++i)
        result.append(pieces[i]);
    return result;
}

} // namespace

std::string formatHandle(std::string_view text)
{
    if (containsAt(text)) {
        // The first non-empty piece between "@"s: the local part, or what follows a leading "@".
        std::size_t start = 0;
        // Example: "@@bob@x" skips the empty pieces before the first two '@'s and returns "bob".
        // An all-'@' text such as "@@" pushes start past size(), finds no piece and falls through
        // to the digit rules.
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find('@', start), text.size());
            if (end > start)
                return std::string(text.substr(start, end - start));
            start = end + 1;
        }
    }

    std::vector<std::string_view> digits = platform::numberCharacters(text);
    // Example: "+1 555 123 4567" has eleven digits starting with 1. Dropping that digit leaves
    // ten, which format as "(555) 123-4567".
    if (digits.size() == 11 && digits.front() == "1")
        digits.erase(digits.begin());
    if (digits.size() == 10)
        return "(" + join(digits, 0, 3) + ") " + join(digits, 3, 6) + "-" + join(digits, 6, 10);
    if (!digits.empty())
        return join(digits, 0, digits.size());
    // Neither an e-mail piece nor any digit was found, so the text is shown unchanged.
    return std::string(text);
}

bool looksLikePhoneNumber(std::string_view text)
{
    const std::vector<std::string_view> clusters = platform::graphemeClusters(text);
    std::size_t digits = 0;
    for (std::string_view cluster : clusters)
        if (platform::isNumberCharacter(cluster))
            ++digits;
    // Example: "+1 (555) 123-4567" has 11 digits and 6 other characters, so it counts as a phone
    // number. The digits are counted among the clusters, so the subtraction cannot wrap.
    return digits >= 7 && digits <= 15 && clusters.size() - digits < 7;
}

std::string normalizeHandle(std::string_view text)
{
    if (containsAt(text))
        return platform::lowercased(text);
    const std::vector<std::string_view> digits = platform::numberCharacters(text);
    // A text with neither '@' nor digits normalises to an empty key.
    return join(digits, 0, digits.size());
}

} // namespace data
