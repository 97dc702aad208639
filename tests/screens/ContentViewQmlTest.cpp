/*
 * Loads the ContentView QML scene at 1200×900 over a ChatListFixture's model and drives it with
 * clicks, keys and scheduler runs. After each action the scene settles, and the test checks
 * visible texts, items found in the tree and the model's state. The cases cover loading on
 * appearance, paging from the end of the list, opening and leaving a chat's page, error and empty
 * layouts, and the banner's fold animation. They also cover keyboard focus: arrows, Tab order, and
 * Return or Space on the focused control. Each test ends by checking that no Qt warnings were
 * logged after its screen was built.
 */
#include "ChatListFixture.h"
#include "FocusProbe.h"
#include "ItemSearch.h"
#include "QmlScene.h"
#include "fixtures/DemoHome.h"
#include "screens/ContentViewModel.h"
#include "screens/SymbolTable.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>

using testing_support::ChatListFixture;
using testing_support::ContactsAnswer;
using testing_support::ContactsSetup;
using testing_support::firstItemWhere;
using testing_support::focusedControl;
using testing_support::itemNamed;
using testing_support::QmlScene;
using testing_support::takeQtWarnings;

namespace {

using namespace std::chrono_literals;

// The text of the chevron.left symbol. Tests use it to find and click a chat page's back control.
QString backGlyph()
{
    return screens::symbolGlyph(QStringLiteral("chevron.left")).text;
}

// Pairs the fixture with a QmlScene showing ContentView bound to the fixture's model. loaded
// records whether the QML came up.
struct Screen {
    explicit Screen(ChatListFixture& fixture) : f(fixture)
    {
        // Drains earlier warnings so each test's final takeQtWarnings check sees only what this
        // screen logged.
        takeQtWarnings();
        loaded = scene.load(QStringLiteral("ContentView"), {{QStringLiteral("viewModel"), QVariant::fromValue(f.model.get())}},
                            QSize(1200, 900));
    }

    // Lets the load run to its end, then the animations settle.
    void finishLoad()
    {
        f.runToEnd();
        scene.settle(1000);
    }

    // Matches whole visible texts, so a partial string never counts.
    bool shows(const QString& text) const { return scene.visibleTexts().contains(text); }

    ChatListFixture& f;
    QmlScene scene;
    bool loaded = false;
};

// The chat list's ListView; null when it does not show.
QQuickItem* chatList(QQuickItem* root)
{
    // Matches on class inheritance, so the first ListView found in the tree is the chat list.
    return firstItemWhere(root, [](QQuickItem* item) { return item->inherits("QQuickListView"); });
}

TEST(ContentViewQmlTest, LoadsOnAppearanceAndShowsTheRows)
{
    ChatListFixture f;
    f.writeChats({{.name = "<b>Book Club</b>", .messageCount = 1234},
                  {.name = std::nullopt, .messageCount = 10, .memberless = true}});
    f.scriptDraws(1);
    Screen screen(f);
    ASSERT_TRUE(screen.loaded);
    // Runs what the scheduler has ready without finishing the load, so the loading screen is still
    // up for the checks below.
    f.env.scheduler->drain();
    screen.scene.settle(100);
    EXPECT_TRUE(f.model->isLoading()) << "the appearance starts the load";
    EXPECT_TRUE(screen.shows("Group Chats"));
    EXPECT_TRUE(screen.shows("Loading Your Group Chats"));
    EXPECT_TRUE(screen.shows("Opening iMessage database"));

    screen.finishLoad();
    const QStringList texts = screen.scene.visibleTexts();
    // Header, refresh glyph, and each row's title, count, icon, label and start date. The nameless
    // chat shows "Unnamed Group".
    const QStringList expected = {"Group Chats", "↻",        "<b>Book Club</b>", "1234",   "👥",
                                  "Group Chat",  "messages", "Since Dec 28, 2024", "Unnamed Group", "10"};
    for (const QString& text : expected)
        EXPECT_TRUE(texts.contains(text)) << text.toStdString();
    EXPECT_FALSE(texts.contains("Loading Your Group Chats"));
    EXPECT_FALSE(texts.contains("Seeing phone numbers instead of names?"));
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

TEST(ContentViewQmlTest, TheLastRowInViewFetchesTheNextPageWithAFooter)
{
    ChatListFixture f;
    f.writeChats(testing_support::numberedChats(23));
    f.scriptDraws(2);
    Screen screen(f);
    ASSERT_TRUE(screen.loaded);
    screen.finishLoad();
    // Only the first rows are laid out at 1200×900, so nothing has asked for the next page yet.
    EXPECT_FALSE(f.model->isLoadingMore()) << "the last row is not in view yet";

    QQuickItem* list = chatList(screen.scene.root());
    ASSERT_NE(list, nullptr);
    // Scrolling to the end brings the last row into view, and its appearance starts the further
    // page with the footer.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    screen.scene.settle(100);
    EXPECT_TRUE(f.model->isLoadingMore());
    EXPECT_TRUE(screen.shows("Loading more chats..."));

    f.runToEnd();
    screen.scene.settle(200);
    EXPECT_EQ(f.model->chats().size(), 23u);
    EXPECT_FALSE(screen.shows("Loading more chats..."));
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    screen.scene.settle(100);
    EXPECT_TRUE(screen.shows("Chat 23"));
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

TEST(ContentViewQmlTest, ChoosingAChatOpensItsPageAndBackReturns)
{
    ChatListFixture f;
    f.writeChats(testing_support::numberedChats(3));
    f.scriptDraws(1);
    Screen screen(f);
    ASSERT_TRUE(screen.loaded);
    screen.finishLoad();

    f.scriptChatPageDraws();
    QQuickItem* row = screen.scene.findText("Chat 02");
    ASSERT_NE(row, nullptr);
    screen.scene.click(row);
    screen.scene.settle(1000);
    EXPECT_FALSE(screen.shows("Chat 01"));
    EXPECT_TRUE(screen.shows(backGlyph()));
    EXPECT_TRUE(screen.shows("Chat 02"));
    // chat_detail_viewed goes out as the page appears, before the page's own load has finished.
    EXPECT_EQ(f.eventNames(), (std::vector<std::string>{"chats_load_started", "chats_loaded", "chat_detail_viewed"}))
        << "the chat's screen appeared";
    f.runToEnd();
    screen.scene.settle(100);
    EXPECT_TRUE(screen.shows("Messages by Participant"));
    QQuickItem* page = firstItemWhere(screen.scene.root(), [](QQuickItem* item) {
        return QString::fromUtf8(item->metaObject()->className()).startsWith("GroupChatDetailView");
    });
    ASSERT_NE(page, nullptr);
    // A QPointer becomes null once its object is deleted, which the check after going back relies
    // on.
    const QPointer<QObject> chatModel = page->property("viewModel").value<QObject*>();
    ASSERT_NE(chatModel, nullptr);

    screen.scene.click(screen.scene.findText(backGlyph()));
    screen.scene.settle(1000);
    EXPECT_TRUE(screen.shows("Chat 01"));
    EXPECT_FALSE(screen.shows("Messages by Participant"));
    // Flushes deferred deletions so the closed page and its model are really gone before the
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(chatModel.isNull()) << "the chat's model goes with its page";
    // Going back reuses the loaded list and starts no new load.
    EXPECT_FALSE(f.model->isLoading()) << "coming back does not load the list again";
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

TEST(ContentViewQmlTest, ErrorLayouts)
{
    struct Case {
        const char* name;
        bool databaseMissing;
        QStringList shown;
        QStringList hidden;
    };
    const Case cases[] = {
        {"permission",
         false,
         {"🔐", "Permission Required", "Permission denied. This app needs Full Disk Access to read your messages.",
          "⚙", "Open System Settings", "↻", "Try Again", "1.", "Click 'Open System Settings' above", "2.",
          "Find 'Murmurex' and toggle it ON", "3.", "Click 'Try Again' to reload"},
         {"Oops!"}},
        {"database missing",
         true,
         {"⚠", "Oops!",
          "Couldn't find your Messages database. Please make sure you've used the Messages app on this Mac.",
          "Try Again"},
         {"Open System Settings", "1.", "Permission Required"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<platform::SqliteOpener> opener;
        // SQLITE_CANTOPEN gives the permission layout. Without that opener and with no database
        // written, the load finds no database and shows the red layout.
        if (!c.databaseMissing)
            opener = std::make_shared<testing_support::FailingOpener>(SQLITE_CANTOPEN);
        ChatListFixture f(ContactsSetup::store, opener);
        if (!c.databaseMissing)
            f.writeChats({});
        f.scriptDraws(0);
        Screen screen(f);
        ASSERT_TRUE(screen.loaded);
        screen.finishLoad();
        for (const QString& text : c.shown)
            EXPECT_TRUE(screen.shows(text)) << text.toStdString();
        for (const QString& text : c.hidden)
            EXPECT_FALSE(screen.shows(text)) << text.toStdString();

        // Try Again starts a new load at once. The draws scripted after it are only for that new
        // load.
        screen.scene.click(screen.scene.findText("Try Again"));
        EXPECT_TRUE(f.model->isLoading()) << "Try Again loads again";
        f.scriptDraws(0);
        EXPECT_EQ(takeQtWarnings(), QStringList());
    }
}

TEST(ContentViewQmlTest, EmptyStateAndBannerForms)
{
    struct Case {
        const char* name;
        ContactsSetup setup;
        ContactsAnswer answer;
        const char* detail;
        const char* button;
    };
    const Case cases[] = {
        {"not determined", ContactsSetup::none, ContactsAnswer::fails,
         "Grant Contacts access so we can show contact names.", "Grant Access"},
        {"denied", ContactsSetup::deniedFolder, ContactsAnswer::fromStore,
         "Open System Settings to grant Contacts access.", "Open Settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatListFixture f(c.setup);
        f.writeChats({});
        f.answer = c.answer;
        f.scriptDraws(0);
        Screen screen(f);
        ASSERT_TRUE(screen.loaded);
        screen.finishLoad();
        // No chats gives the 💬 empty state, and the banner still shows above it in the form that
        // matches the Contacts state.
        EXPECT_TRUE(screen.shows("💬"));
        EXPECT_TRUE(screen.shows("No chats found"));
        EXPECT_TRUE(screen.shows("Seeing phone numbers instead of names?"));
        EXPECT_TRUE(screen.shows(QString::fromUtf8(c.detail)));
        EXPECT_TRUE(screen.shows(QString::fromUtf8(c.button)));

        // ✕ dismisses the banner. The fold then has a second to finish before the check.
        screen.scene.click(screen.scene.findText("✕"));
        screen.scene.settle(1000);
        EXPECT_FALSE(screen.shows("Seeing phone numbers instead of names?"));
        EXPECT_EQ(f.eventNames().back(), "contacts_banner_dismissed");
        EXPECT_EQ(takeQtWarnings(), QStringList());
    }
}

QQuickItem* banner(QQuickItem* root)
{
    // Found by objectName, so the strip is located even while it is folding.
    return firstItemWhere(root, [](QQuickItem* item) { return item->objectName() == QLatin1String("contactsBanner"); });
}

// Dismissing folds the banner away over 0.35 s, easing in and out; after a granted
// request it is gone at once.
TEST(ContentViewQmlTest, TheBannerFoldsAwayOnDismissAndGoesAtOnceWhenGranted)
{
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "granted" : "dismissed");
        ChatListFixture f(ContactsSetup::none);
        f.writeChats(testing_support::numberedChats(3));
        f.answer = ContactsAnswer::fails;
        f.scriptDraws(1);
        Screen screen(f);
        ASSERT_TRUE(screen.loaded);
        screen.finishLoad();
        QQuickItem* strip = banner(screen.scene.root());
        ASSERT_NE(strip, nullptr);
        const double fullHeight = strip->height();
        // The full height must be large enough for the 35–65% window at half time to mean
        // something.
        ASSERT_GT(fullHeight, 40);

        if (granted) {
            f.addContactsStore();
            f.answer = ContactsAnswer::fromStore;
            f.scriptDraws(1);
            // Called through the meta-object, as QML would call it. false asks for access instead
            // of opening Settings.
            QMetaObject::invokeMethod(f.model.get(), "grantContactsTapped", Q_ARG(bool, false));
            f.runToEnd();
            screen.scene.settle(0);
            EXPECT_FALSE(f.model->showContactsBanner());
            EXPECT_EQ(strip->implicitHeight(), 0);
            EXPECT_FALSE(strip->isVisible());
        } else {
            screen.scene.click(screen.scene.findText("✕"));
            // 176 ms is about half of the 0.35 s fold, so the eased height should be near half:
            // between 35% and 65% of the full height.
            screen.scene.settle(176);
            EXPECT_NEAR(strip->height(), strip->implicitHeight(), 1) << "the layout follows the fold";
            EXPECT_GT(strip->height(), 0.35 * fullHeight) << "half way at half time";
            EXPECT_LT(strip->height(), 0.65 * fullHeight) << "half way at half time";
            // 176 + 192 = 368 ms, past the 350 ms fold, so the strip is collapsed and hidden.
            screen.scene.settle(192);
            EXPECT_EQ(strip->implicitHeight(), 0);
            EXPECT_FALSE(strip->isVisible());
        }
        EXPECT_EQ(takeQtWarnings(), QStringList());
    }
}

// Sends the press and release to the window, so the item with active focus handles them as real
// key input.
void press(QQuickItem* target, Qt::Key key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target->window(), &down);
    QCoreApplication::sendEvent(target->window(), &up);
}

// The rows that show the focus ring, by title.
QStringList focusedRows(QQuickItem* root)
{
    QStringList titles;
    // A row counts if it reports focused, has a title property and is visible. Delegates scrolled
    // out or hidden are skipped.
    for (QQuickItem* row : testing_support::itemsWhere(root, [](QQuickItem* item) {
             return item->property("focused").toBool() && item->property("title").isValid() && item->isVisible();
         }))
        titles << row->property("title").toString();
    return titles;
}

// The arrows walk the demo home's list as a desktop list does, the chosen row shows
// its focus ring and stays in view, and Return opens it.
TEST(ContentViewQmlTest, TheKeyboardWalksTheListAndOpensTheChosenChat)
{
    ChatListFixture f;
    // The demo home supplies a chat database large enough for two full pages.
    fixtures::writeDemoHome(f.env.home.path());
    f.scriptDraws(2);
    Screen screen(f);
    ASSERT_TRUE(screen.loaded);
    screen.finishLoad();
    QQuickItem* list = chatList(screen.scene.root());
    ASSERT_NE(list, nullptr);
    // At least 20 rows are needed so that row 15 exists for the walk below.
    ASSERT_GE(f.model->chats().size(), 20u);
    const auto title = [&](std::size_t row) {
        return QString::fromStdString(f.model->chats()[row].displayName().value_or("Unnamed Group"));
    };
    ASSERT_TRUE(list->hasActiveFocus()) << "the list takes the keyboard when it shows";
    EXPECT_EQ(focusedRows(screen.scene.root()), QStringList{title(0)}) << "the ring waits on the first row";
    EXPECT_EQ(list->property("currentIndex").toInt(), -1) << "nothing chosen before a key";

    // From -1, three Downs reach 0, 1 and 2, and one Up returns to 1.
    press(list, Qt::Key_Down);
    press(list, Qt::Key_Down);
    press(list, Qt::Key_Down);
    press(list, Qt::Key_Up);
    screen.scene.settle(100);
    EXPECT_EQ(list->property("currentIndex").toInt(), 1);
    EXPECT_EQ(focusedRows(screen.scene.root()), QStringList{title(1)});

    // From 1, two Ups reach 0 and then stay there.
    press(list, Qt::Key_Up);
    press(list, Qt::Key_Up);
    screen.scene.settle(100);
    EXPECT_EQ(list->property("currentIndex").toInt(), 0) << "the first row stops the walk up";

    // Far down the list the chosen row scrolls into view.
    for (int i = 0; i < 15; ++i)
        press(list, Qt::Key_Down);
    screen.scene.settle(100);
    EXPECT_EQ(list->property("currentIndex").toInt(), 15);
    EXPECT_EQ(focusedRows(screen.scene.root()), QStringList{title(15)});
    EXPECT_TRUE(screen.shows(title(15)));
    EXPECT_FALSE(screen.shows(title(0)));

    // Home returns the ring to row 0 and scrolls it back into view. The next two Downs then reach
    // row 2 for Return.
    press(list, Qt::Key_Home);
    screen.scene.settle(100);
    EXPECT_EQ(focusedRows(screen.scene.root()), QStringList{title(0)});
    EXPECT_TRUE(screen.shows(title(0)));

    f.scriptChatPageDraws();
    press(list, Qt::Key_Down);
    press(list, Qt::Key_Down);
    press(list, Qt::Key_Return);
    screen.scene.settle(1000);
    EXPECT_TRUE(screen.shows(backGlyph())) << "the chosen chat's page is open";
    EXPECT_TRUE(screen.shows(title(2)));
    EXPECT_FALSE(screen.shows(title(1)));
    f.runToEnd();
    screen.scene.settle(100);

    screen.scene.click(screen.scene.findText(backGlyph()));
    screen.scene.settle(1000);
    EXPECT_TRUE(list->hasActiveFocus()) << "back on the list, the keyboard is the list's again";
    EXPECT_EQ(focusedRows(screen.scene.root()), QStringList{title(2)});
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

// Tab and Shift+Tab go round the list screen's controls in reading order, the list being
// one stop; Return and Space activate the control that has the focus.
TEST(ContentViewQmlTest, TabGoesRoundTheControlsAndTheKeysActivateThem)
{
    {
        SCOPED_TRACE("the list with the banner");
        ChatListFixture f(ContactsSetup::none);
        f.answer = ContactsAnswer::fails;
        f.writeChats({{.name = "Book Club", .messageCount = 12}});
        f.scriptDraws(1);
        Screen screen(f);
        ASSERT_TRUE(screen.loaded);
        screen.finishLoad();
        EXPECT_EQ(focusedControl(screen.scene), "list");
        QStringList walk;
        for (int i = 0; i < 4; ++i) {
            screen.scene.press(Qt::Key_Tab);
            walk << focusedControl(screen.scene);
        }
        // From the list, Tab goes to refresh, grant, dismiss and back to the list.
        EXPECT_EQ(walk, (QStringList{"trailingButton*", "grantButton*", "dismissButton*", "list"}));
        screen.scene.press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focusedControl(screen.scene), "dismissButton*");

        // From dismiss, two Tabs pass the list and reach refresh.
        screen.scene.press(Qt::Key_Tab);
        screen.scene.press(Qt::Key_Tab);
        ASSERT_EQ(focusedControl(screen.scene), "trailingButton*");
        screen.scene.press(Qt::Key_Return);
        EXPECT_TRUE(f.model->isLoading()) << "Return on the refresh button reloads";
        f.scriptDraws(1);
        screen.finishLoad();

        // After the reload the focus is back on refresh. Two Shift+Tabs pass the list and land on
        // dismiss.
        screen.scene.press(Qt::Key_Backtab, Qt::ShiftModifier);
        screen.scene.press(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(focusedControl(screen.scene), "dismissButton*");
        screen.scene.press(Qt::Key_Space);
        screen.scene.settle(1000);
        EXPECT_EQ(f.eventNames().back(), "contacts_banner_dismissed") << "Space on the dismiss button";
        EXPECT_FALSE(screen.shows("Seeing phone numbers instead of names?"));
    }
    {
        SCOPED_TRACE("the permission error");
        ChatListFixture f(ContactsSetup::store, std::make_shared<testing_support::FailingOpener>(SQLITE_CANTOPEN));
        f.writeChats({});
        f.scriptDraws(0);
        Screen screen(f);
        ASSERT_TRUE(screen.loaded);
        screen.finishLoad();
        // Without a list, the error screen's buttons and refresh form the ring.
        EXPECT_EQ(focusedControl(screen.scene), "⚙ Open System Settings*") << "the error screen's first button";
        QStringList walk;
        for (int i = 0; i < 3; ++i) {
            screen.scene.press(Qt::Key_Tab);
            walk << focusedControl(screen.scene);
        }
        EXPECT_EQ(walk, (QStringList{"↻ Try Again*", "trailingButton*", "⚙ Open System Settings*"}));
        // One more Tab from Open System Settings reaches Try Again, and Return retries.
        screen.scene.press(Qt::Key_Tab);
        screen.scene.press(Qt::Key_Return);
        EXPECT_TRUE(f.model->isLoading()) << "Return on Try Again loads again";
    }
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

int countOf(const std::vector<std::string>& names, const std::string& name)
{
    // Counts exact matches, used to check how many loads or dismissals were sent.
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

// With a row chosen, the list's focus lies on that row, inside the list: Tab and
// Shift+Tab from the controls around it come back to the list with the ring on the
// chosen row, and its keys act on the list again.
TEST(ContentViewQmlTest, TabComesBackIntoTheListOnTheChosenRow)
{
    struct Case {
        const char* name;
        bool banner;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
    };
    const auto tab = std::make_pair(int(Qt::Key_Tab), Qt::KeyboardModifiers(Qt::NoModifier));
    const auto backtab = std::make_pair(int(Qt::Key_Backtab), Qt::KeyboardModifiers(Qt::ShiftModifier));
    // Each route starts on the list with row 1 chosen and must end back on the list: two stops
    // without the banner, four with it.
    const Case cases[] = {
        {"Shift+Tab back from refresh", false, {tab, backtab}},
        {"Tab round from refresh", false, {tab, tab}},
        {"Tab round past the banner", true, {tab, tab, tab, tab}},
        {"Shift+Tab round past the banner", true, {backtab, backtab, backtab, backtab}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatListFixture f(c.banner ? ContactsSetup::none : ContactsSetup::store);
        f.answer = ContactsAnswer::fails;
        f.writeChats(testing_support::numberedChats(4));
        f.scriptDraws(1);
        Screen screen(f);
        ASSERT_TRUE(screen.loaded);
        screen.finishLoad();
        ASSERT_EQ(screen.shows("Seeing phone numbers instead of names?"), c.banner);
        // Read before any key: a reload would empty the model.
        QStringList titles;
        for (const std::string& name : f.chatNames())
            titles << QString::fromStdString(name);
        ASSERT_EQ(titles.size(), 4);
        QQuickItem* list = chatList(screen.scene.root());
        ASSERT_NE(list, nullptr);

        // From -1, two Downs reach row 1.
        screen.scene.press(Qt::Key_Down);
        screen.scene.press(Qt::Key_Down);
        ASSERT_EQ(list->property("currentIndex").toInt(), 1);
        ASSERT_EQ(focusedRows(screen.scene.root()), QStringList{titles[1]});

        QStringList walk;
        for (const auto& [key, modifiers] : c.keys) {
            screen.scene.press(key, modifiers);
            screen.scene.settle(100);
            walk << focusedControl(screen.scene);
        }
        EXPECT_EQ(walk.back(), "list") << walk.join(", ").toStdString();
        EXPECT_TRUE(list->hasActiveFocus());
        EXPECT_EQ(focusedRows(screen.scene.root()), QStringList{titles[1]}) << "the ring on the chosen row";

        f.scriptChatPageDraws();
        // Down moves to row 2 and Return opens it. The keys act on the list, not on a control, so
        // no reload is sent.
        screen.scene.press(Qt::Key_Down);
        screen.scene.press(Qt::Key_Return);
        screen.scene.settle(1000);
        EXPECT_EQ(countOf(f.eventNames(), "chats_load_started"), 1) << "Return did not reload";
        EXPECT_EQ(f.eventNames().back(), "chat_detail_viewed");
        EXPECT_TRUE(screen.shows(backGlyph())) << "the next chat's page is open";
        EXPECT_TRUE(screen.shows(titles[2]));
        EXPECT_FALSE(screen.shows(titles[1]));
        f.runToEnd();
        screen.scene.settle(100);
    }
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

// A chat opened by a click while refresh has the focus: back on the list, the list has
// the keyboard, on the row that was clicked.
TEST(ContentViewQmlTest, BackFromAClickedChatTheListHasTheFocus)
{
    ChatListFixture f;
    f.writeChats(testing_support::numberedChats(3));
    f.scriptDraws(1);
    Screen screen(f);
    ASSERT_TRUE(screen.loaded);
    screen.finishLoad();
    QQuickItem* list = chatList(screen.scene.root());
    ASSERT_NE(list, nullptr);
    // With no banner, one Tab from the list reaches refresh.
    screen.scene.press(Qt::Key_Tab);
    ASSERT_EQ(focusedControl(screen.scene), "trailingButton*");

    f.scriptChatPageDraws();
    QQuickItem* row = screen.scene.findText("Chat 02");
    ASSERT_NE(row, nullptr);
    screen.scene.click(row);
    screen.scene.settle(1000);
    ASSERT_TRUE(screen.shows(backGlyph()));
    f.runToEnd();
    screen.scene.settle(100);

    // Escape leaves the chat's page just as the back control does.
    screen.scene.press(Qt::Key_Escape);
    screen.scene.settle(1000);
    ASSERT_TRUE(screen.shows("Chat 01")) << "back on the list";
    EXPECT_TRUE(list->hasActiveFocus());
    EXPECT_EQ(focusedControl(screen.scene), "list");
    // Row 1 is the clicked "Chat 02": the click chose the row as well as opening it.
    EXPECT_EQ(list->property("currentIndex").toInt(), 1);
    EXPECT_EQ(focusedRows(screen.scene.root()), QStringList{"Chat 02"});
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

// The refresh button is off while it reloads; the focus comes back to it, ring and all,
// and the same key reloads again.
TEST(ContentViewQmlTest, TheFocusComesBackToRefreshAfterTheReload)
{
    ChatListFixture f;
    f.writeChats(testing_support::numberedChats(3));
    f.scriptDraws(1);
    Screen screen(f);
    ASSERT_TRUE(screen.loaded);
    screen.finishLoad();
    // Without the banner, Shift+Tab from the list wraps to refresh.
    screen.scene.press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focusedControl(screen.scene), "trailingButton*");
    QQuickItem* refresh = itemNamed(screen.scene.root(), QStringLiteral("trailingButton"));
    ASSERT_NE(refresh, nullptr);

    f.scriptDraws(1);
    screen.scene.press(Qt::Key_Space);
    screen.scene.settle(100);
    ASSERT_TRUE(f.model->isLoading()) << "Space reloads";
    EXPECT_FALSE(refresh->isEnabled()) << "off while it loads";

    screen.finishLoad();
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_EQ(focusedControl(screen.scene), "trailingButton*") << "back on the button, with its ring";

    f.scriptDraws(1);
    screen.scene.press(Qt::Key_Space);
    EXPECT_TRUE(f.model->isLoading()) << "Space reloads again";
    f.runToEnd();
    // Three starts: one on appearance and one for each Space press.
    EXPECT_EQ(countOf(f.eventNames(), "chats_load_started"), 3);
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

// Closed by keyboard, the banner takes no second key while it folds, and the focus goes
// to the list: Down and Return open the first chat.
TEST(ContentViewQmlTest, ClosingTheBannerByKeyboardHandsTheFocusToTheList)
{
    ChatListFixture f(ContactsSetup::none);
    f.answer = ContactsAnswer::fails;
    f.writeChats(testing_support::numberedChats(3));
    f.scriptDraws(1);
    Screen screen(f);
    ASSERT_TRUE(screen.loaded);
    screen.finishLoad();
    const QString firstChat = QString::fromStdString(f.model->chats().front().displayName().value_or(""));
    ASSERT_FALSE(firstChat.isEmpty());

    // Shift+Tab from the list lands on dismiss, the last control before the list.
    screen.scene.press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focusedControl(screen.scene), "dismissButton*");
    screen.scene.press(Qt::Key_Space);
    screen.scene.settle(100);
    // This second Space comes 100 ms into the 350 ms fold, and the folding banner ignores it.
    screen.scene.press(Qt::Key_Space);
    screen.scene.settle(1000);
    EXPECT_FALSE(screen.shows("Seeing phone numbers instead of names?"));
    // One event despite two presses, and the focus passes to the list rather than being lost.
    EXPECT_EQ(countOf(f.eventNames(), "contacts_banner_dismissed"), 1) << "sent once";
    EXPECT_EQ(focusedControl(screen.scene), "list");

    f.scriptChatPageDraws();
    screen.scene.press(Qt::Key_Down);
    screen.scene.press(Qt::Key_Return);
    screen.scene.settle(1000);
    EXPECT_TRUE(screen.shows(backGlyph())) << "a chat's page is open";
    EXPECT_TRUE(screen.shows(firstChat));
    EXPECT_EQ(f.eventNames().back(), "chat_detail_viewed");
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

// Without a Messages database the load fails as it does in the app: the error screen
// starts with the focus on its first button, and a failed retry puts it back there.
TEST(ContentViewQmlTest, TheErrorScreenKeepsTheFocusOnTryAgain)
{
    ChatListFixture f;
    // No chats are written, so there is no database and the load fails with the red layout.
    f.scriptDraws(0);
    Screen screen(f);
    ASSERT_TRUE(screen.loaded);
    screen.finishLoad();
    ASSERT_TRUE(screen.shows("Oops!"));
    EXPECT_EQ(focusedControl(screen.scene), "↻ Try Again*") << "no Tab needed";

    for (int retry = 1; retry <= 2; ++retry) {
        SCOPED_TRACE(retry);
        f.scriptDraws(0);
        screen.scene.press(Qt::Key_Space);
        EXPECT_TRUE(f.model->isLoading()) << "Space retries";
        screen.finishLoad();
        EXPECT_TRUE(screen.shows("Oops!"));
        EXPECT_EQ(focusedControl(screen.scene), "↻ Try Again*");
    }
    // One load on appearance and one for each of the two retries.
    EXPECT_EQ(countOf(f.eventNames(), "chats_load_started"), 3);
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

} // namespace
