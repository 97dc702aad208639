/*
 * Tests platform::insertedText, which wraps someone else's text in a first strong isolate and its
 * pop. It cuts the text to maxInsertedCharacters grapheme clusters plus an ellipsis and keeps each
 * cluster to maxCodePointsPerCharacter code points. platform::shownText does only that last step.
 * withIsolatesShown prints the isolate controls as braces so expected values stay readable, and
 * icuCharacters splits a result into clusters so the property test can count them. The last test
 * puts unreadable memory behind the input to show the function reads no further than what it
 * keeps.
 */
#include "platform/InsertedText.h"

#include "GuardedText.h"
#include "fixtures/IcuCharacters.h"
#include "fixtures/IsolatesShown.h"
#include "fixtures/RepeatedText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

using fixtures::repeated;
using fixtures::withIsolatesShown;

struct InsertedCase {
    const char* label;
    std::string text;
    // Every U+2069 prints as "}", whichever isolate it closes; other isolate controls such as
    // U+2066 and U+2067 stay as they are.
    std::string inserted; // "{" stands for FIRST STRONG ISOLATE, "}" for POP DIRECTIONAL ISOLATE
};

// Whatever a name holds, what follows the closing pop is back at the level of the text
// around it, and the name keeps at most 100 characters.
TEST(InsertedTextTest, IsolatesAndShortensSomeoneElsesText)
{
    // A stray U+2069 is dropped, not kept, so it cannot close our isolate. An isolate the text
    // leaves open gets its own pop before ours, hence "}}". U+2029 and "\n" become spaces. The
    // mark tower gives a plus 30 marks, 31 code points, with no ellipsis because it is still one
    // character.
    const InsertedCase cases[] = {
        {"plain name", "Ann", "{Ann}"},
        {"empty name needs no isolate", "", ""},
        {"right-to-left override stays inside", "Eve\u202Eevil", "{Eve\u202Eevil}"},
        {"right-to-left name", "\u05D0\u05D1\u05D2", "{\u05D0\u05D1\u05D2}"},
        {"an isolate left open is closed inside", "Eve\u2067evil", "{Eve\u2067evil}}"},
        {"a stray pop cannot close ours", "Eve\u2069\u202Eevil", "{Eve\u202Eevil}"},
        {"balanced isolates stay", "a\u2066b\u2069c", "{a\u2066b}c}"},
        {"a paragraph break cannot end the isolate", "Eve\u2029\u202Eevil\nx", "{Eve \u202Eevil x}"},
        {"exactly 100 characters stay whole", std::string(100, 'x'), "{" + std::string(100, 'x') + "}"},
        {"101 characters keep 100 and an ellipsis", std::string(101, 'x'), "{" + std::string(100, 'x') + "\u2026}"},
        {"10,000 characters", std::string(10000, 'x'), "{" + std::string(100, 'x') + "\u2026}"},
        {"characters are grapheme clusters", repeated("e\u0301", 150), "{" + repeated("e\u0301", 100) + "\u2026}"},
        {"a combining-mark tower is one character, kept to 31 code points", "a" + repeated("\u0301", 10000),
         "{a" + repeated("\u0301", 30) + "}"},
        {"an isolate cut open by shortening is closed", std::string(99, 'x') + "\u2067" + std::string(10, 'y'),
         "{" + std::string(99, 'x') + "\u2067\u2026}}"},
        {"ill-formed bytes pass through", "a\xFF" "b", "{a\xFF" "b}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withIsolatesShown(platform::insertedText(c.text)), c.inserted) << c.label;
}

// A character keeps its base and at most 30 more code points; every other character
// and every ordinary cluster stays as it is.
TEST(InsertedTextTest, ShownTextKeepsCharactersShort)
{
    // Four emoji joined by three zero-width joiners form one cluster of seven code points, under
    // the limit, so it stays whole.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    const struct {
        const char* label;
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain text", "Ann & Bob", "Ann & Bob"},
        {"accents and an emoji family", "Zo\u00EB e\u0301 " + family, "Zo\u00EB e\u0301 " + family},
        {"31 code points stay", "a" + repeated("\u0308", 30) + "b", "a" + repeated("\u0308", 30) + "b"},
        {"a tower is cut, the next letter stays", "a" + repeated("\u0308", 10000) + "b", "a" + repeated("\u0308", 30) + "b"},
        {"marks without a base", repeated("\u0489", 40), repeated("\u0489", 31)},
        {"a chain of joined emoji", repeated("\U0001F468\u200D", 100), repeated("\U0001F468\u200D", 15) + "\U0001F468"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::shownText(c.text), c.shown) << c.label;
}

// The four directional isolate controls, U+2066 to U+2069; the property test counts every other
// cluster as one of the text's own characters.
bool isIsolateControl(std::string_view character)
{
    return character == "\u2066" || character == "\u2067" || character == "\u2068" || character == "\u2069";
}

// Whatever the text, the result read again by ICU keeps each character to 31 code points,
// holds at most 100 characters of the text and "…" between its isolates, and closes every
// isolate it opens, ours last.
TEST(InsertedTextTest, InsertedTextKeepsItsPromisesForEveryText)
{
    // 26 characters a line; the line break becomes a space.
    const std::string line = "12:00:01 GET /items 200 \u2705";
    // 180,000 lines of 26 characters make the 5 MB log. The expected result keeps 3 whole lines
    // (78 characters) and 22 characters of the fourth, which makes 100. The name case works the
    // same way, with 10 copies of a 10-character word.
    const std::string log = repeated(line + "\n", 180'000);
    const struct {
        const char* label;
        std::string text;
        bool cut;
        // Left empty where only the properties checked below apply.
        std::optional<std::string> inserted = std::nullopt; // with "{" and "}" for the isolates
    } cases[] = {
        {"a 5 MB log", log, true, "{" + repeated(line + " ", 3) + "12:00:01 GET /items 20\u2026}"},
        {"a 1 MB name", repeated("Long name ", 100'000), true, "{" + repeated("Long name ", 10) + "\u2026}"},
        {"an emoji cut after its joiner", repeated("\U0001F469" + repeated("\u0301", 29) + "\u200D\U0001F469", 1000), true},
        {"a run of Prepend letters", repeated(repeated("\u0600", 40) + "a", 1000), true},
        {"a run of leading jamo", repeated(repeated("\u1100", 31) + "\u1161\u11A8", 1000), true},
        {"a Prepend letter before the cut", std::string(99, 'x') + "\u0600\n" + std::string(10, 'y'), true,
         "{" + std::string(99, 'x') + "\u2026}"},
        {"a Prepend letter before a line break", "ab\u0600\ncd", false, "{ab\u0600\u200B cd}"},
        {"a mark after a line break", "a\n\u0301b", false, "{a \u200B\u0301b}"},
        {"a Prepend letter before a stray pop", "a\u0600\u2069b", false, "{a\u0600\u200Bb}"},
        {"a letter under millions of marks, in an open isolate", "\u2067a" + repeated("\u0301", 3'000'000), true,
         "{\u2067a" + repeated("\u0301", 30) + "\u2026}}"},
        {"isolates opened and cut", repeated("\u2066x", 300), true},
        {"ill-formed bytes", repeated("\xE2\x82", 300), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string inserted = platform::insertedText(c.text);
        if (c.inserted) {
            EXPECT_EQ(withIsolatesShown(inserted), *c.inserted);
        }
        // Splits the result with ICU rather than the code under test, so the limits are checked
        // against an independent reading.
        const std::vector<std::string> characters = fixtures::icuCharacters(inserted);
        std::size_t longest = 0;
        for (const std::string& character : characters)
            longest = std::max(longest, fixtures::codePointCount(character));
        EXPECT_LE(longest, platform::maxCodePointsPerCharacter) << "code points in one character";

        // Includes the ellipsis, which is why a cut result may hold one more than
        // maxInsertedCharacters.
        std::size_t ownCharacters = 0;
        int depth = 0;
        // Depth counts open isolates, ours included, which must be the first character. Depth must
        // stay positive until the last character and reach zero exactly there, so nothing closes
        // ours early and nothing is left open.
        bool balanced = !characters.empty() && characters.front() == "\u2068";
        for (std::size_t i = 0; i < characters.size(); ++i) {
            if (!isIsolateControl(characters[i]))
                ++ownCharacters;
            else if (characters[i] == "\u2069")
                --depth;
            else
                ++depth;
            // Only the last character closes ours.
            balanced = balanced && depth >= 0 && (depth > 0) == (i + 1 < characters.size());
        }
        EXPECT_TRUE(balanced);
        EXPECT_LE(ownCharacters, platform::maxInsertedCharacters + (c.cut ? 1 : 0));
        // The last character that is not an isolate control is the ellipsis exactly when the text
        // was cut.
        const auto lastOwn = std::find_if(characters.rbegin(), characters.rend(),
                                          [](const std::string& character) { return !isIsolateControl(character); });
        EXPECT_EQ(lastOwn != characters.rend() && *lastOwn == "\u2026", c.cut);
    }
}

// Only the first 100 characters are read, kept or left out: the bytes past them may as
// well not be there.
TEST(InsertedTextTest, InsertedTextReadsNoFurtherThanItKeeps)
{
    // Dropped stray pops still count toward how far the text is read. A long run of them ends in
    // an ellipsis with fewer than 100 characters kept, for example only 50 x between pops.
    const struct {
        const char* label;
        std::string readable;
        std::string inserted;
    } cases[] = {
        {"letters", std::string(1 << 20, 'x'), "{" + std::string(100, 'x') + "\u2026}"},
        {"stray pops", repeated("\u2069", 350'000), "{\u2026}"},
        {"letters between stray pops", repeated("x\u2069", 250'000), "{" + std::string(50, 'x') + "\u2026}"},
        {"pops after a closed isolate", "\u2066a\u2069" + repeated("\u2069", 350'000), "{\u2066a}\u2026}"},
    };
    for (const auto& c : cases) {
        // 8 MiB of unreadable bytes follow the readable ones inside the view, so any read past
        // what the result needs crashes the test.
        const testing_support::GuardedText text(c.readable, 8 << 20);
        EXPECT_EQ(withIsolatesShown(platform::insertedText(text.text())), c.inserted) << c.label;
    }
}

} // namespace
