#include "screens/SymbolTable.h"
#include "screens/Theme.h"

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

using screens::Theme;

namespace {

// The family and pixel size of the font each character of `text` is drawn with,
// keyed by the character's position.
struct DrawnCharacter {
    QString character;
    QString family;
    double pixelSize = 0;
};

std::vector<DrawnCharacter> drawn(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    std::vector<DrawnCharacter> result;
    for (int i = 0; i < text.size(); ++i) {
        const int length = text.at(i).isHighSurrogate() ? 2 : 1;
        const QString character = text.mid(i, length);
        i += length - 1;
        const QList<QGlyphRun> runs = layout.glyphRuns(i - length + 1, length);
        if (runs.isEmpty())
            continue;
        result.push_back({character, runs.first().rawFont().familyName(), runs.first().rawFont().pixelSize()});
    }
    return result;
}

bool isInvisible(const QString& character)
{
    const char32_t c = character.toUcs4().value(0);
    return c == 0xFE0F || c == 0x200D || c == U' ';
}

TEST(ThemeTest, NamedColoursAndStyles)
{
    EXPECT_EQ(Theme::color(QStringLiteral("blue")), QColor(0, 122, 255));
    EXPECT_NEAR(Theme::color(QStringLiteral("gray"), 0.3).alphaF(), 0.3, 0.01);
    EXPECT_EQ(Theme::color(QStringLiteral("no such colour")), Theme::color(QStringLiteral("primary")));
    EXPECT_GT(Theme::font(QStringLiteral("title")).pixelSize(), Theme::font(QStringLiteral("body")).pixelSize());
    EXPECT_EQ(Theme::font(QStringLiteral("headline")).weight(), QFont::Bold);
    EXPECT_EQ(Theme::font(QStringLiteral("body"), QStringLiteral("semibold")).weight(), QFont::DemiBold);
    EXPECT_EQ(Theme::font(QStringLiteral("body")).families(),
              (QStringList{Theme::textFamily(), Theme::emojiFamily(), Theme::symbolFamily()}));
}

TEST(ThemeTest, NoTextStyleIsBelowTheMinimumSize)
{
    for (const char* style : {"largeTitle", "title", "title2", "title3", "headline", "subheadline", "body", "callout",
                              "footnote", "caption", "caption2"}) {
        EXPECT_GE(Theme::font(QString::fromLatin1(style)).pixelSize(), Theme::minimumTextSize) << style;
    }
    EXPECT_EQ(Theme::systemFont(8).pixelSize(), Theme::minimumTextSize);
    EXPECT_EQ(Theme::symbolFont(9).pixelSize(), Theme::minimumTextSize);
    EXPECT_EQ(Theme::systemFont(50).pixelSize(), 50);
}

// Letters come from the UI font's text faces; every emoji, also those whose base
// character the UI font has as a black glyph, from the colour emoji font at the size of
// the text around it.
TEST(ThemeTest, TextDrawsLettersInTheUiFontAndEveryEmojiInColour)
{
    ASSERT_EQ(Theme::textFamily(), QStringLiteral("Murmurex Text")) << "the UI font's text faces are installed";
    const QString text = QStringLiteral("Family 🏡 ♟️ ✈️ ❤️ ‼️ ⚠️ ☀️ 👨‍👩‍👧 Acme™ A ↔ B");
    const QString emoji = QStringLiteral("🏡♟✈❤‼⚠☀👨👩👧");
    for (const char* style : {"caption", "body", "headline", "title"}) {
        SCOPED_TRACE(style);
        const QFont font = Theme::font(QString::fromLatin1(style));
        for (const DrawnCharacter& c : drawn(text, font)) {
            if (isInvisible(c.character))
                continue;
            const QString expected = emoji.contains(c.character) ? Theme::emojiFamily() : Theme::textFamily();
            EXPECT_EQ(c.family, expected) << c.character.toStdString();
            EXPECT_EQ(c.pixelSize, font.pixelSize()) << c.character.toStdString();
        }
    }
}

// Monochrome symbols all come from one font (so they share a style and take their
// tint); the table's emoji stay in colour.
TEST(ThemeTest, SymbolGlyphsComeFromOneFont)
{
    const QFont font = Theme::symbolFont(15);
    for (const QString& name : screens::knownSymbolNames()) {
        const screens::SymbolGlyph glyph = screens::symbolGlyph(name);
        for (const DrawnCharacter& c : drawn(glyph.text, font)) {
            if (isInvisible(c.character))
                continue;
            EXPECT_EQ(c.family, glyph.isEmoji ? Theme::emojiFamily() : Theme::symbolFamily()) << name.toStdString();
        }
    }
}

// A fill darkens, keeping its hue, until white text reads at 4.5:1 on it; a fill that
// already does stays as it is.
TEST(ThemeTest, FillsAreDarkEnoughForWhiteText)
{
    const QColor white(255, 255, 255);
    for (const char* name : {"blue", "green", "orange", "red", "purple", "indigo", "pink", "yellow", "gray"}) {
        for (const double textOpacity : {1.0, 0.85}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(textOpacity));
            const QColor base = Theme::color(QString::fromLatin1(name));
            const QColor fill = Theme::fillColor(QString::fromLatin1(name), textOpacity);
            EXPECT_GE(Theme::contrastRatio(Theme::blend(white, textOpacity, fill), fill), Theme::minimumTextContrast);
            EXPECT_LE(fill.lightnessF(), base.lightnessF());
            if (base.hslSaturationF() > 0.05f) {
                EXPECT_NEAR(fill.hslHueF(), base.hslHueF(), 0.01);
            }
            if (Theme::contrastRatio(white, base) >= 5.0 && textOpacity == 1.0) {
                EXPECT_EQ(fill.rgb(), base.rgb()) << "dark enough already";
            }
        }
    }
    EXPECT_NEAR(Theme::contrastRatio(QColor(0, 0, 0), white), 21.0, 1e-9);
    EXPECT_NEAR(Theme::contrastRatio(white, white), 1.0, 1e-9);
    EXPECT_EQ(Theme::blend(white, 0.5, QColor(0, 0, 0)).rgb(), QColor(128, 128, 128).rgb());
}

// Colours for words and for lone symbols keep their hue and only darken, so that a blue
// name stays blue, until they read on the page.
TEST(ThemeTest, TextAndSymbolColoursKeepTheirHue)
{
    const QColor page = Theme::color(QStringLiteral("windowBackground"));
    for (const char* name : {"blue", "green", "orange", "red", "purple", "indigo", "pink", "yellow", "gray"}) {
        const QColor base = Theme::color(QString::fromLatin1(name));
        const struct {
            const char* kind;
            QColor color;
            double needed;
        } uses[] = {{"text", Theme::textColor(QString::fromLatin1(name)), Theme::minimumTextContrast},
                    {"symbol", Theme::symbolColor(QString::fromLatin1(name)), Theme::minimumSymbolContrast}};
        for (const auto& use : uses) {
            SCOPED_TRACE(std::string(name) + " as " + use.kind);
            EXPECT_GE(Theme::contrastRatio(use.color, page), use.needed);
            EXPECT_LE(use.color.lightnessF(), base.lightnessF());
            if (base.hslSaturationF() > 0.05f) {
                EXPECT_NEAR(use.color.hslHueF(), base.hslHueF(), 0.01);
            }
        }
    }
}

} // namespace
