/*
 * Tests the conversion of a property dictionary into a JSON object. Plain JSON values pass
 * through, and URLs and dates at the top level become strings. Keys whose values have no JSON form
 * are dropped with one log line each: opaque objects, non-finite numbers, and URLs or dates nested
 * inside containers. Invalid UTF-8 in keys and strings is repaired instead of thrown, and
 * isSerializable is checked against the same rules.
 */
#include "beacon/PropertySanitizer.h"

#include "BeaconLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using beacon::Properties;
using beacon::PropertyValue;
using nlohmann::json;

namespace {

// An empty opaque type with no JSON form, so any key holding one is dropped.
struct Widget : beacon::OpaqueObject {};

// The expected date text below has no fractional part, so the 678 ms remainder of this value is
// not written.
const auto kDate = beacon::Date(std::chrono::milliseconds(1704164645678));
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(PropertySanitizer, NoOrEmptyDictionaryGivesNothing)
{
    // Absent input, an empty Properties map, an empty JSON object and a JSON value that is not an
    // object all give nullopt. That differs from an object whose every key was dropped.
    EXPECT_EQ(beacon::sanitizeDictionary(std::nullopt), std::nullopt);
    EXPECT_EQ(beacon::sanitizeDictionary(Properties{}), std::nullopt);
    EXPECT_EQ(beacon::sanitizeDictionary(json::object()), std::nullopt);
    EXPECT_EQ(beacon::sanitizeDictionary(json::array({1})), std::nullopt);
}

TEST(PropertySanitizer, KeepsJsonValuesAndConvertsUrlsAndDates)
{
    BeaconLogCapture log;
    // The unsigned entry is the largest 64-bit unsigned value, and the expected output holds it
    // unchanged, so it is not narrowed to a signed or floating type.
    const Properties input{
        {"text", "hello"},
        {"flag", true},
        {"int", 42},
        {"negative", -7},
        {"unsigned", 18446744073709551615ULL},
        {"float", 2.5},
        {"null", nullptr},
        {"list", json::array({1, "two", nullptr, json::object({{"k", false}})})},
        {"mixedList", PropertyValue::Array{1, "x", PropertyValue::Object{{"n", 2}}}},
        {"map", PropertyValue::Object{{"a", 1}, {"b", json::array()}}},
        {"url", beacon::PropertyUrl{"https://example.org/a?b=c"}},
        {"date", kDate},
    };
    const auto result = beacon::sanitizeDictionary(input);
    ASSERT_TRUE(result);
    const json expected = {
        {"text", "hello"},
        {"flag", true},
        {"int", 42},
        {"negative", -7},
        {"unsigned", 18446744073709551615ULL},
        {"float", 2.5},
        {"null", nullptr},
        {"list", json::array({1, "two", nullptr, json::object({{"k", false}})})},
        {"mixedList", json::array({1, "x", json::object({{"n", 2}})})},
        {"map", {{"a", 1}, {"b", json::array()}}},
        {"url", "https://example.org/a?b=c"},
        {"date", "2024-01-02T03:04:05Z"},
    };
    // URLs come out as their text and the date as an ISO-8601 UTC string, while nested
    // PropertyValue arrays and objects become plain JSON containers.
    EXPECT_EQ(*result, expected);
    // A conversion that drops nothing logs nothing.
    EXPECT_TRUE(log.lines().empty());
}

TEST(PropertySanitizer, DropsWhatHasNoJsonFormWithOneLinePerKey)
{
    BeaconLogCapture log;
    const Properties input{
        {"widget", PropertyValue::Opaque(std::make_shared<Widget>())},
        {"nestedDate", PropertyValue::Array{1, kDate}},
        {"nestedUrl", PropertyValue::Object{{"u", beacon::PropertyUrl{"x"}}}},
        {"nan", kNaN},
        {"infinity", -kInf},
        {"nanInside", json::array({1.0, kNaN})},
        {"kept", 1},
    };
    const auto result = beacon::sanitizeDictionary(input);
    ASSERT_TRUE(result);
    // A URL or date is converted only at the top level; inside an array or object it makes the
    // whole entry unserializable, as a NaN inside a JSON array does.
    EXPECT_EQ(*result, json({{"kept", 1}}));
    // The lines come sorted by key, not in the order the input lists them, and a nested bad value
    // still gives one line for its top-level key.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
        "[Beacon] property: infinity isn't serializable, dropping the item",
        "[Beacon] property: nan isn't serializable, dropping the item",
        "[Beacon] property: nanInside isn't serializable, dropping the item",
        "[Beacon] property: nestedDate isn't serializable, dropping the item",
        "[Beacon] property: nestedUrl isn't serializable, dropping the item",
        "[Beacon] property: widget isn't serializable, dropping the item",
    }));
}

TEST(PropertySanitizer, EverythingDroppedGivesAnEmptyObjectAndNoLinesWithoutDebug)
{
    // With the false argument no line is logged for the dropped key. The result is still an empty
    // object rather than nullopt, unlike the empty-input case.
    BeaconLogCapture log(false);
    const auto result = beacon::sanitizeDictionary(Properties{{"nan", kNaN}});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->is_object());
    EXPECT_TRUE(result->empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST(PropertySanitizer, InvalidUtf8IsRepairedNeverThrown)
{
    const std::string bad = "caf\xc3"; // cut in the middle of a two-byte sequence
    Properties input{{"name", bad}, {"k\xff", "v"}, {"list", json::array({std::string("\xfe")})}};
    std::optional<json> result;
    // Nothing may throw, neither the sanitizing nor the later dump(), which nlohmann::json would
    // otherwise refuse for invalid UTF-8.
    ASSERT_NO_THROW(result = beacon::sanitizeDictionary(input));
    ASSERT_TRUE(result);
    // The bad bytes in a value, in a key and in a string inside an array are each replaced with
    // the same three bytes, and the valid bytes before them are kept.
    EXPECT_EQ((*result)["name"], "caf\xef\xbf\xbd");
    EXPECT_EQ((*result)["k\xef\xbf\xbd"], "v");
    EXPECT_EQ((*result)["list"][0], "\xef\xbf\xbd");
    EXPECT_NO_THROW((void)result->dump());

    // A plain json input goes through the same repair and the same dropping of NaN values.
    const auto fromJson = beacon::sanitizeDictionary(json{{"a", bad}, {"n", kNaN}});
    ASSERT_TRUE(fromJson);
    EXPECT_EQ(*fromJson, json({{"a", "caf\xef\xbf\xbd"}}));
}

TEST(PropertySanitizer, IsSerializableFollowsTheJsonRules)
{
    struct Case {
        const char* name;
        PropertyValue value;
        bool expected;
    };
    // Dates, URLs and a null opaque pointer count as unserializable even on their own, while an
    // object holding only JSON values is serializable.
    const Case cases[] = {
        {"text", "a", true},
        {"bool", false, true},
        {"int", 3, true},
        {"double", 0.1, true},
        {"null", nullptr, true},
        {"empty array", json::array(), true},
        {"nested", json{{"a", json::array({1, {{"b", nullptr}}})}}, true},
        {"nan", kNaN, false},
        {"date", kDate, false},
        {"url", beacon::PropertyUrl{"https://x"}, false},
        {"opaque", PropertyValue::Opaque(std::make_shared<Widget>()), false},
        {"null opaque", PropertyValue::Opaque(), false},
        {"array with date", PropertyValue::Array{kDate}, false},
        {"object with json only", PropertyValue::Object{{"x", "y"}}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(beacon::isSerializable(c.value), c.expected) << c.name;
}
