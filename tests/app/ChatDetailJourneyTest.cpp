/*
 * Drives the whole app through its QML root view on the demo home, as a user would, under virtual
 * time. The tests open a chat from the list by mouse or keyboard, follow a participant link, and
 * come back. A last test walks through the whole onboarding by keyboard. Progress is read from the
 * log lines and analytics events that the test environment captures. runUntil alternates scheduler
 * advances with window settling until a condition holds. Every test ends by requiring that no Qt
 * warning was raised.
 */
#include "ItemSearch.h"
#include "QmlScene.h"
#include "ScreenTestEnvironment.h"
#include "app/MurmurexApp.h"
#include "data/iMessageDatabase.h"
#include "fixtures/DemoHome.h"
#include "screens/SymbolTable.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

using testing_support::ContactsSetup;
using testing_support::firstItemWhere;
using testing_support::QmlScene;
using testing_support::ScreenTestEnvironment;
using testing_support::takeQtWarnings;

namespace {

using namespace std::chrono_literals;

// The tests count lines starting with "✅ [Detail] UI updated in" to tell how many detail loads
// have finished. Matching is on the prefix because the rest of the line varies.
int linesStartingWith(const ScreenTestEnvironment& env, const std::string& start)
{
    const auto lines = env.log->lines();
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(start); }));
}

// Counts the events with exactly this name in the environment's recording analytics sink.
int eventsNamed(const ScreenTestEnvironment& env, const std::string& name)
{
    const auto names = env.analytics->names();
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

// Lets virtual time and the window run together until done() holds, for at most a minute.
bool runUntil(ScreenTestEnvironment& env, QmlScene& scene, const std::function<bool()>& done)
{
    // 600 steps of 100 ms of virtual time make the one-minute limit. Each step also settles the
    // window for 100 ms, so QML bindings and animations catch up with what the scheduler ran.
    for (int step = 0; step < 600 && !done(); ++step) {
        env.scheduler->advance(100ms);
        scene.settle(100);
    }
    // done() is checked once more after the loop, so the result is false only when the limit
    // passed without it holding.
    return done();
}

// The app on the demo home, past onboarding, in a window of its default size.
class ChatDetailJourneyTest : public ::testing::Test {
protected:
    ChatDetailJourneyTest()
    {
        // The demo home is written before the database is opened and the app is built, so both see
        // its chats.
        fixtures::writeDemoHome(env.home.path());
        // With the onboarding flag stored, the gate skips onboarding and goes straight to the chat
        // list.
        env.defaults->set(screens::kHasCompletedOnboardingKey, true);
        data::iMessageDatabase database(std::nullopt, env.environment().database);
        // Takes the first listed group chat (limit 1, offset 0), so its row can be found by its
        // text later. The demo home must have at least one chat, and that chat must have a display
        // name.
        firstChat = *database.getGroupChatsWithCounts(1, 0).front().displayName();
        app = std::make_unique<app::MurmurexApp>(env.environment());
    }

    // Shows the root view and waits until the chat list has loaded.
    bool showChatList()
    {
        // Drains warnings left over from earlier work, so the check at each test's end sees only
        // those raised from here on.
        takeQtWarnings();
        if (!scene.load(QStringLiteral("RootView"), {{QStringLiteral("app"), QVariant::fromValue(app.get())}},
                        QSize(1200, 900)))
            return false;
        // The gate runs only after the scene is loaded, so the view is present while it changes
        // state.
        app->checkPermissions();
        // The list counts as loaded once exactly one chats_loaded event has been captured.
        return runUntil(env, scene, [&] { return eventsNamed(env, "chats_loaded") == 1; });
    }

    // env is declared first, so it is destroyed last, after the app and the scene that use its
    // scheduler, log and home folder.
    ScreenTestEnvironment env{ContactsSetup::none};
    std::string firstChat;
    std::unique_ptr<app::MurmurexApp> app;
    QmlScene scene; // shows the app, so it goes first
};

TEST_F(ChatDetailJourneyTest, FromTheListToAParticipantAndBack)
{
    ASSERT_TRUE(showChatList());

    // Clicks the first chat's title in the list. Its detail screen has finished loading when the
    // first "UI updated" line appears.
    scene.click(scene.findText(QString::fromStdString(firstChat)));
    ASSERT_TRUE(runUntil(env, scene, [&] { return linesStartingWith(env, "✅ [Detail] UI updated in") == 1; }));
    // Settling after the load lets the content lay out before its texts are read.
    scene.settle(500);
    EXPECT_EQ(eventsNamed(env, "chat_detail_viewed"), 1);
    EXPECT_EQ(eventsNamed(env, "chat_detail_loaded"), 1);
    EXPECT_TRUE(scene.visibleTexts().contains("Messages by Participant"));

    QQuickItem* link = firstItemWhere(scene.root(), [](QQuickItem* item) {
        return item->objectName() == QStringLiteral("participantLink") && item->isEnabled() && item->isVisible();
    });
    ASSERT_NE(link, nullptr);
    // The participant screen covers the detail screen, and that must not count as a second view.
    scene.click(link);
    scene.settle(1000);
    EXPECT_FALSE(scene.visibleTexts().contains("Messages by Participant")) << "the participant screen covers it";
    EXPECT_EQ(eventsNamed(env, "chat_detail_viewed"), 1);

    // The back button shows the chevron.left symbol's glyph, so it is found by that text.
    scene.click(scene.findText(screens::symbolGlyph(QStringLiteral("chevron.left")).text));
    // Uncovering the detail screen makes it load again, so the wait is for the second "UI updated"
    // line.
    ASSERT_TRUE(runUntil(env, scene, [&] { return linesStartingWith(env, "✅ [Detail] UI updated in") == 2; }));
    scene.settle(500);
    EXPECT_EQ(eventsNamed(env, "chat_detail_viewed"), 2) << "uncovered, the screen appears again";
    EXPECT_EQ(eventsNamed(env, "chat_detail_loaded"), 2) << "and loads everything again";
    // The logged line starts with a newline, so the prefix does too. Both loads name the same
    // chat, which shows the reload was of the chat already open.
    EXPECT_EQ(linesStartingWith(env, "\n🚀 [Detail] Loading stats for chat: " + firstChat), 2);
    EXPECT_TRUE(scene.visibleTexts().contains("Messages by Participant"));
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

QQuickItem* ancestorNamed(QQuickItem* item, const QString& name)
{
    // Starts with the item itself and climbs through parentItem. It returns null for a null start
    // or when the root passes without a match.
    for (; item; item = item->parentItem()) {
        if (item->objectName() == name)
            return item;
    }
    return nullptr;
}

QString focusKey(const QmlScene& scene)
{
    QQuickItem* focused = scene.focusItem();
    // Empty when nothing has focus or the focused item has no focusKey. The tests use keys such as
    // participants/1 for the second participant row.
    return focused ? focused->property("focusKey").toString() : QString();
}

bool ringShows(const QmlScene& scene)
{
    QQuickItem* focused = scene.focusItem();
    // The ring counts as showing only when the focused item's keyboardFocus property is true, not
    // merely when it holds the focus.
    return focused && focused->property("keyboardFocus").toBool();
}

// The first visible item of a type in the scene.
QQuickItem* visibleOfType(const QmlScene& scene, const char* className)
{
    // inherits() matches Qt class names, so "QQuickFlickable" also matches a QQuickListView, which
    // is a subclass.
    return firstItemWhere(scene.root(),
                          [&](QQuickItem* item) { return item->inherits(className) && item->isVisible(); });
}

// The name shown in the row of a participant link: the first text two levels up.
QString rowName(QQuickItem* link)
{
    // Goes up two parent levels from the link to reach its row, or null when the link or its
    // parent is missing.
    QQuickItem* row = link && link->parentItem() ? link->parentItem()->parentItem() : nullptr;
    QQuickItem* text = firstItemWhere(row, [](QQuickItem* item) { return item->inherits("QQuickText"); });
    return text ? text->property("text").toString() : QString();
}

// Whether the item lies wholly inside the window.
bool inWindow(QQuickItem* item)
{
    if (!item || !item->window())
        return false;
    // Maps the item's own rectangle into scene coordinates. Only the vertical span is checked: the
    // top must be at or below 0 and the bottom within the window height.
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return box.top() >= 0 && box.bottom() <= item->window()->height();
}

// A user with no mouse opens a chat, scrolls it, opens a participant from the keyboard,
// and finds the focus where it was on the way back.
TEST_F(ChatDetailJourneyTest, ByKeyboardAlone)
{
    ASSERT_TRUE(showChatList());

    // With no row chosen yet, Return opens the first.
    scene.press(Qt::Key_Return);
    ASSERT_TRUE(runUntil(env, scene, [&] { return linesStartingWith(env, "✅ [Detail] UI updated in") == 1; }));
    scene.settle(500);
    ASSERT_TRUE(scene.visibleTexts().contains("Messages by Participant")) << "Return opened the chosen chat";

    // The first visible Flickable must be the detail page's scroller. If the chat list's ListView
    // were found first, the next check fails.
    QQuickItem* page = visibleOfType(scene, "QQuickFlickable");
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->inherits("QQuickListView"));
    EXPECT_EQ(page->property("contentY").toDouble(), 0.0);
    scene.press(Qt::Key_PageDown);
    scene.settle(100);
    // From a contentY of 0, one Page Down must scroll past 400 pixels in the 900-pixel window.
    EXPECT_GT(page->property("contentY").toDouble(), 400.0) << "Page Down scrolls by about a screen";

    // Tab walks to the second row of "Messages by Participant".
    for (int i = 0; i < 60 && focusKey(scene) != QStringLiteral("participants/1"); ++i) {
        scene.press(Qt::Key_Tab);
        scene.settle(16);
    }
    ASSERT_EQ(focusKey(scene), QStringLiteral("participants/1"));
    EXPECT_TRUE(ringShows(scene));
    // Tabbing to the link must have scrolled it fully into view.
    EXPECT_TRUE(inWindow(scene.focusItem()));
    // The row's name is kept to find it on the participant screen and to compare the focus after
    // coming back.
    const QString name = rowName(scene.focusItem());
    ASSERT_FALSE(name.isEmpty());

    scene.press(Qt::Key_Return);
    scene.settle(1000);
    EXPECT_FALSE(scene.visibleTexts().contains("Messages by Participant")) << "the participant screen covers it";
    EXPECT_TRUE(scene.visibleTexts().contains(name));

    // Escape goes back from the participant screen, which uncovers the detail screen and starts
    // its reload.
    scene.press(Qt::Key_Escape);
    scene.settle(1000);
    EXPECT_EQ(linesStartingWith(env, "\n🚀 [Detail] Loading stats for chat: " + firstChat), 2) << "the chat reloads";
    EXPECT_NE(ancestorNamed(scene.focusItem(), QStringLiteral("backButton")), nullptr)
        << "while it loads, the focus rests on the back button";
    EXPECT_TRUE(ringShows(scene));

    // Once the second load ends, the focus must move from the back button to the link that was
    // opened.
    ASSERT_TRUE(runUntil(env, scene, [&] { return linesStartingWith(env, "✅ [Detail] UI updated in") == 2; }));
    scene.settle(500);
    ASSERT_EQ(focusKey(scene), QStringLiteral("participants/1")) << "back on the link that was opened";
    EXPECT_TRUE(ringShows(scene));
    EXPECT_TRUE(inWindow(scene.focusItem()));
    EXPECT_EQ(rowName(scene.focusItem()), name);

    // Alt+Left leaves the detail screen for the chat list.
    scene.press(Qt::Key_Left, Qt::AltModifier);
    scene.settle(1000);
    QQuickItem* list = visibleOfType(scene, "QQuickListView");
    ASSERT_NE(list, nullptr) << "Alt+Left went back to the list";
    EXPECT_TRUE(list->hasActiveFocus());
    // The current item is asserted non-null first, because the two checks below dereference it.
    ASSERT_NE(list->property("currentItem").value<QQuickItem*>(), nullptr);
    // The list's current row must be the chat that Return opened, and it must be marked focused.
    EXPECT_EQ(list->property("currentItem").value<QQuickItem*>()->property("title").toString(),
              QString::fromStdString(firstChat));
    EXPECT_TRUE(list->property("currentItem").value<QQuickItem*>()->property("focused").toBool());
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

// A first start by keyboard alone: each onboarding page starts with the focus on a
// button, and when the flow ends the chat list has the focus, ready for Return.
TEST(FirstStartJourneyTest, ByKeyboardAloneFromOnboardingToAChat)
{
    // Unlike the fixture, no onboarding flag is stored here, so the gate decides from the
    // disk-access probe.
    ScreenTestEnvironment env{ContactsSetup::none};
    fixtures::writeDemoHome(env.home.path());
    // Disk access starts refused, so the gate shows onboarding instead of the list.
    env.fileProbe->readable = false;
    auto app = std::make_unique<app::MurmurexApp>(env.environment());
    QmlScene scene;
    takeQtWarnings();
    ASSERT_TRUE(scene.load(QStringLiteral("RootView"), {{QStringLiteral("app"), QVariant::fromValue(app.get())}},
                           QSize(1200, 900)));
    app->checkPermissions();
    // Waits in virtual time until the welcome page's title is visible.
    ASSERT_TRUE(runUntil(env, scene, [&] { return scene.visibleTexts().contains("Welcome to Murmurex! 🎉"); }));
    scene.settle(1000);

    // Two Returns pass the first two pages and reach the disk access page.
    scene.press(Qt::Key_Return);
    scene.settle(1000);
    scene.press(Qt::Key_Return);
    scene.settle(1000);
    ASSERT_TRUE(scene.visibleTexts().contains("Grant Full Disk Access"));
    // The probe turns readable only now, so the check pressed next finds access granted.
    env.fileProbe->readable = true;
    scene.press(Qt::Key_Tab); // from "Open System Settings" to the check
    scene.press(Qt::Key_Space);
    scene.settle(1000);
    ASSERT_TRUE(scene.visibleTexts().contains("Access Granted!"));
    EXPECT_TRUE(ringShows(scene)) << "the check's button keeps the focus";

    // Through Back to the primary button, then on to the end of the flow.
    scene.press(Qt::Key_Tab);
    scene.press(Qt::Key_Tab);
    // Return on the primary button moves on to the contacts page.
    scene.press(Qt::Key_Return);
    scene.settle(1000);
    ASSERT_TRUE(scene.visibleTexts().contains("See Contact Names"));
    ASSERT_TRUE(ringShows(scene));
    ASSERT_NE(scene.focusItem()->parentItem(), nullptr);
    // The focused button's parent must show only "Get Started!".
    EXPECT_EQ(testing_support::visibleTextsUnder(scene.focusItem()->parentItem()), QStringList{"Get Started!"})
        << "the demo home has a Contacts store";
    // Return ends onboarding, and the chat list then loads once.
    scene.press(Qt::Key_Return);
    ASSERT_TRUE(runUntil(env, scene, [&] { return eventsNamed(env, "chats_loaded") == 1; }));
    scene.settle(1000);
    QQuickItem* list = visibleOfType(scene, "QQuickListView");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->hasActiveFocus()) << "the list has the focus once onboarding is gone";

    // With the list focused and no row chosen, Return opens the first chat.
    scene.press(Qt::Key_Return);
    ASSERT_TRUE(runUntil(env, scene, [&] { return linesStartingWith(env, "✅ [Detail] UI updated in") == 1; }));
    EXPECT_EQ(eventsNamed(env, "chat_detail_viewed"), 1) << "Return opened the first chat";
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

} // namespace
