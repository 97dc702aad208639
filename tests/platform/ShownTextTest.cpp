#include "platform/ShownText.h"

#include "GuardedText.h"
#include "fixtures/IcuCharacters.h"
#include "fixtures/RepeatedText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

using fixtures::filled;
using fixtures::repeated;

using platform::maxCodePointsPerCharacter;

constexpr std::string_view kEllipsis = "\u2026";
constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// The first characters of a text, as ICU reads the whole of it.
std::string firstCharacters(std::string_view text, std::size_t count)
{
    std::string first;
    for (const std::string& character : fixtures::icuCharacters(text.substr(0, 100'000))) {
        if (count-- == 0)
            break;
        first += character;
    }
    return first;
}

// The three texts whose characters, each cut to 31 code points, glued back together:
// an emoji whose cut ends in a ZERO WIDTH JOINER, a run of Prepend letters, a run of
// Hangul leading jamo.
const std::string kJoinedEmoji = repeated("\U0001F469" + repeated("\u0301", 29) + "\u200D\U0001F469", 1000);
const std::string kPrependRun = repeated(repeated("\u0600", 40) + "a", 1000);
const std::string kLeadingJamo = repeated(repeated("\u1100", 31) + "\u1161\u11A8", 1000);

struct CutCase {
    const char* label;
    std::string text;
    std::size_t limit;
    bool cut;
    std::optional<std::string> shown; // when the exact result is known
    std::size_t atLeast = 0; // characters (of the result read again) that must remain
};

std::vector<CutCase> cutCases()
{
    const std::string log = filled("2024-03-01 12:00:01 GET /items?id=42 200 \u2705 3 ms\n", 5'000'000);
    const std::string document = filled("Name \u00FCn\u00EFc\u00F6d\u00E9 \u540D\u524D \U0001F469\u200D\U0001F469\u200D\U0001F467 ", 1'000'000);
    // Each of these is one character: decomposed, a skin tone, a flag, a syllable of jamo.
    const std::string mixed = "e\u0301\U0001F44D\U0001F3FD\U0001F1EB\U0001F1F7\u1100\u1161\u11A8";
    std::vector<CutCase> cases = {
        {"a 5 MB log", log, 2000, true, firstCharacters(log, 2000) + std::string(kEllipsis)},
        {"a 1 MB name", document, 500, true, firstCharacters(document, 500) + std::string(kEllipsis)},
        {"empty", "", 500, false, ""},
        {"a letter under millions of marks", "a" + repeated("\u0301", 3'000'000) + "b", 2000, true,
         "a" + repeated("\u0301", 30) + std::string(kEllipsis)},
        {"ill-formed bytes", repeated("\xFF", 1000), 500, true, repeated("\xFF", 500) + std::string(kEllipsis)},
        // 499 letters and a Prepend letter that ends its character at the line break.
        {"a Prepend letter before the cut", std::string(499, 'x') + "\u0600\nmore", 500, true,
         std::string(499, 'x') + std::string(kEllipsis)},
        {"Prepend letters before the cut, with room to spare", repeated("\u0600", 100'000) + "a", 500, true,
         repeated("\u0600", 31) + "\u200B" + std::string(kEllipsis)},
    };
    for (const std::size_t limit : {std::size_t{500}, std::size_t{2000}}) {
        for (const std::size_t length : {limit - 1, limit, limit + 1}) {
            const std::string text = repeated(mixed, length / 4) + std::string(length % 4, 'z');
            const bool over = length > limit;
            cases.push_back({"around a limit", text, limit, over,
                             over ? firstCharacters(text, limit) + std::string(kEllipsis) : text});
        }
    }
    for (const auto& [label, text] : {std::pair{"an emoji cut after its joiner", kJoinedEmoji},
                                      std::pair{"a run of Prepend letters", kPrependRun},
                                      std::pair{"a run of leading jamo", kLeadingJamo}}) {
        cases.push_back({label, text, 500, true, std::nullopt, 250});
        cases.push_back({label, text, kNoLimit, false, std::nullopt, 1000});
    }
    return cases;
}

// Whatever the text, the result read again by ICU keeps each character to 31 code
// points and holds at most the limit and "…": no piece of it joins another.
TEST(ShownTextTest, ShortenedTextKeepsItsPromisesForEveryText)
{
    for (const CutCase& c : cutCases()) {
        SCOPED_TRACE(std::string(c.label) + ", limit " + (c.limit == kNoLimit ? "none" : std::to_string(c.limit)));
        const std::string shown = c.limit == kNoLimit ? platform::shownText(c.text)
                                                      : platform::shortenedText(c.text, c.limit);
        if (c.shown) {
            EXPECT_EQ(shown, *c.shown);
        }
        const std::vector<std::string> characters = fixtures::icuCharacters(shown);
        std::size_t longest = 0;
        for (const std::string& character : characters)
            longest = std::max(longest, fixtures::codePointCount(character));
        EXPECT_LE(longest, maxCodePointsPerCharacter) << "code points in one character";
        const bool endsCut = !characters.empty() && characters.back() == kEllipsis;
        EXPECT_EQ(endsCut, c.cut);
        EXPECT_LE(characters.size() - (endsCut ? 1 : 0), c.limit);
        EXPECT_GE(characters.size(), c.atLeast);
    }
}

// Only what is kept is read: the bytes past it may as well not be there.
TEST(ShownTextTest, ShortenedTextReadsNoFurtherThanItKeeps)
{
    const std::size_t unreadable = 8 << 20;
    const struct {
        const char* label;
        std::string readable;
        std::string shown;
    } cases[] = {
        {"letters", std::string(1 << 20, 'x'), std::string(500, 'x') + std::string(kEllipsis)},
        {"a letter under marks", "a" + repeated("\u0301", 1 << 19), "a" + repeated("\u0301", 30) + std::string(kEllipsis)},
    };
    for (const auto& c : cases) {
        const testing_support::GuardedText text(c.readable, unreadable);
        EXPECT_EQ(platform::shortenedText(text.text(), 500), c.shown) << c.label;
    }
}

} // namespace
