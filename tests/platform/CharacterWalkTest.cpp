#include "platform/CharacterWalk.h"

#include "GuardedText.h"
#include "fixtures/IcuCharacters.h"
#include "fixtures/RepeatedText.h"

#include <gtest/gtest.h>

namespace {

using fixtures::repeated;

using platform::maxCharacterBytes;

// Every character the walk gives, as ICU reads it.
std::vector<std::string> walked(std::string_view text, bool& stoppedShort)
{
    platform::CharacterWalk walk(text);
    std::vector<std::string> characters;
    while (const auto character = walk.next())
        characters.push_back(fixtures::asIcuReadsIt(*character));
    stoppedShort = walk.stoppedShort();
    return characters;
}

// The walk sees the text a window at a time; wherever a window ends, it finds the
// characters ICU finds in the whole text.
TEST(CharacterWalkTest, FindsTheCharactersICUFindsInTheWholeText)
{
    const std::size_t window = maxCharacterBytes + 4; // and the code point after them
    const struct {
        const char* label;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"a short name", "Zo\u00EB e\u0301 \U0001F469\u200D\U0001F469\u200D\U0001F467"},
        {"many windows of mixed characters",
         repeated("e\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F1EB\U0001F1F7\u1100\u1161\u11A8\r\nab \U0001F44D\U0001F3FD",
                  8000)},
        {"a character across a window's end", std::string(window - 50, 'x') + "a" + repeated("\u0301", 100) + "b"},
        {"CR LF across a window's end", std::string(window - 1, 'x') + "\r\ny"},
        {"a code point across a window's end", std::string(window - 1, 'x') + "\u00E9\u0301y"},
        {"an emoji sequence across a window's end",
         std::string(window - 3, 'x') + "\U0001F469\u200D\U0001F469\u200D\U0001F467" + "y"},
        {"a flag pair across a window's end", std::string(window - 4, 'x') + repeated("\U0001F1EB\U0001F1F7", 3)},
        {"a tower that fits in a window", "a" + repeated("\u0301", 30000) + "b"},
        {"ill-formed bytes", repeated("\xFF" "a\xE2\x82", 30000)},
    };
    for (const auto& c : cases) {
        bool stoppedShort = true;
        const auto characters = walked(c.text, stoppedShort);
        EXPECT_EQ(characters, fixtures::icuCharacters(c.text)) << c.label;
        EXPECT_FALSE(stoppedShort) << c.label;
    }
}

// A character longer than a window is not read to its end: the walk gives its start and
// stops, whatever follows.
TEST(CharacterWalkTest, StopsAtACharacterLongerThanAWindow)
{
    const struct {
        const char* label;
        std::string text;
        std::size_t charactersBefore;
    } cases[] = {
        {"a letter under a million marks", "a" + repeated("\u0301", 1'000'000) + "b", 0},
        {"after a few letters", "xyz" + repeated("\u0308", 100'000) + "b", 2},
        {"a chain of joined emoji", repeated("\U0001F468\u200D", 20'000), 0},
        {"leading jamo", repeated("\u1100", 100'000) + "\u1161", 0},
    };
    for (const auto& c : cases) {
        platform::CharacterWalk walk(c.text);
        for (std::size_t i = 0; i < c.charactersBefore; ++i)
            ASSERT_TRUE(walk.next()) << c.label;
        const auto last = walk.next();
        ASSERT_TRUE(last) << c.label;
        EXPECT_LE(last->size(), maxCharacterBytes) << c.label;
        EXPECT_GT(last->size(), maxCharacterBytes - 4) << c.label;
        EXPECT_EQ(last->data(), c.text.data() + c.charactersBefore) << c.label;
        EXPECT_TRUE(walk.stoppedShort()) << c.label;
        EXPECT_FALSE(walk.next()) << c.label;
    }
}

// A character of up to maxCharacterBytes (65,536) comes whole and the walk goes on,
// however long the code point after it; one byte more ends the walk.
TEST(CharacterWalkTest, GoesOnAfterACharacterOfUpToMaxCharacterBytes)
{
    // A letter of one or two bytes under two-byte marks, of exactly the bytes asked for.
    const auto character = [](std::size_t bytes) {
        return (bytes % 2 == 1 ? std::string("a") : std::string("\u00E9")) + repeated("\u0301", (bytes - 1) / 2);
    };
    const std::string emoji = "\U0001F600"; // four bytes, and not part of the character before it
    const struct {
        std::size_t bytes;
        std::string next;
    } cases[] = {
        {maxCharacterBytes - 3, emoji}, {maxCharacterBytes - 2, emoji}, {maxCharacterBytes - 1, emoji},
        {maxCharacterBytes, emoji},     {maxCharacterBytes, "b"},       {maxCharacterBytes + 1, emoji},
        {maxCharacterBytes + 1, "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes, then a code point of " + std::to_string(c.next.size()));
        const std::string first = character(c.bytes);
        ASSERT_EQ(first.size(), c.bytes);
        const std::string text = first + c.next + "z";
        platform::CharacterWalk walk(text);
        const auto given = walk.next();
        ASSERT_TRUE(given);
        if (c.bytes <= maxCharacterBytes) {
            EXPECT_EQ(given->size(), c.bytes);
            EXPECT_EQ(walk.next(), c.next);
            EXPECT_EQ(walk.next(), std::string_view("z"));
            EXPECT_FALSE(walk.stoppedShort());
        } else {
            EXPECT_LE(given->size(), maxCharacterBytes);
            EXPECT_GT(given->size(), maxCharacterBytes - 4);
            EXPECT_TRUE(walk.stoppedShort());
        }
        EXPECT_FALSE(walk.next());
    }
}

// Asking for the first characters of megabytes reads the first window at most.
TEST(CharacterWalkTest, ReadsNoFurtherThanTheCharactersAskedFor)
{
    const testing_support::GuardedText text(std::string(2 * maxCharacterBytes, 'x'), 8 << 20);
    platform::CharacterWalk walk(text.text());
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(walk.next(), "x");
    EXPECT_FALSE(walk.stoppedShort());
}

} // namespace
