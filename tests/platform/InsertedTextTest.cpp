#include "platform/InsertedText.h"

#include <gtest/gtest.h>

namespace {

struct InsertedCase {
    const char* label;
    std::string text;
    std::string inserted; // "{" stands for FIRST STRONG ISOLATE, "}" for POP DIRECTIONAL ISOLATE
};

std::string withIsolatesShown(std::string text)
{
    for (const auto& [mark, shown] : {std::pair{"\u2068", "{"}, std::pair{"\u2069", "}"}}) {
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
            text.replace(at, std::string_view(mark).size(), shown);
    }
    return text;
}

std::string repeated(std::string_view part, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += part;
    return text;
}

// Whatever a name holds, what follows the closing pop is back at the level of the text
// around it, and the name keeps at most 100 characters.
TEST(InsertedTextTest, IsolatesAndShortensSomeoneElsesText)
{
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

} // namespace
