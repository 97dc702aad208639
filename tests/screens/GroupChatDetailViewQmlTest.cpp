/*
 * Drives the group chat detail screen through its QML view. Each test builds a
 * GroupChatDetailFixture, loads GroupChatDetailView in a QmlScene bound to the fixture's model,
 * and calls onAppearAction. It then runs the fixture's scheduler or runToEnd, settles the scene,
 * and reads visible texts, item geometry or keyboard focus. Page wraps the load and first takes
 * any Qt warnings already collected, so each test's closing takeQtWarnings check covers only its
 * own scene. The helpers find items by QML type name or by exact visible text, and stopOf records
 * where Tab focus landed so the tab test can check order and scrolling.
 */
#include "GroupChatDetailFixture.h"
#include "ItemSearch.h"
#include "LongChatNames.h"
#include "QmlScene.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

using testing_support::DetailChatShape;
using testing_support::firstItemWhere;
using testing_support::GroupChatDetailFixture;
using testing_support::QmlScene;
using testing_support::takeQtWarnings;

namespace {

using namespace std::chrono_literals;

// Loads the view at 900x1200 unless a size is given, with the fixture's model as viewModel and a
// fixed back glyph. f is held by reference, so the fixture must outlive the Page.
struct Page {
    explicit Page(GroupChatDetailFixture& fixture, QSize size = QSize(900, 1200)) : f(fixture)
    {
        // Discarding earlier warnings here means a later empty-list expectation sees only what
        // this load and run produced.
        takeQtWarnings();
        // loaded keeps scene.load's result; each test asserts it before touching the scene.
        loaded = scene.load(QStringLiteral("GroupChatDetailView"),
                            {{QStringLiteral("viewModel"), QVariant::fromValue(f.model.get())},
                             {QStringLiteral("backGlyph"), QStringLiteral("‹")}},
                            size);
    }
    // Exact match against the list of visible texts, not a substring search.
    bool shows(const QString& text) const { return scene.visibleTexts().contains(text); }

    GroupChatDetailFixture& f;
    QmlScene scene;
    bool loaded = false;
};

TEST(GroupChatDetailViewQmlTest, LoadingThenTheParticipantsSection)
{
    GroupChatDetailFixture f;
    Page page(f);
    ASSERT_TRUE(page.loaded);
    // Only one drain of the scheduler, so the screen is caught mid-load. It shows the back glyph,
    // the chat name twice and the "Opening" line, with the name wrapped in U+2068/U+2069 isolate
    // marks.
    f.model->onAppearAction();
    f.env.scheduler->drain();
    page.scene.settle(100);
    EXPECT_EQ(page.scene.visibleTexts().mid(0, 4), (QStringList{"‹", "Friends", "Friends", "Opening \u2068Friends\u2069..."}));
    EXPECT_TRUE(page.shows("Connecting to database"));

    // runToEnd finishes the load. The first four texts then switch from the loading line to the
    // summary card, and the loading line must be gone.
    f.runToEnd();
    page.scene.settle(500);
    const QStringList texts = page.scene.visibleTexts();
    EXPECT_EQ(texts.mid(0, 4), (QStringList{"‹", "Friends", "Friends", "Total Messages"})) << "the summary card first";
    const QStringList expected = {
        "Messages by Participant",
        "Total number of messages sent by each person in the chat. Tap a name to see details.",
        "Me", "5", "(555) 123-4567", "4", "Ann Lee", "3", "carol", "2"};
    // The section is found by its heading rather than a fixed index. Its rows follow as name,
    // count pairs in descending count, 5 down to 2.
    const qsizetype section = texts.indexOf(expected.front());
    ASSERT_GE(section, 0);
    EXPECT_EQ(texts.mid(section, expected.size()), expected);
    // Section order: participants, then Reaction Statistics, then Perfect Scores.
    EXPECT_LT(section, texts.indexOf("Reaction Statistics"));
    EXPECT_LT(texts.indexOf("Reaction Statistics"), texts.indexOf("🎯 Perfect Scores"));
    EXPECT_FALSE(page.shows("Opening \u2068Friends\u2069..."));
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

// The first item of the tree whose QML type has this name.
QQuickItem* itemOfType(QQuickItem* item, const char* type)
{
    // Class names of QML document types begin with the type name followed by "_QMLTYPE", so a
    // prefix match finds instances whatever follows.
    const QString prefix = QString::fromUtf8(type) + "_QMLTYPE";
    return firstItemWhere(item, [&](QQuickItem* candidate) {
        return QString::fromUtf8(candidate->metaObject()->className()).startsWith(prefix);
    });
}

// The first visible Text under item that shows exactly this text.
QQuickItem* textUnder(QQuickItem* item, const QString& text)
{
    // Hidden Text items are skipped even when their text matches.
    return firstItemWhere(item, [&](QQuickItem* candidate) {
        return candidate->inherits("QQuickText") && candidate->property("text").toString() == text &&
               candidate->isVisible();
    });
}

// The chat's loading page at the window's minimum size, under a long chat name: the
// title keeps to one elided line within the page, and the spinner and the steps stay
// centred on it.
TEST(GroupChatDetailViewQmlTest, ALongNameKeepsTheLoadingPageInsideTheWindow)
{
    // The asserted lengths are QString sizes in UTF-16 units, 122 and 500. Both names are run
    // through the same checks at the small window size.
    const std::string fiveHundred = testing_support::fiveHundredCharacterChatName();
    ASSERT_EQ(QString::fromStdString(testing_support::kCommitteeChatName).size(), 122);
    ASSERT_EQ(QString::fromStdString(fiveHundred).size(), 500);

    for (const std::string& name : {testing_support::kCommitteeChatName, fiveHundred}) {
        SCOPED_TRACE(name.substr(0, 20));
        DetailChatShape shape;
        shape.name = name;
        GroupChatDetailFixture f(shape);
        Page page(f, QSize(680, 690));
        ASSERT_TRUE(page.loaded);
        QmlScene& scene = page.scene;
        f.model->onAppearAction();
        f.env.scheduler->drain();
        scene.settle(1000);

        QQuickItem* loading = itemOfType(scene.root(), "LoadingView");
        ASSERT_NE(loading, nullptr);
        // The title is looked up through LoadingView's own title property, so the check follows
        // whatever string the view chooses to show.
        QQuickItem* titleText = textUnder(loading, loading->property("title").toString());
        ASSERT_NE(titleText, nullptr);
        const double pageWidth = scene.root()->width();
        // The box is mapped to scene coordinates. A left edge of at least 0 and a right edge of at
        // most the root width mean the title stays within the page.
        const QRectF titleBox = titleText->mapRectToScene(QRectF(0, 0, titleText->width(), titleText->height()));
        EXPECT_GE(titleBox.left(), 0);
        EXPECT_LE(titleBox.right(), pageWidth);
        EXPECT_TRUE(titleText->property("truncated").toBool()) << "elided with …";
        EXPECT_EQ(titleText->property("lineCount").toInt(), 1);

        QQuickItem* spinner = itemOfType(loading, "Spinner");
        ASSERT_NE(spinner, nullptr);
        // The spinner's horizontal centre must lie within 1 px of the page centre.
        EXPECT_NEAR(spinner->mapToScene(QPointF(spinner->width() / 2, 0)).x(), pageWidth / 2, 1);
        QQuickItem* steps = itemOfType(loading, "MessagesContainer");
        ASSERT_NE(steps, nullptr);
        ASSERT_TRUE(steps->isVisible()) << "a step shows";
        const QRectF stepsBox = steps->mapRectToScene(QRectF(0, 0, steps->width(), steps->height()));
        EXPECT_NEAR(stepsBox.center().x(), pageWidth / 2, 1);
        EXPECT_GE(stepsBox.left(), 0);
        EXPECT_LE(stepsBox.right(), pageWidth);
        // The load runs to completion before the warning check, so warnings from its later steps
        // are counted too.
        f.runToEnd();
        EXPECT_EQ(takeQtWarnings(), QStringList());
    }
}

TEST(GroupChatDetailViewQmlTest, ErrorAndEmptyStates)
{
    // shown is the complete list of visible texts, compared exactly and in order.
    struct Case {
        const char* name;
        bool emptyChat;
        bool removeDatabase;
        QStringList shown;
    };
    const Case cases[] = {
        {"error", false, true,
         {"‹", "Friends", "⚠", "Error",
          "Failed to load statistics: The operation couldn\u2019t be completed. (Murmurex.iMessageDatabaseError error 2.)"}},
        {"empty", true, false, {"‹", "Friends", "📊", "No messages found"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetailChatShape shape;
        shape.empty = c.emptyChat;
        GroupChatDetailFixture f(shape);
        // Removing the chat database file makes the load fail. This gives the error state whose
        // message the case expects.
        if (c.removeDatabase)
            std::filesystem::remove(f.chatDb());
        Page page(f);
        ASSERT_TRUE(page.loaded);
        f.model->onAppearAction();
        f.runToEnd();
        page.scene.settle(500);
        EXPECT_EQ(page.scene.visibleTexts(), c.shown);
        EXPECT_EQ(takeQtWarnings(), QStringList());
    }
}

TEST(GroupChatDetailViewQmlTest, ARowOfMessagesByParticipantOpensItsParticipantIfKnown)
{
    // Eve left the chat: her row has no reaction statistics behind it.
    GroupChatDetailFixture f({.formerMember = true});
    takeQtWarnings();
    QmlScene scene;
    // The view is wrapped in a StackView so that choosing a participant pushes a page, which shows
    // up as a change in the stack's depth.
    ASSERT_TRUE(scene.loadDocument("import QtQuick.Controls\n"
                                   "import Murmurex.Screens\n"
                                   "StackView {\n"
                                   "    id: stack\n"
                                   "    required property var chat\n"
                                   "    initialItem: GroupChatDetailView { viewModel: stack.chat; backGlyph: \"‹\" }\n"
                                   "}\n",
                                   {{QStringLiteral("chat"), QVariant::fromValue(f.model.get())}}, QSize(900, 3000)));
    f.runToEnd();
    scene.settle(500);
    QQuickItem* section = itemOfType(scene.root(), "MessagesByParticipantSection");
    ASSERT_NE(section, nullptr);
    // Counts participantChosen emissions from the section, to show that eve's row emits nothing.
    QSignalSpy chosen(section, SIGNAL(participantChosen(QVariant)));

    QQuickItem* eve = textUnder(section, QStringLiteral("eve"));
    ASSERT_NE(eve, nullptr);
    scene.click(eve);
    scene.settle(1000);
    // After the click on eve, the stack must still hold only the chat page.
    EXPECT_EQ(chosen.size(), 0) << "a plain row is no link";
    EXPECT_EQ(scene.root()->property("depth").toInt(), 1);

    QQuickItem* ann = textUnder(section, QStringLiteral("Ann Lee"));
    ASSERT_NE(ann, nullptr);
    scene.click(ann);
    scene.settle(1000);
    // Ann's row pushes a second page onto the stack.
    ASSERT_EQ(scene.root()->property("depth").toInt(), 2);
    const auto* page = scene.root()->property("currentItem").value<QQuickItem*>();
    ASSERT_NE(page, nullptr);
    // The pushed page's viewModel carries Ann's navigationTitle, and the "in Friends" text ties
    // her page to this chat.
    const auto* participant = page->property("viewModel").value<QObject*>();
    ASSERT_NE(participant, nullptr);
    EXPECT_EQ(participant->property("navigationTitle").toString().toStdString(), "Ann Lee");
    EXPECT_TRUE(scene.visibleTexts().contains("in \u2068Friends\u2069"));
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

// One stop of the Tab chain as the keyboard reached it.
struct Stop {
    // The key is empty when nothing has focus.
    QString key;       // the link's focus key; "back" for the back button
    // Measured in content coordinates, so stops can be compared whatever the scroll position.
    double top = 0;    // in the page's content
    bool inView = false;
    // Copied from the focused item's keyboardFocus property.
    bool ring = false;
};

// Walks up from the focused item; if any ancestor is named backButton, the key is "back",
// otherwise it is the focused item's focusKey. inView tests the item's box against the flickable's
// visible height, and the back button counts as in view without being measured.
Stop stopOf(QmlScene& scene, QQuickItem* flickable)
{
    QQuickItem* focused = scene.focusItem();
    Stop stop;
    if (!focused)
        return stop;
    for (QQuickItem* step = focused; step; step = step->parentItem()) {
        if (step->objectName() == QStringLiteral("backButton"))
            stop.key = QStringLiteral("back");
    }
    if (stop.key.isEmpty())
        stop.key = focused->property("focusKey").toString();
    auto* content = flickable->property("contentItem").value<QQuickItem*>();
    const QRectF box = focused->mapRectToItem(content, QRectF(0, 0, focused->width(), focused->height()));
    stop.top = box.top();
    const QRectF shown = focused->mapRectToItem(flickable, QRectF(0, 0, focused->width(), focused->height()));
    stop.inView = stop.key == QStringLiteral("back") || (shown.top() >= 0 && shown.bottom() <= flickable->height());
    stop.ring = focused->property("keyboardFocus").toBool();
    return stop;
}

// In a window far shorter than the page, Tab walks from the back button through every
// link in reading order, each with its ring and scrolled into view; Shift+Tab from the
// back button goes to the last link at the foot of the page.
TEST(GroupChatDetailViewQmlTest, TabWalksEveryLinkInReadingOrderAndKeepsItInView)
{
    GroupChatDetailFixture f;
    Page page(f);
    ASSERT_TRUE(page.loaded);
    // The window is shrunk after loading, so the content is far taller than the visible area.
    page.scene.root()->window()->resize(900, 500);
    f.model->onAppearAction();
    f.runToEnd();
    page.scene.settle(500);
    QQuickItem* flickable =
        firstItemWhere(page.scene.root(), [](QQuickItem* item) { return item->inherits("QQuickFlickable"); });
    ASSERT_NE(flickable, nullptr);
    // bottom is the largest scroll offset, contentHeight minus the visible height.
    const double bottom = flickable->property("contentHeight").toDouble() - flickable->height();
    ASSERT_GT(bottom, 1000) << "the page is much taller than the window";

    std::vector<Stop> stops;
    // Presses Tab until focus returns to the first stop's key, meaning the chain has wrapped. The
    // cap of 100 presses ends the loop if it never wraps.
    for (int i = 0; i < 100; ++i) {
        page.scene.press(Qt::Key_Tab);
        page.scene.settle(16);
        const Stop stop = stopOf(page.scene, flickable);
        if (!stops.empty() && stop.key == stops.front().key)
            break;
        stops.push_back(stop);
    }
    ASSERT_FALSE(stops.empty());
    EXPECT_EQ(stops.front().key, QStringLiteral("back"));
    QStringList keys;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        keys << stops[i].key;
        EXPECT_TRUE(stops[i].inView) << stops[i].key.toStdString() << " is scrolled into view";
        EXPECT_TRUE(stops[i].ring) << stops[i].key.toStdString() << " shows its ring";
        // Order is compared from the third stop on, so the back button's position is never
        // compared with the first link's.
        if (i > 1) {
            EXPECT_GE(stops[i].top, stops[i - 1].top)
                << stops[i].key.toStdString() << " comes after " << stops[i - 1].key.toStdString();
        }
    }
    // Each section prefix, including the four reaction lists 0 to 3, must name at least one stop.
    for (const char* section : {"participants/", "reactions/0/", "reactions/1/", "reactions/2/", "reactions/3/",
                                "perfectScores/", "senders/"}) {
        EXPECT_FALSE(keys.filter(QRegularExpression(QStringLiteral("^") + section)).isEmpty())
            << section << " in " << keys.join(' ').toStdString();
    }
    // The default fixture has four participant rows (Me, the phone number, Ann Lee, carol), and
    // each must be a stop.
    EXPECT_EQ(keys.filter(QRegularExpression(QStringLiteral("^participants/"))).size(), 4) << "every member a stop";

    // Back to the top, then Shift+Tab from the back button: the last link, far down.
    page.scene.press(Qt::Key_Home);
    page.scene.settle(16);
    EXPECT_EQ(stopOf(page.scene, flickable).key, QStringLiteral("back"));
    // Home must leave focus on the back button with the page scrolled to the very top.
    EXPECT_EQ(flickable->property("contentY").toDouble(), 0.0);
    // Shift+Tab wraps backward to the last link found by the walk. Its top beyond 1000 and a
    // contentY within 400 of bottom show that the page scrolled down to it.
    page.scene.press(Qt::Key_Backtab, Qt::ShiftModifier);
    page.scene.settle(16);
    const Stop last = stopOf(page.scene, flickable);
    EXPECT_EQ(last.key, stops.back().key);
    EXPECT_GT(last.top, 1000);
    EXPECT_TRUE(last.inView);
    EXPECT_GT(flickable->property("contentY").toDouble(), bottom - 400);
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

} // namespace
