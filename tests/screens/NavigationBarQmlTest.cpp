/*
 * Tests drive the navigation bar's back button in a rendered 400×52 scene, checking the chevron's
 * drawn size, the reach of its click area and the fill it shows on hover and press. BackBar loads
 * the bar with a title and the chevron glyph, then finds the chevron text item and the item named
 * backButton. Tests must check loaded and those pointers before using them. Clicks and moves go
 * through QTest to the scene's window, so they take the same event path as real pointer input.
 */
#include "QmlScene.h"
#include "screens/SymbolTable.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::QmlScene;

namespace {

// Each instance loads its own bar, so a fresh one per case keeps hover and press state from
// carrying over.
struct BackBar {
    BackBar()
    {
        loaded = scene.load(QStringLiteral("NavigationBar"),
                            {{QStringLiteral("title"), QStringLiteral("Friends")},
                             {QStringLiteral("backGlyph"), screens::symbolGlyph(QStringLiteral("chevron.left")).text}},
                            QSize(400, 52));
        if (loaded) {
            chevron = scene.findText(screens::symbolGlyph(QStringLiteral("chevron.left")).text);
            button = scene.root()->findChild<QQuickItem*>(QStringLiteral("backButton"));
        }
    }

    // Centre of the chevron in scene coordinates, which QTest takes as window positions.
    QPointF chevronCentre() const { return chevron->mapToScene(QPointF(chevron->width() / 2, chevron->height() / 2)); }
    QWindow* window() const { return scene.root()->window(); }

    // The rows and columns the chevron's glyph paints: where the window changes when the
    // glyph is hidden.
    QRect chevronInk()
    {
        // Both grabs are converted to the same format so that their pixels compare value for
        // value.
        const QImage shown = scene.grab().convertToFormat(QImage::Format_RGB32);
        chevron->setOpacity(0.0);
        const QImage hidden = scene.grab().convertToFormat(QImage::Format_RGB32);
        // Opacity is restored so later grabs and clicks see the chevron again.
        chevron->setOpacity(1.0);
        QRect ink;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (shown.pixel(x, y) != hidden.pixel(x, y))
                    ink |= QRect(x, y, 1, 1);
            }
        }
        return ink;
    }

    QmlScene scene;
    bool loaded = false;
    QQuickItem* chevron = nullptr;
    QQuickItem* button = nullptr;
};

// The back chevron is drawn at the size of a desktop back chevron.
TEST(NavigationBarQmlTest, BackChevronIsDrawnAtDesktopSize)
{
    BackBar bar;
    ASSERT_TRUE(bar.loaded);
    ASSERT_NE(bar.chevron, nullptr);
    const QRect ink = bar.chevronInk();
    EXPECT_GE(ink.height(), 16) << "ink " << ink.width() << " × " << ink.height();
    EXPECT_GE(ink.width(), 7) << "ink " << ink.width() << " × " << ink.height();
    ASSERT_NE(bar.button, nullptr);
    EXPECT_GE(bar.button->width(), 32);
    EXPECT_GE(bar.button->height(), 32);
}

// A click near the chevron, not only on it, goes back.
TEST(NavigationBarQmlTest, AClickFifteenPixelsFromTheChevronGoesBack)
{
    // The diagonal case also lies 15 pixels out: sqrt(10.6² + 10.6²) ≈ 14.99.
    const struct {
        const char* name;
        QPointF offset;
    } cases[] = {
        {"left", {-15, 0}},  {"right", {15, 0}},         {"above", {0, -15}},
        {"below", {0, 15}},  {"diagonal", {-10.6, 10.6}}, {"on it", {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BackBar bar;
        ASSERT_TRUE(bar.loaded);
        ASSERT_NE(bar.chevron, nullptr);
        // The SIGNAL macro lets the spy connect by name to the backClicked signal that the QML
        // declares.
        QSignalSpy back(bar.scene.root(), SIGNAL(backClicked()));
        QTest::mouseClick(bar.window(), Qt::LeftButton, Qt::NoModifier, (bar.chevronCentre() + c.offset).toPoint());
        bar.scene.settle(0);
        EXPECT_EQ(back.count(), 1);
    }
}

// The back button shows that the pointer is over it, and darker while it is pressed.
TEST(NavigationBarQmlTest, BackButtonShowsHoverAndPress)
{
    BackBar bar;
    ASSERT_TRUE(bar.loaded);
    ASSERT_NE(bar.button, nullptr);
    // Shade is the alpha of the button's colour; a higher alpha is read as a darker fill.
    const auto shade = [&] { return bar.button->property("color").value<QColor>().alphaF(); };
    const QPoint centre = bar.chevronCentre().toPoint();
    const float resting = shade();
    // The pointer comes from outside, as a user's does.
    QTest::mouseMove(bar.window(), QPoint(bar.window()->width() - 1, bar.window()->height() - 1));
    QTest::mouseMove(bar.window(), centre);
    // Sixteen milliseconds lets the hover state reach the scene before it is read.
    bar.scene.settle(16);
    const float hovered = shade();
    QTest::mousePress(bar.window(), Qt::LeftButton, Qt::NoModifier, centre);
    bar.scene.settle(0);
    const float pressed = shade();
    QTest::mouseRelease(bar.window(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_GT(hovered, resting);
    EXPECT_GT(pressed, hovered);
}

} // namespace
