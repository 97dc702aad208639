#include "screens/SymbolTable.h"
#include "screens/Theme.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

// A glyph the fonts cannot draw shows up as an empty box.
TEST(SymbolTableTest, EveryGlyphIsInTheFontThatDrawsIt)
{
    QFont text(QStringLiteral("DejaVu Sans"));
    QFont emoji(QStringLiteral("Noto Color Emoji"));
    const QFontMetrics textMetrics(text);
    const QFontMetrics emojiMetrics(emoji);
    ASSERT_FALSE(screens::knownSymbolNames().isEmpty());
    for (const QString& name : screens::knownSymbolNames()) {
        const screens::SymbolGlyph glyph = screens::symbolGlyph(name);
        const QFontMetrics& metrics = glyph.isEmoji ? emojiMetrics : textMetrics;
        for (const char32_t codePoint : glyph.text.toUcs4()) {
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

TEST(ThemeTest, NamedColoursAndStyles)
{
    EXPECT_EQ(screens::Theme::color(QStringLiteral("blue")), QColor(0, 122, 255));
    EXPECT_NEAR(screens::Theme::color(QStringLiteral("gray"), 0.3).alphaF(), 0.3, 0.01);
    EXPECT_EQ(screens::Theme::color(QStringLiteral("no such colour")), screens::Theme::color(QStringLiteral("primary")));
    EXPECT_GT(screens::Theme::font(QStringLiteral("title")).pixelSize(),
              screens::Theme::font(QStringLiteral("body")).pixelSize());
    EXPECT_EQ(screens::Theme::font(QStringLiteral("headline")).weight(), QFont::Bold);
    EXPECT_EQ(screens::Theme::font(QStringLiteral("body"), QStringLiteral("semibold")).weight(), QFont::DemiBold);
    EXPECT_TRUE(screens::Theme::font(QStringLiteral("body")).families().contains(QStringLiteral("Noto Color Emoji")));
}

} // namespace
