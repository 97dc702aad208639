/*
 * Round-trips inputs through gzipped and decodes the results independently with zlib, so the tests
 * do not depend on the code under test to read its own output. They cover empty, tiny, binary,
 * repetitive and random inputs, the effect of compression level and window bits, and how zlib
 * return codes and messages turn into GzipError kinds and texts.
 */
#include "beacon/Gzip.h"

#include "platform/RandomSource.h"

#include <gtest/gtest.h>

#include <zlib.h>

using beacon::CompressionLevel;
using beacon::GzipError;

namespace {

// Inflates a gzip member or zlib stream (automatic header detection).
std::string inflateAll(const std::vector<std::uint8_t>& compressed)
{
    z_stream stream{};
    // Window bits of 15 is zlib's largest window; inflateAll expects initialisation to succeed.
    EXPECT_EQ(inflateInit2(&stream, 15 + 32), Z_OK);
    std::string out;
    // zlib's next_in is a non-const pointer, so the input is copied into a buffer the test owns.
    std::vector<std::uint8_t> input = compressed;
    stream.next_in = input.data();
    stream.avail_in = static_cast<uInt>(input.size());
    char buffer[8192];
    int status;
    // Each pass refills the 8192-byte buffer and keeps what was produced (8192 minus the unused
    // space); Z_OK means more may follow, anything else ends the loop and must be Z_STREAM_END.
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    } while (status == Z_OK);
    EXPECT_EQ(status, Z_STREAM_END);
    inflateEnd(&stream);
    return out;
}

} // namespace

TEST(Gzip, EmptyInputGivesEmptyOutputWithoutAHeader)
{
    // An empty input yields zero bytes, not even the gzip header and trailer.
    EXPECT_TRUE(beacon::gzipped(std::string_view()).empty());
}

TEST(Gzip, RoundTripsSmallLargeAndIncompressibleInputs)
{
    std::string random(100'000, '\0');
    ASSERT_TRUE(platform::systemRandomSource()->fill(
        std::span(reinterpret_cast<std::uint8_t*>(random.data()), random.size())));
    std::string json;
    for (int i = 0; i < 5000; ++i)
        json += R"({"event":"chats_loaded","properties":{"chat_count":)" + std::to_string(i) + "}},";
    // A single byte, two bytes holding a NUL and 0xff (the length keeps the NUL), about 5000
    // repetitive JSON fragments, and 100,000 random bytes that cannot shrink much.
    const std::string inputs[] = {"x", std::string("\0\xff", 2), json, random};
    for (const auto& input : inputs) {
        const auto compressed = beacon::gzipped(input);
        // A gzip member needs at least a 10-byte header and an 8-byte trailer, so 18 bytes is the
        // floor even for one input byte.
        ASSERT_GE(compressed.size(), 18u);
        // Bytes 0x1F 0x8B are the gzip magic number and 0x08 marks deflate.
        EXPECT_EQ(compressed[0], 0x1F);
        EXPECT_EQ(compressed[1], 0x8B);
        EXPECT_EQ(compressed[2], 0x08);
        EXPECT_EQ(inflateAll(compressed), input);
    }
    EXPECT_GT(beacon::gzipped(random).size(), 16384u); // output grew over several steps
}

TEST(Gzip, LevelsAndWindowBitsAreHonoured)
{
    const std::string text(10'000, 'a');
    const auto stored = beacon::gzipped(text, CompressionLevel::noCompression);
    const auto best = beacon::gzipped(text, CompressionLevel::bestCompression);
    // Level zero stores the 10,000 bytes uncompressed, and block headers plus the gzip wrapper
    // push the size past the input.
    EXPECT_GT(stored.size(), text.size());
    // Ten thousand identical bytes collapse to a few back-references at the best level.
    EXPECT_LT(best.size(), 200u);
    EXPECT_EQ(inflateAll(stored), text);

    // With window bits equal to maxWindowBits the test expects a zlib stream, so the gzip wrapper
    // depends on the window-bits value passed.
    const auto zlibStream = beacon::gzipped(text, CompressionLevel::bestSpeed, beacon::Gzip::maxWindowBits);
    EXPECT_EQ(zlibStream[0], 0x78); // zlib header, not gzip
    EXPECT_EQ(inflateAll(zlibStream), text);
}

TEST(Gzip, ZlibFailuresBecomeTypedErrors)
{
    try {
        // zlib accepts levels only from -1 to 9, so 10 is rejected as a stream error carrying no
        // message of its own.
        beacon::gzipped("abc", CompressionLevel{10});
        FAIL() << "level 10 must fail";
    } catch (const GzipError& error) {
        EXPECT_EQ(error.kind(), GzipError::Kind::stream());
        EXPECT_EQ(error.message(), "Unknown gzip error");
    }
    // Window bits of 40 is outside every range zlib accepts, so this also fails.
    EXPECT_THROW(beacon::gzipped("abc", CompressionLevel::defaultCompression, 40), GzipError);

    struct Case {
        int code;
        GzipError::Kind kind;
    };
    const Case cases[] = {
        {Z_STREAM_ERROR, GzipError::Kind::stream()},
        {Z_DATA_ERROR, GzipError::Kind::data()},
        {Z_MEM_ERROR, GzipError::Kind::memory()},
        {Z_BUF_ERROR, GzipError::Kind::buffer()},
        {Z_VERSION_ERROR, GzipError::Kind::version()},
        {Z_ERRNO, GzipError::Kind::unknown(Z_ERRNO)},
        {7, GzipError::Kind::unknown(7)},
    };
    // With a null message only the code decides the kind; codes without a named kind keep their
    // number inside unknown.
    for (const auto& c : cases)
        EXPECT_EQ(GzipError(c.code, nullptr).kind(), c.kind) << c.code;
    // Two unknown kinds are equal only when their codes match.
    EXPECT_FALSE(GzipError::Kind::unknown(1) == GzipError::Kind::unknown(2));
    EXPECT_EQ(GzipError(Z_DATA_ERROR, "invalid distance").message(), "invalid distance");
    // A message that is not valid UTF-8 is replaced by the generic text.
    EXPECT_EQ(GzipError(Z_DATA_ERROR, "bad \xff text").message(), "Unknown gzip error");
}
