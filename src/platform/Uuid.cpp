/*
 * Converts 16-byte identifiers to and from the 36-character dashed hexadecimal text and makes
 * random version-4 identifiers. Formatting always writes upper case while parsing takes either
 * case, so a round trip through text normalizes letter case.
 */
#include "platform/Uuid.h"

#include "platform/RandomSource.h"

#include <random>

namespace platform {

namespace {

// Dash positions in the 36-character text: 8 digits, dash at 8; 4 digits, dash at 13; then dashes
// at 18 and 23.
constexpr bool isGroupBoundary(std::size_t index)
{
    return index == 8 || index == 13 || index == 18 || index == 23;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string Uuid::uuidString() const
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // A dash goes before bytes 4, 6, 8 and 10, that is after 8, 12, 16 and 20 digits, which
        // lands on the positions isGroupBoundary checks when parsing.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        text.push_back(digits[bytes_[i] >> 4]);
        text.push_back(digits[bytes_[i] & 0x0F]);
    }
    return text;
}

std::optional<Uuid> Uuid::fromString(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    Bytes bytes{};
    std::size_t byte = 0;
    // Every group has an even number of digits, so each pair starts right after a dash or a pair,
    // and 32 digits fill exactly the 16 bytes; the length check keeps text[i + 1] in range.
    for (std::size_t i = 0; i < text.size();) {
        if (isGroupBoundary(i)) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0 || isGroupBoundary(i + 1))
            return std::nullopt;
        bytes[byte++] = static_cast<std::uint8_t>(high << 4 | low);
        i += 2;
    }
    return Uuid(bytes);
}

Uuid Uuid::random(RandomSource& source)
{
    Bytes bytes{};
    if (!source.fill(bytes)) {
        std::random_device device;
        // Two 32-bit draws from random_device make one 64-bit seed.
        std::mt19937_64 generator((static_cast<std::uint64_t>(device()) << 32) ^ device());
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(generator());
    }
    // Keeps the low nibble and sets the version nibble to 4: 0xA7 becomes 0x47, which version()
    // reads back as 4.
    bytes[6] = static_cast<std::uint8_t>(0x40 | (bytes[6] & 0x0F));
    // Sets the top two bits to 10 and keeps the other six: 0xFF becomes 0xBF, 0x12 becomes 0x92.
    bytes[8] = static_cast<std::uint8_t>(0x80 | (bytes[8] & 0x3F));
    return Uuid(bytes);
}

Uuid Uuid::random()
{
    return random(*systemRandomSource());
}

} // namespace platform
