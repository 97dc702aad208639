/*
 * Checks the symbol table against the theme's fonts. Every known symbol name must map to code
 * points found in the font picked by its isEmoji flag, and a name the table does not know must
 * fall back to a plain dot drawn as text.
 */
#include "screens/SymbolTable.h"
#include "screens/Theme.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

// A glyph the fonts cannot draw shows up as an empty box.
TEST(SymbolTableTest, EveryGlyphIsInTheFontThatDrawsIt)
{
    QFont text(screens::Theme::symbolFamily());
    QFont emoji(screens::Theme::emojiFamily());
    const QFontMetrics textMetrics(text);
    const QFontMetrics emojiMetrics(emoji);
    // Without this check, an empty table would let the loop below pass without testing anything.
    ASSERT_FALSE(screens::knownSymbolNames().isEmpty());
    for (const QString& name : screens::knownSymbolNames()) {
        const screens::SymbolGlyph glyph = screens::symbolGlyph(name);
        const QFontMetrics& metrics = glyph.isEmoji ? emojiMetrics : textMetrics;
        for (const char32_t codePoint : glyph.text.toUcs4()) {
            // U+FE0F is passed over, so the test does not require either font to contain it.
            if (codePoint == 0xFE0F)
                continue;
            EXPECT_TRUE(metrics.inFontUcs4(codePoint))
                << name.toStdString() << " U+" << std::hex << static_cast<unsigned>(codePoint);
        }
    }
}

TEST(SymbolTableTest, UnknownNamesGetAPlainDot)
{
    EXPECT_EQ(screens::symbolGlyph(QStringLiteral("no.such.symbol")).text, QStringLiteral("●"));
    EXPECT_FALSE(screens::symbolGlyph(QStringLiteral("no.such.symbol")).isEmoji);
}

} // namespace
