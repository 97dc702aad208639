/*
 * Tests the UTF-8 helpers: counting and slicing text into grapheme clusters, picking out number
 * characters, testing for white space, and case mapping, lower-casing without a locale and
 * upper-casing with one. Each table pairs an input with its expected result and a label naming the
 * case, and most tables include ill-formed bytes.
 */
#include "platform/UnicodeText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;

namespace {

struct CountCase {
    const char* label;
    std::string text;
    std::size_t characters;
};

TEST(UnicodeTextTest, CharacterCountsAreGraphemeClusters)
{
    // Byte escapes are split into separate literals where the next letter is a hex digit, as with
    // the \xFE before b, because C++ would otherwise read that letter into the escape.
    const CountCase cases[] = {
        {"empty", "", 0},
        {"ascii", "abc-123", 7},
        {"cr lf is one character", "a\r\nb", 3},
        {"lone cr and lf", "\n\r", 2},
        {"accented letter built with a combining mark", "e\xCC\x81", 1},
        {"family emoji joined with ZWJ", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 1},
        {"flag from two regional indicators", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 1},
        {"arabic-indic digits", "\xD9\xA1\xD9\xA2\xD9\xA3", 3},
        {"hangul syllable from jamo", "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", 1},
        {"ill-formed bytes", "a\xFF\xFE" "b", 4},
    };
    // Each ill-formed byte counts as its own character, so a, two bad bytes and b make 4.
    for (const auto& c : cases)
        EXPECT_EQ(platform::characterCount(c.text), c.characters) << c.label;
}

TEST(UnicodeTextTest, ClustersAreSlicesOfTheText)
{
    // Clusters come back in order with their bytes intact: the digit keeps its mark and CR LF
    // stays together.
    EXPECT_THAT(platform::graphemeClusters("5\xCC\x81x\r\n"), ElementsAre("5\xCC\x81", "x", "\r\n"));
}

struct NumberCase {
    const char* label;
    std::string cluster;
    bool isNumber;
};

TEST(UnicodeTextTest, NumberCharactersFollowTheNumericType)
{
    // A cluster counts by its numeric type, so fractions, numerals and Han digits count as well as
    // decimal digits, and a digit followed by a mark still counts; empty, ill-formed or truncated
    // input never does.
    const NumberCase cases[] = {
        {"ascii digit", "7", true},
        {"arabic-indic digit", "\xD9\xA3", true},
        {"devanagari digit", "\xE0\xA5\xA9", true},
        {"fullwidth digit", "\xEF\xBC\x95", true},
        {"vulgar fraction one half", "\xC2\xBD", true},
        {"roman numeral twelve", "\xE2\x85\xAB", true},
        {"circled digit one", "\xE2\x91\xA0", true},
        {"mathematical double-struck eight", "\xF0\x9D\x9F\xA0", true},
        {"han numeral nine", "\xE4\xB9\x9D", true},
        {"digit with a combining mark", "5\xCC\x81", true},
        {"letter", "a", false},
        {"plus sign", "+", false},
        {"superscript-free letter o", "o", false},
        {"empty", "", false},
        {"ill-formed byte", "\xFF", false},
        {"truncated sequence", "\xD9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::isNumberCharacter(c.cluster), c.isNumber) << c.label;
}

TEST(UnicodeTextTest, NumberCharactersKeepOrderAndWholeClusters)
{
    // Signs, spaces, parentheses and letters are dropped; the digit with a mark is kept as one
    // whole cluster.
    EXPECT_THAT(platform::numberCharacters("+1 (\xD9\xA2) \xC2\xBD-x5\xCC\x81"),
                ElementsAre("1", "\xD9\xA2", "\xC2\xBD", "5\xCC\x81"));
    EXPECT_TRUE(platform::numberCharacters("Me").empty());
}

TEST(UnicodeTextTest, BlankTextsHoldOnlyWhiteSpace)
{
    // The empty text counts as blank.
    for (const char* blank : {"", " ", " \t\r\n", "\u00A0", "\u2003\u3000", "\u2028"})
        EXPECT_TRUE(platform::isBlank(blank)) << blank;
    // Ill-formed or cut-off bytes make a text non-blank rather than being skipped.
    for (const char* text : {"a", " 1 ", "\u200B", "\xFF", " \xC2"})
        EXPECT_FALSE(platform::isBlank(text)) << text;
}

struct LowerCase {
    const char* label;
    std::string text;
    std::string lower;
};

TEST(UnicodeTextTest, LowerCasingIsLocaleIndependent)
{
    const LowerCase cases[] = {
        {"ascii", "John.Doe@Example.COM", "john.doe@example.com"},
        {"latin accents", "\xC3\x89MILE", "\xC3\xA9mile"},
        {"greek", "\xCE\xA3\xCE\x9F", "\xCF\x83\xCE\xBF"},
        // Root locale: dotted capital I becomes i + combining dot, not the Turkish i.
        {"dotted capital i", "\xC4\xB0", "i\xCC\x87"},
        {"ill-formed bytes pass through", "A\xFF" "B", "a\xFF" "b"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::lowercased(c.text), c.lower) << c.label;
}

TEST(UnicodeTextTest, UpperCasingFollowsTheLocale)
{
    const struct {
        const char* label;
        std::string text;
        std::string locale;
        std::string upper;
    } cases[] = {
        {"ascii", "Active Period", "en_US", "ACTIVE PERIOD"},
        {"sharp s expands", "Stra\xC3\x9F" "e", "de_DE", "STRASSE"},
        {"turkish dotted i", "quietest", "tr_TR", "QU\xC4\xB0" "ETEST"},
        {"root locale keeps plain I", "quietest", "", "QUIETEST"},
        {"emoji unchanged", "\xF0\x9F\x8F\x86 most active", "en_US", "\xF0\x9F\x8F\x86 MOST ACTIVE"},
        {"ill-formed bytes pass through", "a\xFF" "b", "en_US", "A\xFF" "B"},
        {"empty", "", "en_US", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::uppercased(c.text, c.locale), c.upper) << c.label;
}

} // namespace
