// Focus rings as a keyboard user sees them: drawn whole, never cut by a clipping item
// above them, standing at least 3:1 from every background they sit on (measured on the
// window's pixels), and on the chat list even before a row is chosen.
#include "ChatListFixture.h"
#include "GroupChatDetailFixture.h"
#include "ItemSearch.h"
#include "QmlScene.h"
#include "RingAudit.h"
#include "screens/Theme.h"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <vector>

using screens::Theme;
using testing_support::ChatListFixture;
using testing_support::ContactsAnswer;
using testing_support::ContactsSetup;
using testing_support::GroupChatDetailFixture;
using testing_support::isShown;
using testing_support::itemsWhere;
using testing_support::measureRing;
using testing_support::QmlScene;
using testing_support::ringCuts;
using testing_support::shownRings;
using testing_support::takeQtWarnings;

namespace {

// The ring of a Tab stop (null when it has none).
QQuickItem* ringOf(QQuickItem* stop)
{
    return testing_support::itemNamed(stop, QStringLiteral("focusRing"));
}

// The ring is whole and stands out from what it is drawn on.
void expectWholeAndVisible(QQuickItem* ring)
{
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(isShown(ring)) << "the ring shows";
    EXPECT_EQ(ringCuts(ring), QStringList());
    const auto contrast = measureRing(ring);
    EXPECT_GE(contrast.ratio, Theme::minimumRingContrast) << contrast.where.toStdString();
}

// A ring, keyboard-focused, on each kind of background the screens draw it on: the page,
// a card, a tint, a dark fill (the orange banner), beside a filled button, and the chosen
// row's own ring on its tint. A stop focused by a click shows none.
TEST(FocusRingQmlTest, TheRingStandsOutFromEveryBackground)
{
    const QString whitePage = QStringLiteral("Rectangle { anchors.fill: parent; color: Theme.color(\"controlBackground\") }\n");
    const QString stop = QStringLiteral("Item { anchors.centerIn: parent; width: 120; height: 32\n"
                                        "  FocusStop { anchors.fill: parent; radius: 8 } }\n");
    struct Case {
        const char* name;
        QString scene;
    };
    const Case cases[] = {
        {"the page", QStringLiteral("Rectangle { anchors.fill: parent; color: Theme.color(\"windowBackground\") }\n") + stop},
        {"the white page", whitePage + stop},
        {"a card", whitePage + QStringLiteral(
                                   "Shape { anchors.fill: parent; anchors.margins: 8\n"
                                   "  ShapePath { strokeWidth: -1; fillGradient: LinearGradient { x2: 224; y2: 64\n"
                                   "      GradientStop { position: 0; color: Theme.color(\"pink\", 0.15) }\n"
                                   "      GradientStop { position: 1; color: Theme.color(\"red\", 0.15) } }\n"
                                   "    PathSvg { path: \"M 0 0 L 224 0 L 224 64 L 0 64 Z\" } } }\n") + stop},
        {"a tint", whitePage + QStringLiteral("Rectangle { anchors.fill: parent; anchors.margins: 8; radius: 12;"
                                              " color: Theme.color(\"orange\", 0.1) }\n") + stop},
        {"the orange banner", QStringLiteral("Rectangle { anchors.fill: parent; color: Theme.fillColor(\"orange\", 0.85)\n"
                                             "  ToolbarButton { anchors.centerIn: parent; implicitWidth: 24; implicitHeight: 24;"
                                             " glyph: \"✕\"; tint: Theme.color(\"white\", 0.8) } }\n")},
        {"beside a filled button", whitePage + QStringLiteral("FilledButton { anchors.centerIn: parent; text: \"Try Again\";"
                                                              " color: Theme.fillColor(\"blue\") }\n")},
        {"the chosen row", whitePage + QStringLiteral("ChatRow { anchors.centerIn: parent; width: parent.width\n"
                                                      "  chat: null; chatId: 1; title: \"Book Club\"; sinceText: \"Since Jan 8, 2024\"\n"
                                                      "  messageCountText: \"12\"; selected: true; focused: true }\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        takeQtWarnings();
        QmlScene scene;
        ASSERT_TRUE(scene.loadDocument(
            (QStringLiteral("import QtQuick\nimport QtQuick.Shapes\nimport Murmurex.Screens\nItem {\n") + c.scene +
             QStringLiteral("}\n"))
                .toUtf8(),
            {}, QSize(240, 80)));
        const auto stops = itemsWhere(scene.root(), [](QQuickItem* item) {
            return item->objectName() == QLatin1String("focusStop");
        });
        if (!stops.empty()) {
            stops.front()->forceActiveFocus(Qt::MouseFocusReason);
            scene.settle(0);
            EXPECT_TRUE(shownRings(scene.root()).empty()) << "a click gives the focus without a ring";
            scene.root()->forceActiveFocus();
            stops.front()->forceActiveFocus(Qt::TabFocusReason);
        }
        scene.settle(0);
        const auto rings = shownRings(scene.root());
        ASSERT_EQ(rings.size(), 1u);
        expectWholeAndVisible(rings.front());
        EXPECT_EQ(takeQtWarnings(), QStringList());
    }
}

// Each Tab stop of a chat's page, the sender links under "All Perfect Score Messages"
// among them, shows its ring inside every clipping item above it: the names' clip, the
// page's scrolling viewport, the window.
TEST(FocusRingQmlTest, EveryRingOnAChatPageIsInsideEveryClipAboveIt)
{
    GroupChatDetailFixture f;
    takeQtWarnings();
    QmlScene scene;
    ASSERT_TRUE(scene.load(QStringLiteral("GroupChatDetailView"),
                           {{QStringLiteral("viewModel"), QVariant::fromValue(f.model.get())},
                            {QStringLiteral("backGlyph"), QStringLiteral("‹")}},
                           QSize(900, 500)));
    f.model->onAppearAction();
    f.runToEnd();
    scene.settle(500);

    QStringList reached;
    for (int i = 0; i < 100; ++i) {
        scene.press(Qt::Key_Tab);
        scene.settle(16);
        QQuickItem* focused = scene.focusItem();
        ASSERT_NE(focused, nullptr);
        const QString key = focused->property("focusKey").toString();
        if (reached.contains(key))
            break;
        reached << key;
        SCOPED_TRACE(key.toStdString());
        QQuickItem* ring = ringOf(focused);
        ASSERT_NE(ring, nullptr);
        // The clipping items above the ring, walked one by one.
        for (const QQuickItem* above = ring->parentItem(); above; above = above->parentItem()) {
            if (!above->clip())
                continue;
            const QRectF limit = above->mapRectToScene(QRectF(0, 0, above->width(), above->height()));
            const QRectF box = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
            EXPECT_TRUE(limit.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box))
                << "cut by " << above->metaObject()->className() << " " << above->objectName().toStdString();
        }
        expectWholeAndVisible(ring);
    }
    EXPECT_FALSE(reached.filter(QStringLiteral("senders/")).isEmpty()) << reached.join(' ').toStdString();
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

// The chat list screen, loaded, in a window of the app's size.
struct ListScreen {
    explicit ListScreen(ChatListFixture& f)
    {
        takeQtWarnings();
        loaded = scene.load(QStringLiteral("ContentView"), {{QStringLiteral("viewModel"), QVariant::fromValue(f.model.get())}},
                            QSize(1200, 900));
        f.runToEnd();
        scene.settle(1000);
        const auto lists = itemsWhere(scene.root(), [](QQuickItem* item) { return item->inherits("QQuickListView"); });
        list = lists.empty() ? nullptr : lists.front();
    }

    // The title of each row that shows the list's ring.
    QStringList ringedRows() const
    {
        QStringList titles;
        for (QQuickItem* ring : shownRings(list)) {
            for (QQuickItem* item = ring; item; item = item->parentItem()) {
                if (item->property("title").isValid()) {
                    titles << item->property("title").toString();
                    break;
                }
            }
        }
        return titles;
    }

    QmlScene scene;
    bool loaded = false;
    QQuickItem* list = nullptr;
};

// The Contacts banner's close button, reached by Shift+Tab from the list: its ring
// stands out from the orange banner around it.
TEST(FocusRingQmlTest, TheBannersCloseButtonShowsItsRingOnTheOrange)
{
    ChatListFixture f(ContactsSetup::none);
    f.answer = ContactsAnswer::fails;
    f.writeChats({{.name = "Book Club", .messageCount = 12}});
    f.scriptDraws(1);
    ListScreen screen(f);
    ASSERT_TRUE(screen.loaded);
    screen.scene.press(Qt::Key_Backtab, Qt::ShiftModifier);
    screen.scene.settle(16);
    QQuickItem* focused = screen.scene.focusItem();
    ASSERT_NE(focused, nullptr);
    ASSERT_NE(focused->parentItem(), nullptr);
    ASSERT_EQ(focused->parentItem()->objectName(), QStringLiteral("dismissButton"));
    const auto rings = shownRings(screen.scene.root());
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings.front(), ringOf(focused));
    expectWholeAndVisible(rings.front());
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

// With no row chosen, the focused list rings its first row without choosing it; the
// first Down then chooses that row, and the ring follows the chosen row from there, whole
// also on a row scrolled to the list's edge.
TEST(FocusRingQmlTest, TheFocusedListRingsItsFirstRowUntilARowIsChosen)
{
    ChatListFixture f;
    f.writeChats(testing_support::numberedChats(12));
    f.scriptDraws(2);
    ListScreen screen(f);
    ASSERT_TRUE(screen.loaded);
    ASSERT_NE(screen.list, nullptr);
    ASSERT_TRUE(screen.list->hasActiveFocus());
    const auto ringOnly = [&](const char* title) {
        const auto rings = shownRings(screen.scene.root());
        ASSERT_EQ(rings.size(), 1u);
        EXPECT_EQ(screen.ringedRows(), QStringList{QString::fromLatin1(title)});
        expectWholeAndVisible(rings.front());
    };

    {
        SCOPED_TRACE("nothing chosen");
        EXPECT_EQ(screen.list->property("currentIndex").toInt(), -1);
        ringOnly("Chat 01");
        EXPECT_EQ(screen.list->property("currentIndex").toInt(), -1) << "the ring chooses nothing";
    }
    {
        SCOPED_TRACE("Down chooses the first row");
        screen.scene.press(Qt::Key_Down);
        screen.scene.settle(100);
        EXPECT_EQ(screen.list->property("currentIndex").toInt(), 0);
        ringOnly("Chat 01");
    }
    {
        SCOPED_TRACE("Down again");
        screen.scene.press(Qt::Key_Down);
        screen.scene.settle(100);
        EXPECT_EQ(screen.list->property("currentIndex").toInt(), 1);
        ringOnly("Chat 02");
    }
    {
        SCOPED_TRACE("End chooses the last row, at the foot of the list");
        screen.scene.press(Qt::Key_End);
        screen.scene.settle(100);
        EXPECT_GT(screen.list->property("contentY").toDouble(), 0.0) << "the list scrolled";
        ringOnly("Chat 12");
    }
    {
        SCOPED_TRACE("the list without the focus");
        screen.scene.press(Qt::Key_Tab);
        screen.scene.settle(16);
        EXPECT_FALSE(screen.list->hasActiveFocus());
        EXPECT_EQ(screen.ringedRows(), QStringList());
    }
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

} // namespace
