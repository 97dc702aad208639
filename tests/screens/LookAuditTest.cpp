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
    struct Case {
        const char* name;
        QColor fill;
        bool clean;
    };
    const Case cases[] = {
        {"orange as named", Theme::color(QStringLiteral("orange")), false},
        {"green as named", Theme::color(QStringLiteral("green")), false},
        {"blue as named", Theme::color(QStringLiteral("blue")), false},
        {"orange as a fill", Theme::fillColor(QStringLiteral("orange")), true},
        {"green as a fill", Theme::fillColor(QStringLiteral("green")), true},
        {"a tint is no fill", Theme::color(QStringLiteral("orange"), 0.1), true},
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
        EXPECT_TRUE(findings.smallText.isEmpty());
    }
}

TEST(LookAuditTest, FindsSmallTextSmallTargetsAndClippedText)
{
    QmlScene scene;
    ASSERT_TRUE(scene.load(QStringLiteral("ToolbarButton"), {{QStringLiteral("glyph"), QStringLiteral("✕")}},
                           QSize(20, 20)));
    QFont tiny(Theme::textFamily());
    tiny.setPixelSize(9);
    scene.root()->setProperty("font", tiny);
    scene.root()->setSize(QSizeF(20, 20));
    scene.settle(0);
    const auto findings = auditLook(scene.root());
    EXPECT_EQ(findings.smallText.size(), 1) << findings.describe().toStdString();
    EXPECT_EQ(findings.smallTargets.size(), 1) << findings.describe().toStdString();
    EXPECT_EQ(findings.clipped.size(), 0) << "the glyph itself is inside the window";
    scene.root()->setX(16);
    scene.settle(0);
    EXPECT_EQ(auditLook(scene.root()).clipped.size(), 1);
}

} // namespace
