/*
 * Tests show the look audit on small QML scenes: a filled button, a text over several backgrounds,
 * and a toolbar button shrunk to a tiny size. Each case loads a fresh QmlScene and runs auditLook
 * on its root. The resulting findings (low contrast, small text, small targets, clipped items) are
 * compared with what the colours and sizes should produce. loadTextOn builds its QML source as a
 * string, placing backgroundQml's layers beneath one Text whose colour and accentNumber flag come
 * from the case.
 */
#include "LookAudit.h"
#include "QmlScene.h"
#include "screens/Theme.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using screens::Theme;
using testing_support::auditLook;
using testing_support::QmlScene;

namespace {

// The audit that every screenshot passes, shown on one control: a filled button.
TEST(LookAuditTest, WhiteTextNeedsADarkEnoughFill)
{
    // fill is the button's colour; clean says whether the audit should find nothing at all.
    struct Case {
        const char* name;
        QColor fill;
        bool clean;
    };
    // The named theme colours fail under white text while their fill variants pass. A 0.1-alpha
    // tint fails as well.
    const Case cases[] = {
        {"orange as named", Theme::color(QStringLiteral("orange")), false},
        {"green as named", Theme::color(QStringLiteral("green")), false},
        {"blue as named", Theme::color(QStringLiteral("blue")), false},
        {"orange as a fill", Theme::fillColor(QStringLiteral("orange")), true},
        {"green as a fill", Theme::fillColor(QStringLiteral("green")), true},
        {"white on a pale tint", Theme::color(QStringLiteral("orange"), 0.1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QmlScene scene;
        ASSERT_TRUE(scene.load(QStringLiteral("FilledButton"),
                               {{QStringLiteral("text"), QStringLiteral("Get Started!")},
                                {QStringLiteral("glyph"), QStringLiteral("✔")},
                                {QStringLiteral("color"), c.fill}},
                               QSize(240, 44)));
        const auto findings = auditLook(scene.root());
        EXPECT_EQ(findings.clean(), c.clean) << findings.describe().toStdString();
        // At this size the button's text is never reported as small, whatever the fill.
        EXPECT_TRUE(findings.smallText.isEmpty());
    }
}

// What lies behind a text, as the screens draw it: the page itself, a card's gradient
// over the white page, or a tint drawn as the text's sibling.
QString backgroundQml(const QString& background)
{
    // Every background starts from the page colour, so tints and gradients are measured as blended
    // over it.
    const QString whitePage = QStringLiteral("Rectangle { anchors.fill: parent; color: Theme.color(\"controlBackground\") }\n");
    // The card is a 224×48 shape inset by 8 in the 240×64 scene (240 − 2×8 = 224, 64 − 2×8 = 48),
    // graded from a light pink to a light red.
    if (background == QLatin1String("card"))
        return whitePage + QStringLiteral(
                               "Shape { anchors.fill: parent; anchors.margins: 8\n"
                               "  ShapePath { strokeWidth: -1; fillGradient: LinearGradient { x2: 224; y2: 48\n"
                               "      GradientStop { position: 0; color: Theme.color(\"pink\", 0.15) }\n"
                               "      GradientStop { position: 1; color: Theme.color(\"red\", 0.15) } }\n"
                               "    PathSvg { path: \"M 0 0 L 224 0 L 224 48 L 0 48 Z\" } } }\n");
    if (background == QLatin1String("tint"))
        return whitePage + QStringLiteral(
                               "Rectangle { anchors.fill: parent; anchors.margins: 8; radius: 12;"
                               " color: Theme.color(\"orange\", 0.1) }\n");
    // Any other name, "page" included, adds no layers.
    return {};
}

// One text on a background, in the screens' module.
bool loadTextOn(QmlScene& scene, const QString& background, const QString& text, const QColor& color,
                bool accentNumber)
{
    // The text goes into a QML string literal as it stands, so case texts must not hold double
    // quotes. The colour is written as #AARRGGBB so its alpha is kept.
    const QString qml = QStringLiteral("import QtQuick\nimport QtQuick.Shapes\nimport Murmurex.Screens\nItem {\n") +
                        backgroundQml(background) +
                        QStringLiteral("Text { anchors.centerIn: parent; text: \"%1\"; font: Theme.font(\"subheadline\");"
                                       " color: \"%2\"; property bool accentNumber: %3 }\n}\n")
                            .arg(text, color.name(QColor::HexArgb),
                                 accentNumber ? QStringLiteral("true") : QStringLiteral("false"));
    return scene.loadDocument(qml.toUtf8(), {}, QSize(240, 64));
}

// Text is measured against the pixels drawn behind it, wherever it sits; only numbers
// named as accent numbers keep their colour unmeasured.
TEST(LookAuditTest, TextNeedsContrastWithWhateverIsBehindIt)
{
    // Black at half alpha: it looks grey only through blending, which the audit has to account
    // for.
    const QColor fadedGrey(0, 0, 0, 128);
    const QColor secondary = Theme::color(QStringLiteral("secondary"));
    const QColor blue = Theme::color(QStringLiteral("blue"));
    struct Case {
        const char* name;
        const char* background;
        const char* text;
        QColor color;
        bool accentNumber;
        bool clean;
    };
    // Each background pairs a failing raw colour with a passing theme variant, such as secondary,
    // textColor or symbolColor. Accent numbers pass even in a colour that fails as plain text.
    const Case cases[] = {
        {"half-black grey on the page", "page", "Since Jan 8, 2024", fadedGrey, false, false},
        {"half-black grey on a card", "card", "MOST LOVED", fadedGrey, false, false},
        {"half-black grey on a tint", "tint", "Total Perfect Scores", fadedGrey, false, false},
        {"secondary on the page", "page", "Since Jan 8, 2024", secondary, false, true},
        {"secondary on a card", "card", "MOST LOVED", secondary, false, true},
        {"secondary on a tint", "tint", "Total Perfect Scores", secondary, false, true},
        {"primary on a tint", "tint", "Perfect Scores by Participant", Theme::color(QStringLiteral("primary")), false, true},
        {"a blue word on the page", "page", "Me", blue, false, false},
        {"a blue word on a tint", "tint", "Me", blue, false, false},
        {"blue as text on the page", "page", "Me", Theme::textColor(QStringLiteral("blue")), false, true},
        {"blue as text on a card", "card", "Me", Theme::textColor(QStringLiteral("blue")), false, true},
        {"green as text on a tint", "tint", "Contacts access granted!", Theme::textColor(QStringLiteral("green")), false, true},
        {"an orange symbol on the page", "page", "✚", Theme::color(QStringLiteral("orange")), false, false},
        {"orange as a symbol on the page", "page", "✚", Theme::symbolColor(QStringLiteral("orange")), false, true},
        {"a colour emoji keeps its own colours", "page", "🔐", Theme::color(QStringLiteral("green")), false, true},
        {"a blue number not named", "page", "1314", blue, false, false},
        {"a blue number named as accent", "page", "1314", blue, true, true},
        {"an orange number named as accent", "tint", "414", Theme::color(QStringLiteral("orange")), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QmlScene scene;
        ASSERT_TRUE(loadTextOn(scene, QString::fromLatin1(c.background), QString::fromUtf8(c.text), c.color,
                               c.accentNumber));
        const auto findings = auditLook(scene.root());
        // Only the low-contrast list is compared here.
        EXPECT_EQ(findings.lowContrast.isEmpty(), c.clean) << findings.describe().toStdString();
    }
}

TEST(LookAuditTest, FindsSmallTextSmallTargetsAndClippedText)
{
    QmlScene scene;
    ASSERT_TRUE(scene.load(QStringLiteral("ToolbarButton"), {{QStringLiteral("glyph"), QStringLiteral("✕")}},
                           QSize(20, 20)));
    // A 9-pixel font and a 20×20 item must each be reported exactly once.
    QFont tiny(Theme::textFamily());
    tiny.setPixelSize(9);
    scene.root()->setProperty("font", tiny);
    scene.root()->setSize(QSizeF(20, 20));
    scene.settle(0);
    const auto findings = auditLook(scene.root());
    EXPECT_EQ(findings.smallText.size(), 1) << findings.describe().toStdString();
    EXPECT_EQ(findings.smallTargets.size(), 1) << findings.describe().toStdString();
    EXPECT_EQ(findings.clipped.size(), 0) << "the glyph itself is inside the window";
    // Moving the 20-pixel-wide root to x 16 in a 20-pixel window makes it reach x 36, past the
    // right edge, so one clipped finding appears.
    scene.root()->setX(16);
    scene.settle(0);
    EXPECT_EQ(auditLook(scene.root()).clipped.size(), 1);
}

} // namespace
