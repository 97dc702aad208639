#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace beacon {

// One-shot gzip compression through zlib's deflate.
namespace Gzip {
// The largest deflate window (32 KB); add 16 for a gzip wrapper instead of a zlib one.
inline constexpr std::int32_t maxWindowBits = 15;
} // namespace Gzip

struct CompressionLevel {
    std::int32_t rawValue;

    static const CompressionLevel noCompression;
    static const CompressionLevel bestSpeed;
    static const CompressionLevel bestCompression;
    static const CompressionLevel defaultCompression;

    friend bool operator==(const CompressionLevel&, const CompressionLevel&) = default;
};

inline constexpr CompressionLevel CompressionLevel::noCompression{0};
inline constexpr CompressionLevel CompressionLevel::bestSpeed{1};
inline constexpr CompressionLevel CompressionLevel::bestCompression{9};
inline constexpr CompressionLevel CompressionLevel::defaultCompression{-1};

class GzipError : public std::runtime_error {
public:
    struct Kind {
        enum class Tag { unknown, stream, data, memory, buffer, version };
        Tag tag;
        // The zlib code; meaningful for `unknown` only.
        int code = 0;

        static Kind unknown(int code) { return {Tag::unknown, code}; }
        static constexpr Kind stream() { return {Tag::stream}; }
        static constexpr Kind data() { return {Tag::data}; }
        static constexpr Kind memory() { return {Tag::memory}; }
        static constexpr Kind buffer() { return {Tag::buffer}; }
        static constexpr Kind version() { return {Tag::version}; }

        friend bool operator==(const Kind& a, const Kind& b)
        {
            return a.tag == b.tag && (a.tag != Tag::unknown || a.code == b.code);
        }
    };

    // Kind from the zlib return code; the message is zlib's own when it gave a
    // valid UTF-8 one, else "Unknown gzip error".
    GzipError(int code, const char* message);

    const Kind& kind() const { return kind_; }
    const std::string& message() const { return message_; }

private:
    Kind kind_;
    std::string message_;
};

// Compresses `data` into one gzip member (with windowBits = maxWindowBits + 16) or
// zlib stream; an empty input gives an empty output, with no header at all.
// Throws GzipError when zlib fails; inputs of 4 GiB or more fail with kind `buffer`.
std::vector<std::uint8_t> gzipped(std::span<const std::uint8_t> data,
    CompressionLevel level = CompressionLevel::defaultCompression, std::int32_t windowBits = Gzip::maxWindowBits + 16);
std::vector<std::uint8_t> gzipped(std::string_view data,
    CompressionLevel level = CompressionLevel::defaultCompression, std::int32_t windowBits = Gzip::maxWindowBits + 16);

} // namespace beacon
