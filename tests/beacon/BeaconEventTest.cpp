/*
 * Tests how BeaconEvent turns into its JSON wire form and back. Reading goes through fromJSON with
 * a clock and a time-based epoch generator, and falls back field by field where it can. It refuses
 * a form only when the form has no usable event name or distinct id. The fixture's generator
 * shares the fixture's ManualClock, so regenerated uuids and fallback timestamps both come from
 * one fixed "now". That shared clock lets the tests predict both values exactly. The last test
 * checks the exact-match lookup of built-in event names.
 */
#include "beacon/BeaconEvent.h"

#include "beacon/TimeBasedEpochGenerator.h"
#include "platform/JSONSerialization.h"

#include <gtest/gtest.h>

using beacon::BeaconEvent;
using nlohmann::json;

namespace {

// Whole milliseconds of the fixture clock. Fallback timestamps cut to whole milliseconds equal
// this value, and a regenerated uuid carries it in its first six bytes.
constexpr std::int64_t kNowMillis = 1700000000123;

class BeaconEventTest : public ::testing::Test {
protected:
    // Returns null when fromJSON refuses the form, so the tests compare the result against nullptr
    // for rejected input.
    std::shared_ptr<BeaconEvent> read(const json& form)
    {
        return BeaconEvent::fromJSON(form, *clock, generator);
    }

    // "now" with a sub-millisecond part, to tell cut and uncut current times apart.
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(
        platform::Clock::WallTime(std::chrono::milliseconds(kNowMillis) + std::chrono::microseconds(456)));
    // Reads the same clock as fromJSON, which is why a regenerated uuid and a fallback timestamp
    // agree on kNowMillis.
    beacon::TimeBasedEpochGenerator generator{clock};
};

// Dereferencing the optional assumes the literal parses. The two ids differ, so a test can tell
// whether an event's id came from "uuid" or from "message_id".
const auto kUuid = *platform::Uuid::fromString("018BCFE5-687B-7B01-BF03-040506070809");
const auto kOtherUuid = *platform::Uuid::fromString("018BCFE5-687B-7000-8000-000000000001");

} // namespace

TEST_F(BeaconEventTest, WireFormRoundTripsEveryField)
{
    // 1704164645678 ms is the instant that the ISO string expected on the wire below encodes, down
    // to the millisecond.
    const beacon::Date timestamp{std::chrono::milliseconds(1704164645678)};
    BeaconEvent event("chats_loaded", "user-1", json{{"chat_count", 12}, {"list", {1, "a"}}}, timestamp, kUuid);
    const json wire = event.toJSON();
    // With apiKey unset, toJSON writes exactly these five keys and no "api_key".
    EXPECT_EQ(wire, json({
                        {"event", "chats_loaded"},
                        {"distinct_id", "user-1"},
                        {"properties", {{"chat_count", 12}, {"list", {1, "a"}}}},
                        {"timestamp", "2024-01-02T03:04:05.678Z"},
                        {"uuid", "018BCFE5-687B-7B01-BF03-040506070809"},
                    }));
    // Equality after reading back shows that fromJSON keeps the given uuid and millisecond
    // timestamp instead of regenerating them.
    const auto back = read(wire);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*back, event);

    // apiKey is optional: once set, it is written as "api_key" and read back unchanged.
    event.apiKey = "bcn_key";
    EXPECT_EQ(event.toJSON()["api_key"], "bcn_key");
    EXPECT_EQ(read(event.toJSON())->apiKey, "bcn_key");

    // Through the text form, as a queue file holds it.
    const auto text = platform::JSONSerialization::data(event.toJSON());
    ASSERT_TRUE(text);
    EXPECT_EQ(*read(*platform::JSONSerialization::jsonObject(*text)), event);
}

TEST_F(BeaconEventTest, ConstructorKeepsPropertiesAnObject)
{
    // A null properties argument becomes an empty object at construction, so toJSON writes {}
    // rather than null.
    BeaconEvent event("e", "d", nullptr, beacon::Date{}, kUuid);
    EXPECT_TRUE(event.properties.is_object());
    EXPECT_EQ(event.toJSON()["properties"], json::object());
    EXPECT_FALSE(event.toJSON().contains("api_key"));
}

TEST_F(BeaconEventTest, ReadingFallsBackPerFieldAndFailsOnlyWithoutNameOrDistinctId)
{
    const json base = {{"event", "e"}, {"distinct_id", "d"}, {"uuid", kUuid.uuidString()},
        {"timestamp", "2024-01-02T03:04:05.678Z"}, {"properties", {{"k", 1}}}};
    // Builds a variant of base: each pair in changes overwrites or adds a key, then each key in
    // removed is erased.
    auto with = [&](std::initializer_list<std::pair<const char*, json>> changes, std::initializer_list<const char*> removed = {}) {
        json form = base;
        for (const auto& [key, value] : changes)
            form[key] = value;
        for (const char* key : removed)
            form.erase(key);
        return form;
    };

    // Refused forms.
    for (const json& form : {json(nullptr), json::array({base}), json("text"), with({}, {"event"}), with({{"event", 1}}),
             with({}, {"distinct_id"}), with({{"distinct_id", 7}}), with({{"distinct_id", nullptr}, {"properties", {{"distinct_id", 3}}}})})
        EXPECT_EQ(read(form), nullptr) << form.dump();

    // Distinct id from the properties.
    auto event = read(with({{"properties", {{"distinct_id", "inner"}}}}, {"distinct_id"}));
    // With no top-level distinct_id, a string distinct_id inside properties is used. A non-string
    // one there, as in the last refused form, does not rescue the event.
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->distinctId, "inner");

    // Properties that are not an object; a top-level "$set".
    EXPECT_EQ(read(with({{"properties", json::array({1})}}))->properties, json::object());
    // Properties that are not an object are replaced by an empty object; the event itself is still
    // accepted.
    EXPECT_EQ(read(with({{"properties", "text"}}))->properties, json::object());
    // A top-level "$set" object is merged into properties under the "$set" key, keeping the
    // existing "k".
    EXPECT_EQ(read(with({{"$set", {{"name", "A"}}}}))->properties, json({{"k", 1}, {"$set", {{"name", "A"}}}}));
    EXPECT_EQ(read(with({{"$set", "not an object"}}))->properties, json({{"k", 1}}));
    // The top-level "$set" replaces one already in properties. The result has no "k" because this
    // variant's properties hold only "$set".
    EXPECT_EQ(read(with({{"$set", {{"n", 2}}}, {"properties", {{"$set", "old"}}}}))->properties, json({{"$set", {{"n", 2}}}}));

    // Identifiers.
    EXPECT_EQ(read(with({{"message_id", kOtherUuid.uuidString()}}, {"uuid"}))->uuid, kOtherUuid);
    // message_id is used only when "uuid" is missing; here "uuid" is present, so kUuid wins.
    EXPECT_EQ(read(with({{"message_id", kOtherUuid.uuidString()}}))->uuid, kUuid);
    // A uuid that is not a parseable string is replaced by a fresh one from the generator.
    for (const json& badUuid : {json("abc"), json(12), json(nullptr)}) {
        const auto fresh = read(with({{"uuid", badUuid}}));
        EXPECT_EQ(fresh->uuid.version(), 7);
        // Reads bytes 0 to 5 big-endian as a millisecond count. It must equal kNowMillis, which
        // shows the clock's 456 µs was dropped.
        std::int64_t millis = 0;
        for (int i = 0; i < 6; ++i)
            millis = millis << 8 | fresh->uuid.bytes()[i];
        EXPECT_EQ(millis, kNowMillis); // made now by the generator
    }
    // A non-string api_key reads as absent rather than refusing the event.
    EXPECT_EQ(read(with({{"api_key", 5}}))->apiKey, std::nullopt);
}

TEST_F(BeaconEventTest, TimestampsParseInEitherFormElseTakeTheCurrentTime)
{
    // Full current time, including the 456 µs part.
    const auto now = clock->now();
    // The same instant cut to whole milliseconds.
    const beacon::Date nowCut{std::chrono::milliseconds(kNowMillis)};
    struct Case {
        json timestamp; // null: key left out
        beacon::Date expected;
    };
    // A missing or non-string timestamp gives the cut current time. A string that fails to parse
    // gives the uncut time. Only the Z-suffixed forms, with or without milliseconds, are accepted,
    // so an explicit +00:00 offset also falls back.
    const Case cases[] = {
        {"2024-01-02T03:04:05.678Z", beacon::Date{std::chrono::milliseconds(1704164645678)}},
        {"2024-01-02T03:04:05Z", beacon::Date{std::chrono::milliseconds(1704164645000)}},
        {nullptr, nowCut},
        {"yesterday", now},
        {"2024-01-02T03:04:05+00:00", now},
        {"9999-12-31T23:59:59.999Z", now}, // beyond what a date holds: range-checked
        {12345, nowCut},
        {json::array(), nowCut},
    };
    for (const auto& c : cases) {
        // Minimal accepted form, so only the timestamp varies between cases.
        json form = {{"event", "e"}, {"distinct_id", "d"}};
        if (!c.timestamp.is_null())
            form["timestamp"] = c.timestamp;
        EXPECT_EQ(read(form)->timestamp, c.expected) << c.timestamp.dump();
    }
}

TEST_F(BeaconEventTest, ReadingArbitraryStoredBytesNeverThrows)
{
    // Covers empty text, truncated JSON, raw binary, a top-level array, fields of every wrong
    // type, a huge number with a zero date, and fallback fields with an empty uuid.
    const std::string inputs[] = {
        "",
        "{",
        "{\"event\":\"e\",\"distinct_id\":\"d\"",
        std::string("\x00\x01\x02\xff", 4),
        "[1,2,3]",
        "{\"event\":{\"a\":1},\"distinct_id\":[\"d\"],\"properties\":7,\"uuid\":true,\"timestamp\":{}}",
        "{\"event\":\"e\",\"distinct_id\":\"d\",\"properties\":{\"x\":1e308},\"timestamp\":\"0000-00-00T00:00:00Z\"}",
        "{\"event\":\"e\",\"properties\":{\"distinct_id\":\"d\"},\"$set\":[],\"uuid\":\"\",\"message_id\":\"zz\"}",
    };
    for (const auto& input : inputs) {
        // When parsing fails, jsonObject gives an empty optional and null is passed on. Only the
        // absence of exceptions is checked, not the result.
        const auto form = platform::JSONSerialization::jsonObject(input);
        EXPECT_NO_THROW((void)read(form.value_or(json())));
    }
}

// Known names map to fixed indices by exact match. Any other name, including one differing only in
// case or the empty string, yields 10.
TEST(BeaconEventNames, BuiltInIndexIsExactAndCaseSensitive)
{
    struct Case {
        const char* name;
        int index;
    };
    const Case cases[] = {
        {"$snapshot", 0},
        {"$screen", 1},
        {"survey shown", 5},
        {"$feature_flag_called", 9},
        {"app_launched", 10},
        {"$Screen", 10},
        {"", 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BeaconEvent::builtInEventIndex(c.name), c.index) << c.name;
}
