/*
 * Splits UTF-8 into grapheme clusters and builds counting, number detection, blank checks and case
 * mapping on top of that. Pure ASCII takes a byte-per-cluster path; any other text runs an ICU
 * character break iterator over a UText that reads the bytes in place. Every cluster is therefore
 * a view into the caller's text and is valid only while that text lives. When ICU cannot build its
 * iterator, splitting falls back to code points and case mapping to ASCII letters only.
 */
#include "platform/UnicodeText.h"

#include "platform/OwnedUText.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

namespace platform {

namespace {

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// In ASCII text every byte is its own cluster except CR LF, which is one; this spares
// building a break iterator for the common case of plain addresses.
std::vector<std::string_view> asciiClusters(std::string_view text)
{
    std::vector<std::string_view> clusters;
    clusters.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // For example, "a\r\nb" gives "a", "\r\n" and "b". A lone CR or LF stays a cluster of its
        // own.
        const std::size_t length = (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        clusters.push_back(text.substr(i, length));
        i += length;
    }
    return clusters;
}

std::vector<std::string_view> icuClusters(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    // One status value runs through the chain, so a failure to open the UText also lands in the
    // fallback below.
    OwnedUText utext(utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status))
        breaks->setText(utext.get(), status);
    if (U_FAILURE(status) || !breaks) {
        // Without ICU data the best remaining unit is the code point.
        std::vector<std::string_view> points;
        for (int32_t i = 0, length = static_cast<int32_t>(text.size()); i < length;) {
            const int32_t start = i;
            UChar32 c;
            // U8_NEXT also steps past an ill-formed sequence, leaving c negative. The loop
            // therefore always advances, and stray bytes become pieces of their own.
            U8_NEXT(text.data(), i, length, c);
            (void)c;
            points.push_back(text.substr(start, i - start));
        }
        return points;
    }
    // UText over UTF-8 reports byte offsets, so the clusters are plain slices.
    std::vector<std::string_view> clusters;
    // Boundaries arrive as successive byte offsets. For "e" + U+0301 + "x" they are 0, 3 and 4,
    // giving a 3-byte "é" and "x".
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next())
        clusters.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    return clusters;
}

} // namespace

std::vector<std::string_view> graphemeClusters(std::string_view text)
{
    // The ASCII check costs one pass but spares building an ICU iterator for plain text.
    return isAscii(text) ? asciiClusters(text) : icuClusters(text);
}

std::size_t characterCount(std::string_view text)
{
    return graphemeClusters(text).size();
}

bool isNumberCharacter(std::string_view cluster)
{
    if (cluster.empty())
        return false;
    int32_t i = 0;
    UChar32 first;
    // Only the first code point matters, and UTF-8 needs at most 4 bytes for one, so the read is
    // capped there. An ill-formed start gives a negative value and no match.
    U8_NEXT(cluster.data(), i, static_cast<int32_t>(std::min<std::size_t>(cluster.size(), 4)), first);
    if (first < 0)
        return false;
    // Any Numeric_Type other than none counts, so decimal, digit and numeric values such as "½"
    // all match.
    return u_getIntPropertyValue(first, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::vector<std::string_view> numberCharacters(std::string_view text)
{
    std::vector<std::string_view> numbers;
    for (std::string_view cluster : graphemeClusters(text))
        if (isNumberCharacter(cluster))
            numbers.push_back(cluster);
    return numbers;
}

bool isBlank(std::string_view text)
{
    const auto length = static_cast<int32_t>(text.size());
    // Stops at the first code point that is ill-formed or not white space. Empty text never enters
    // the loop and is blank.
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            return false;
    }
    return true;
}

namespace {

enum class Case { lower, upper };

std::string caseMapped(std::string_view text, const char* localeId, Case target)
{
    std::string result;
    // The input size is only a starting capacity. Full mapping can lengthen the text ("ß" to
    // "SS"), and the sink keeps appending past it.
    icu::StringByteSink<std::string> sink(&result, static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    const icu::StringPiece source(text.data(), static_cast<int32_t>(text.size()));
    // Options 0 and a null edits pointer ask for plain full case mapping, with no record of
    // changes.
    if (target == Case::lower)
        icu::CaseMap::utf8ToLower(localeId, 0, source, sink, nullptr, status);
    else
        icu::CaseMap::utf8ToUpper(localeId, 0, source, sink, nullptr, status);
    if (U_SUCCESS(status))
        return result;
    // ICU copies ill-formed bytes through, so this only guards against a missing data file.
    result.assign(text);
    // The fallback shifts only the 26 letters of the source range. Lower-casing maps 'C' ('A' + 2)
    // to 'a' + 2, giving 'c'; every other byte, non-ASCII included, is kept.
    const char from = target == Case::lower ? 'A' : 'a';
    const char to = target == Case::lower ? 'a' : 'A';
    std::transform(result.begin(), result.end(), result.begin(), [&](char c) {
        return (c >= from && c <= from + 25) ? static_cast<char>(c - from + to) : c;
    });
    return result;
}

} // namespace

std::string lowercased(std::string_view text)
{
    // The empty locale id selects ICU's root locale.
    return caseMapped(text, "", Case::lower);
}

std::string uppercased(std::string_view text, const std::string& localeId)
{
    return caseMapped(text, localeId.c_str(), Case::upper);
}

} // namespace platform
