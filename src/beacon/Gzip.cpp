/*
 * Compresses a byte buffer in one deflate pass with Z_FINISH, growing the output in 16 KiB steps
 * until zlib reports the end of the stream. Any zlib failure becomes a GzipError, whose kind comes
 * from the zlib return code and whose message comes from zlib's text when that text is valid
 * UTF-8.
 */
#include "beacon/Gzip.h"

#include <limits>
#include <unicode/utf8.h>
#include <zlib.h>

namespace beacon {

namespace {

constexpr std::size_t kChunk = 16384;

GzipError::Kind kindOf(int code)
{
    switch (code) {
    case Z_STREAM_ERROR:
        return GzipError::Kind::stream();
    case Z_DATA_ERROR:
        return GzipError::Kind::data();
    case Z_MEM_ERROR:
        return GzipError::Kind::memory();
    case Z_BUF_ERROR:
        return GzipError::Kind::buffer();
    case Z_VERSION_ERROR:
        return GzipError::Kind::version();
    default:
        return GzipError::Kind::unknown(code);
    }
}

bool isValidUtf8(std::string_view text)
{
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        UChar32 c;
        // U8_NEXT advances i past one sequence and yields a negative code point for any ill-formed
        // one.
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

std::string messageOf(const char* message)
{
    if (message && isValidUtf8(message))
        return message;
    return "Unknown gzip error";
}

} // namespace

GzipError::GzipError(int code, const char* message)
    : std::runtime_error(messageOf(message))
    , kind_(kindOf(code))
    , message_(what())
{
}

std::vector<std::uint8_t> gzipped(std::span<const std::uint8_t> data, CompressionLevel level, std::int32_t windowBits)
{
    if (data.empty())
        return {};
    // avail_in is a uInt, so the whole input must fit in one; a larger input is refused before
    // zlib is started.
    if (data.size() > std::numeric_limits<uInt>::max())
        throw GzipError(Z_BUF_ERROR, "Input too large for one deflate call");

    z_stream stream{};
    // ZLIB_VERSION and sizeof(z_stream) let zlib reject a mismatched header, which gives
    // Z_VERSION_ERROR.
    const int initStatus = deflateInit2_(&stream, level.rawValue, Z_DEFLATED, windowBits, MAX_MEM_LEVEL,
        Z_DEFAULT_STRATEGY, ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
    if (initStatus != Z_OK)
        throw GzipError(initStatus, stream.msg);

    std::vector<std::uint8_t> output;
    output.reserve(kChunk);
    int status = Z_OK;
    do {
        // Grows by kChunk whenever all of the space handed out so far is used. For example, a
        // 40,000-byte result takes three rounds and reaches 48 KiB of buffer before the final
        // trim.
        if (stream.total_out >= output.size())
            output.resize(output.size() + kChunk);
        // zlib wants non-const input; it never writes to it.
        stream.next_in = const_cast<Bytef*>(data.data() + stream.total_in);
        stream.avail_in = static_cast<uInt>(data.size() - stream.total_in);
        // Both pointers are recomputed from the running totals each round, because resize can move
        // the buffer.
        stream.next_out = output.data() + stream.total_out;
        stream.avail_out = static_cast<uInt>(output.size() - stream.total_out);
        status = deflate(&stream, Z_FINISH);
    } while (stream.avail_out == 0 && status != Z_STREAM_END);

    // deflateEnd runs before any throw, so zlib's memory is released on both paths.
    const int endStatus = deflateEnd(&stream);
    if (endStatus != Z_OK || status != Z_STREAM_END)
        throw GzipError(status, stream.msg);
    // Trims the unused tail of the last chunk.
    output.resize(stream.total_out);
    return output;
}

std::vector<std::uint8_t> gzipped(std::string_view data, CompressionLevel level, std::int32_t windowBits)
{
    return gzipped(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), level, windowBits);
}

} // namespace beacon
