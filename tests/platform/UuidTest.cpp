/*
 * Tests Uuid: its upper-case hyphenated text, parsing that accepts only the 8-4-4-4-12 form in
 * either case, and random(), which yields version 4 values that differ even when the random source
 * fails.
 */
#include "platform/Uuid.h"

#include "platform/RandomSource.h"

#include <gtest/gtest.h>

using platform::Uuid;

TEST(Uuid, WritesUpperCaseGroupsAndParsesEitherCase)
{
    Uuid::Bytes bytes{};
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<std::uint8_t>(0x10 * (i % 16) + i);
    const Uuid uuid(bytes);
    EXPECT_EQ(uuid.uuidString(), "00112233-4455-6677-8899-AABBCCDDEEFF");
    EXPECT_EQ(Uuid::fromString("00112233-4455-6677-8899-AABBCCDDEEFF"), uuid);
    EXPECT_EQ(Uuid::fromString("00112233-4455-6677-8899-aabbccddeeff"), uuid);
    EXPECT_EQ(Uuid().uuidString(), "00000000-0000-0000-0000-000000000000");
}

TEST(Uuid, RejectsAnythingButTheCanonicalForm)
{
    const char* invalid[] = {
        "",
        "abc",
        "00112233445566778899AABBCCDDEEFF",
        "00112233-4455-6677-8899-AABBCCDDEEF",
        "00112233-4455-6677-8899-AABBCCDDEEFF0",
        "0011223-34455-6677-8899-AABBCCDDEEFF",
        "00112233-4455-6677-8899-AABBCCDDEEFG",
        "{0112233-4455-6677-8899-AABBCCDDEEF}",
        "00112233_4455_6677_8899_AABBCCDDEEFF",
    };
    for (const char* text : invalid)
        EXPECT_EQ(Uuid::fromString(text), std::nullopt) << text;
}

namespace {

struct FailingSource : platform::RandomSource {
    // Reports failure for every fill and writes nothing into the buffer.
    bool fill(std::span<std::uint8_t>) override { return false; }
};

} // namespace

TEST(Uuid, RandomUuidsAreVersion4EvenWhenTheSourceFails)
{
    FailingSource failing;
    for (Uuid uuid : {Uuid::random(), Uuid::random(failing)}) {
        EXPECT_EQ(uuid.version(), 4);
        // The top two bits of byte 8 must be 10.
        EXPECT_EQ(uuid.bytes()[8] & 0xC0, 0x80);
    }
    EXPECT_NE(Uuid::random(), Uuid::random());
    // The failing source writes nothing, so these two values must get their difference from
    // somewhere other than the source.
    EXPECT_NE(Uuid::random(failing), Uuid::random(failing));
}
