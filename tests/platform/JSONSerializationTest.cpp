/*
 * Tests the JSONSerialization wrappers over nlohmann::json. data() writes only an object or array
 * of finite values that is not nested too deep, and otherwise returns nullopt and can report an
 * error message. jsonObject() parses text into a document and accepts a bare scalar only when
 * asked for a fragment. Both refuse bad input by returning nullopt, not by throwing.
 */
#include "platform/JSONSerialization.h"

#include <gtest/gtest.h>

#include <limits>

namespace js = platform::JSONSerialization;
using nlohmann::json;

TEST(JSONSerialization, WritesOnlyValidObjectsAndNeverThrows)
{
    std::string error;
    EXPECT_EQ(js::data(json{{"a", 1}, {"b", json::array({true, nullptr})}}), R"({"a":1,"b":[true,null]})");
    EXPECT_EQ(js::data(json("text"), &error), std::nullopt);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(js::data(json::array({1.0, std::numeric_limits<double>::infinity()})), std::nullopt);
    // Ill-formed UTF-8 in a string is written as U+FFFD instead of failing the whole object.
    EXPECT_EQ(js::data(json{{"bad", std::string("\xff")}}), "{\"bad\":\"\xef\xbf\xbd\"}");
    json deep = json::array();
    // maxDepth wraps around the empty array give maxDepth + 1 nested arrays, which both calls
    // reject.
    for (int i = 0; i < js::maxDepth; ++i)
        deep = json::array({deep});
    EXPECT_EQ(js::data(deep), std::nullopt);
    EXPECT_FALSE(js::isValidJSONObject(deep));
    EXPECT_TRUE(js::isValidJSONObject(json::object()));
}

TEST(JSONSerialization, ReadsDocumentsAndFragmentsOnlyWhenAllowed)
{
    struct Case {
        std::string text;
        bool asDocument;
        bool asFragment;
    };
    // 1e400 overflows a double and fails; trailing text fails even after a complete object. 600
    // nested arrays exceed the depth limit while 500 pass, and brackets inside a string do not
    // count as nesting.
    const Case cases[] = {
        {R"({"a":[1,2]})", true, true},
        {"[]", true, true},
        {R"("text")", false, true},
        {"12.5", false, true},
        {"null", false, true},
        {"", false, false},
        {"{", false, false},
        {R"({"a":1} trailing)", false, false},
        {"1e400", false, false},
        {std::string("\x1f\x8b\x08\x00", 4), false, false},
        {"[\"\xff\"]", false, false},
        {std::string(600, '[') + std::string(600, ']'), false, false},
        {std::string(500, '[') + std::string(500, ']'), true, true},
        {R"(["[[[[[[["])", true, true},
    };
    for (const auto& c : cases) {
        // Each text is parsed twice, as a document by default and with the fragment flag set.
        EXPECT_EQ(js::jsonObject(c.text).has_value(), c.asDocument) << c.text.substr(0, 40);
        EXPECT_EQ(js::jsonObject(c.text, true).has_value(), c.asFragment) << c.text.substr(0, 40);
    }
    std::string error;
    EXPECT_EQ(js::jsonObject("{", false, &error), std::nullopt);
    EXPECT_FALSE(error.empty());
}
