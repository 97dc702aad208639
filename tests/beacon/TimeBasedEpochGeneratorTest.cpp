/*
 * Tests the generator that builds version-7 identifiers: the first six bytes hold the wall-clock
 * milliseconds, and the other ten hold the version nibble, the variant bits and random bits. A
 * manual clock and a scripted random source make every byte predictable. That lets the tests
 * follow the generator through repeated milliseconds, a clock that moves back, a random source
 * that fails and a time before 1970. The last two tests use the process-wide shared generator, for
 * the text form and for uniqueness across threads.
 */
#include "beacon/TimeBasedEpochGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>
#include <thread>

using beacon::TimeBasedEpochGenerator;
using platform::Uuid;

namespace {

// Hands out prepared 10-byte draws, then fails (or repeats the last one).
class ScriptedRandom : public platform::RandomSource {
public:
    // Draws are used front first. failWhenEmpty decides what happens once they run out: fail, or
    // keep answering with a constant fill.
    explicit ScriptedRandom(std::deque<std::array<std::uint8_t, 10>> draws, bool failWhenEmpty = false)
        : draws_(std::move(draws))
        , failWhenEmpty_(failWhenEmpty)
    {
    }
    // Every call counts, failed ones included, so tests can assert how often the generator drew.
    // At most ten bytes are copied, and any byte past the tenth keeps its prior value.
    bool fill(std::span<std::uint8_t> bytes) override
    {
        ++calls;
        if (draws_.empty()) {
            if (failWhenEmpty_)
                return false;
            // When the source is exhausted but not failing, every byte gets the same value, so
            // identifiers still come out with a fixed draw.
            std::fill(bytes.begin(), bytes.end(), 0x5A);
            return true;
        }
        std::copy_n(draws_.front().begin(), std::min<std::size_t>(bytes.size(), 10), bytes.begin());
        draws_.pop_front();
        return true;
    }
    int calls = 0;

private:
    std::deque<std::array<std::uint8_t, 10>> draws_;
    bool failWhenEmpty_;
};

// Milliseconds since 1970; negative values fall before it.
platform::Clock::WallTime atMillis(std::int64_t millis)
{
    return platform::Clock::WallTime(std::chrono::milliseconds(millis));
}

// The ten bytes after the timestamp, version and variant bits included, so expected values spell
// those bits out too.
std::vector<std::uint8_t> randomPart(const Uuid& uuid)
{
    return {uuid.bytes().begin() + 6, uuid.bytes().end()};
}

constexpr std::int64_t kMillis = 1700000000123; // 0x018BCFE5687B

} // namespace

TEST(TimeBasedEpochGenerator, LaysOutTimeVersionEntropyAndVariant)
{
    auto clock = std::make_shared<platform::ManualClock>(atMillis(kMillis));
    auto random = std::make_shared<ScriptedRandom>(std::deque<std::array<std::uint8_t, 10>>{
        {0xAB, 0x01, 0xFF, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09}});
    TimeBasedEpochGenerator generator(clock, random);
    const Uuid uuid = generator.nextUUID();
    // Bytes 0–5 are kMillis big-endian. Byte 6 is 0x70 plus the low nibble of the draw's first
    // byte (0xAB gives 0x7B). Byte 7 is copied. Byte 8 keeps the low six bits of 0xFF under
    // variant bits 10, giving 0xBF. Bytes 9–15 are copied.
    const Uuid::Bytes expected{0x01, 0x8B, 0xCF, 0xE5, 0x68, 0x7B, 0x7B, 0x01, 0xBF, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    EXPECT_EQ(uuid.bytes(), expected);
    EXPECT_EQ(uuid.uuidString(), "018BCFE5-687B-7B01-BF03-040506070809");
    EXPECT_EQ(random->calls, 1); // the first identifier always draws
}

TEST(TimeBasedEpochGenerator, CountsUpWithinOneMillisecondAndDrawsAgainAfterwards)
{
    auto clock = std::make_shared<platform::ManualClock>(atMillis(kMillis));
    auto random = std::make_shared<ScriptedRandom>(std::deque<std::array<std::uint8_t, 10>>{
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}});
    TimeBasedEpochGenerator generator(clock, random);

    struct Step {
        std::int64_t moveMillis;
        std::vector<std::uint8_t> random;
    };
    // Within one millisecond the 74 bits outside version and variant act as one counter: ...FE,
    // then ...FF, then a carry to 01 00. All ones plus one wraps to all zeros and leaves version
    // and variant intact. A new millisecond or a clock that moves back takes a fresh draw.
    const Step steps[] = {
        {0, {0x70, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE}},
        {0, {0x70, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}}, // plus one
        {0, {0x70, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}}, // carry
        {1, {0x7F, 0xFF, 0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}, // new millisecond: new draw
        {0, {0x70, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}, // all 0xFF wraps to zero
        {-5, {0x71, 0x01, 0x81, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}}, // clock went back: new draw
    };
    for (const auto& step : steps) {
        clock->advance(std::chrono::milliseconds(step.moveMillis));
        EXPECT_EQ(randomPart(generator.nextUUID()), step.random);
    }
    // Only the first step, the millisecond step and the backward step drew.
    EXPECT_EQ(random->calls, 3);
}

TEST(TimeBasedEpochGenerator, FallsBackWhenTheSecureSourceFails)
{
    auto clock = std::make_shared<platform::ManualClock>(atMillis(kMillis));
    // An empty script with failWhenEmpty set, so every fill returns false.
    auto random = std::make_shared<ScriptedRandom>(std::deque<std::array<std::uint8_t, 10>>{}, true);
    TimeBasedEpochGenerator generator(clock, random);
    const Uuid first = generator.nextUUID();
    clock->advance(std::chrono::milliseconds(1));
    const Uuid second = generator.nextUUID();
    for (const Uuid& uuid : {first, second}) {
        EXPECT_EQ(uuid.version(), 7);
        EXPECT_EQ(uuid.bytes()[8] & 0xC0, 0x80);
    }
    EXPECT_NE(randomPart(first), randomPart(second));
    // One secure attempt per millisecond, yet the two random parts differ, so a failed fill still
    // yields fresh bytes from elsewhere.
    EXPECT_EQ(random->calls, 2);
}

TEST(TimeBasedEpochGenerator, ClampsAClockBefore1970)
{
    // One day before 1970. The timestamp is clamped to zero, so the first twelve hex digits are
    // all zero.
    auto clock = std::make_shared<platform::ManualClock>(atMillis(-86'400'000));
    TimeBasedEpochGenerator generator(clock, std::make_shared<ScriptedRandom>(std::deque<std::array<std::uint8_t, 10>>{}));
    const Uuid uuid = generator.nextUUID();
    EXPECT_EQ(uuid.version(), 7);
    EXPECT_EQ(uuid.uuidString().substr(0, 13), "00000000-0000");
}

TEST(TimeBasedEpochGenerator, TextFormHasVersionAndVariantDigits)
{
    for (int i = 0; i < 200; ++i) {
        const std::string text = TimeBasedEpochGenerator::shared().nextUUID().uuidString();
        ASSERT_EQ(text.size(), 36u);
        // Index 14 is the first digit of the third group, the version nibble.
        EXPECT_EQ(text[14], '7') << text;
        // Index 19 is the first digit of the fourth group; variant bits 10 leave only 8, 9, A or B
        // there.
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
        // The text must already be uppercase.
        EXPECT_EQ(text, [&] {
            std::string upper = text;
            std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
            return upper;
        }());
    }
}

TEST(TimeBasedEpochGenerator, ManyThreadsGetUniqueIdentifiersOrderedPerThread)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    std::vector<std::vector<Uuid>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            made[t].reserve(kPerThread);
            for (int i = 0; i < kPerThread; ++i)
                made[t].push_back(TimeBasedEpochGenerator::shared().nextUUID());
        });
    for (auto& t : threads)
        t.join();
    std::set<Uuid> all;
    for (const auto& list : made) {
        // With less_equal as the order, each thread's list must strictly increase, and
        // adjacent_find also rules out neighbouring repeats.
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), std::less_equal<>()));
        EXPECT_EQ(std::adjacent_find(list.begin(), list.end()), list.end());
        all.insert(list.begin(), list.end());
    }
    // No identifier repeats across threads either.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kPerThread));
}
