// Ill-formed bytes in other people's texts: the cut counts each ill-formed sequence as one
// character, so the QString that reaches QML must hold it as one character too.
#include "screens/ScreenText.h"

#include "fixtures/IcuCharacters.h"
#include "fixtures/RepeatedText.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using fixtures::repeated;

// Whatever ill-formed bytes a text holds, what reaches QML keeps to its bound and "…".
TEST(ScreenTextTest, IllFormedBytesReachQmlWithinTheBound)
{
    const struct {
        const char* label;
        QString (*shown)(std::string_view);
        std::size_t bound;
    } wrappers[] = {
        {"a name", [](std::string_view text) { return screens::shownName(text); }, 500},
        {"a message", [](std::string_view text) { return screens::shownMessageText(text); }, 2000},
        {"a name inside the app's text", [](std::string_view text) { return screens::insertedText(text); }, 100},
    };
    const struct {
        const char* label;
        std::string text;
    } texts[] = {
        {"three-byte sequences without their last byte", repeated("\xE2\x82", 3000)},
        {"four-byte sequences without their last byte", repeated("\xF0\x9F\x98", 3000)},
        {"letters between cut sequences", repeated("a\xF0\x9F", 3000)},
        {"encoded surrogates", repeated("\xED\xA0\x80", 3000)},
        {"lone trail bytes", repeated("\x80", 3000)},
        {"bytes that start nothing", repeated("\xFF", 3000)},
    };
    for (const auto& wrapper : wrappers) {
        for (const auto& text : texts) {
            SCOPED_TRACE(std::string(wrapper.label) + ", " + text.label);
            // The QString's own UTF-16, read by ICU's character iterator.
            std::vector<std::u16string> characters = fixtures::icuCharacters(wrapper.shown(text.text).toStdU16String());
            // Our isolates around a name inside the app's text are not the name's.
            std::erase_if(characters,
                          [](const std::u16string& character) { return character == u"\u2068" || character == u"\u2069"; });
            ASSERT_FALSE(characters.empty());
            EXPECT_EQ(characters.back(), u"\u2026");
            EXPECT_EQ(characters.size(), wrapper.bound + 1);
        }
    }
}

} // namespace
