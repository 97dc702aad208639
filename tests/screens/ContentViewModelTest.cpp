/*
 * Drives ContentViewModel through a ChatListFixture that writes a chat database, scripts random
 * draws and runs a virtual scheduler, then compares the model's state, its timeline of log lines
 * and its analytics events. A test usually writes chats, scripts the draws, calls loadChats or
 * rowAppeared, then runs the scheduler to the end. The cases cover the initial two-page load and
 * its timing, paging from the last row, and load failures with their texts and layouts. They also
 * cover restarts that silence a stale load and the Contacts banner in each authorization state.
 * Story entries carry the scheduler time in ms before each line.
 */
#include "ChatListFixture.h"
#include "QtPrinters.h"
#include "fixtures/CommaDecimalLocale.h"
#include "screens/ContentViewModel.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using screens::ChatList;
using screens::ContentViewModel;
using testing_support::ChatListFixture;
using testing_support::ContactsAnswer;
using testing_support::ContactsSetup;
using testing_support::FailingOpener;
using testing_support::GroupChatSpec;

namespace {

using namespace std::chrono_literals;

// Builds the database log line for one page query. The limit is always 10, so page offsets go 0,
// 10, 20.
std::string pageQuery(int offset)
{
    return "🔍 [DB] Starting getGroupChatsWithCounts(limit: 10, offset: " + std::to_string(offset) + ")";
}

// One initial load: the chat count written, the expected hasMoreChats, and the full expected
// timeline with times.
struct TimelineCase {
    int chats;
    bool hasMore;
    std::vector<std::string> story;
};

TEST(ContentViewModelTest, InitialLoadTimelines)
{
    // The three entries every load writes at time 0, before any step has taken time.
    const std::vector<std::string> start = {
        "0 🚀 [UI] Starting loadChats()",
        "0 event chats_load_started",
        "0 step 🔗 Opening iMessage database",
    };
    // The Contacts request and its grant both land at 800 ms, after discovery at 300 ms.
    const std::vector<std::string> contactsAnswer = {
        "800 🔐 [Contacts] Requesting access to contacts...",
        "800 ✅ [Contacts] Access granted",
    };
    // The two discovery entries at 300 ms. One is a loading-screen step and one is a UI log line,
    // both naming the total count.
    auto discovered = [](int count) {
        return std::vector<std::string>{
            "300 step 💬 Discovered " + std::to_string(count) + " group chats",
            "300 📊 [UI] Found " + std::to_string(count) + " total group chats",
        };
    };
    // Concatenates the timeline fragments in order, so each case reads as start, discovery,
    // Contacts, then its own tail.
    auto join = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // Times in ms: each page that brings chats adds 200 and the end waits 500 more. So 10 chats
    // finish at 800 + 200 + 500 = 1500. An empty page ends the loop at once, as for 10 chats at
    // offset 10, and a short page ends it after its 200, as for 15 chats. The initial load stops
    // at 20 rows without asking for offset 20, so both 20 and 23 finish at 1700.
    const TimelineCase cases[] = {
        {0, false, join({start, discovered(0), contactsAnswer,
                         {"800 " + pageQuery(0), "800 step ✅ Loaded 0 group chats", "1300 event chats_loaded",
                          "1300 ✅ [UI] Initial 0 chats loaded in 1300.00ms. More chats available: false"}})},
        {10, false, join({start, discovered(10), contactsAnswer,
                          {"800 " + pageQuery(0), "800 step 💬 Crunching numbers for \u2068Chat 01\u2069", "1000 " + pageQuery(10),
                           "1000 step ✅ Loaded 10 group chats", "1500 event chats_loaded",
                           "1500 ✅ [UI] Initial 10 chats loaded in 1500.00ms. More chats available: false"}})},
        {15, false, join({start, discovered(15), contactsAnswer,
                          {"800 " + pageQuery(0), "800 step 💬 Crunching numbers for \u2068Chat 01\u2069", "1000 " + pageQuery(10),
                           "1000 step 💬 Crunching numbers for \u2068Chat 02\u2069", "1200 step ✅ Loaded 15 group chats",
                           "1700 event chats_loaded",
                           "1700 ✅ [UI] Initial 15 chats loaded in 1700.00ms. More chats available: false"}})},
        {20, true, join({start, discovered(20), contactsAnswer,
                         {"800 " + pageQuery(0), "800 step 💬 Crunching numbers for \u2068Chat 01\u2069", "1000 " + pageQuery(10),
                          "1000 step 💬 Crunching numbers for \u2068Chat 02\u2069", "1200 step ✅ Loaded 20 group chats",
                          "1700 event chats_loaded",
                          "1700 ✅ [UI] Initial 20 chats loaded in 1700.00ms. More chats available: true"}})},
        {23, true, join({start, discovered(23), contactsAnswer,
                         {"800 " + pageQuery(0), "800 step 💬 Crunching numbers for \u2068Chat 01\u2069", "1000 " + pageQuery(10),
                          "1000 step 💬 Crunching numbers for \u2068Chat 02\u2069", "1200 step ✅ Loaded 20 group chats",
                          "1700 event chats_loaded",
                          "1700 ✅ [UI] Initial 20 chats loaded in 1700.00ms. More chats available: true"}})},
    };
    for (const TimelineCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.chats) + " chats");
        ChatListFixture f;
        f.writeChats(testing_support::numberedChats(c.chats));
        // Scripts one draw set per page of the initial load that brings chats. Traced: 0 gives 0,
        // 10 gives 1, 15 gives 1 + 1 = 2, 20 gives 2 + 0, and 23 gives 2, because the c < 20 term
        // is false.
        f.scriptDraws(std::min(c.chats, 20) / 10 + (c.chats % 10 && c.chats < 20 ? 1 : 0));
        f.model->loadChats();
        // Right after loadChats, before any scheduled step runs, the model is already loading,
        // shows the loading content and disables refresh.
        EXPECT_TRUE(f.model->isLoading());
        EXPECT_EQ(f.model->mainContent(), "loading");
        EXPECT_FALSE(f.model->refreshEnabled());
        f.runToEnd();

        // The story must match entry for entry, times included, so any added or reordered step or
        // log line fails this check.
        EXPECT_EQ(f.timeline->story(), c.story);
        EXPECT_FALSE(f.model->isLoading());
        EXPECT_TRUE(f.model->refreshEnabled());
        EXPECT_EQ(f.model->hasMoreChats(), c.hasMore);
        EXPECT_EQ(f.model->totalChats(), c.chats);
        // The initial load caps at 20 rows. With 23 chats, 3 stay for paging. With exactly 20,
        // hasMoreChats is still true, because the load stops without checking further.
        const int shown = std::min(c.chats, 20);
        EXPECT_EQ(f.model->currentOffset(), shown);
        EXPECT_EQ(static_cast<int>(f.model->chats().size()), shown);
        EXPECT_EQ(f.model->chatList()->rowCount(), shown);
        EXPECT_EQ(f.model->mainContent(), c.chats == 0 ? "empty" : "list");
        EXPECT_FALSE(f.model->showContactsBanner());
        // Every event carries the fixture's app_version and app_build next to its own fields.
        // chats_loaded reports the rows shown, not the total count.
        EXPECT_EQ(f.lastEvent("chats_loaded"),
                  (nlohmann::json{{"chat_count", shown}, {"has_more", c.hasMore}, {"app_version", "1.4.0"},
                                  {"app_build", "42"}}));
        EXPECT_EQ(f.lastEvent("chats_load_started"), (nlohmann::json{{"app_version", "1.4.0"}, {"app_build", "42"}}));
    }
}

TEST(ContentViewModelTest, TheTimingLineKeepsADecimalPointUnderACommaLocale)
{
    fixtures::CommaDecimalLocale german;
    ChatListFixture f;
    f.writeChats(testing_support::numberedChats(10));
    f.scriptDraws(1);
    f.model->loadChats();
    f.runToEnd();
    // 1500.00 must print with a point even though the locale fixture makes the comma the decimal
    // separator.
    EXPECT_TRUE(f.timeline->hasLine("✅ [UI] Initial 10 chats loaded in 1500.00ms. More chats available: false"))
        << testing::PrintToString(f.timeline->story());
}

TEST(ContentViewModelTest, FurtherPagesFromTheLastRow)
{
    struct Case {
        int chats;
        std::vector<std::string> lines;
        int rows;
    };
    // With 20 chats the offset-20 page is empty, so paging logs only its start and end. With 23 it
    // brings 3, and the "No more" line comes before the count line.
    const Case cases[] = {
        {20, {"📥 [UI] Loading more chats from offset 20", "✅ [UI] No more chats to load"}, 20},
        {23, {"📥 [UI] Loading more chats from offset 20", "✅ [UI] No more chats to load",
              "✅ [UI] Loaded 3 more chats. Total: 23"}, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.chats) + " chats");
        ChatListFixture f;
        f.writeChats(testing_support::numberedChats(c.chats));
        f.scriptDraws(2);
        f.model->loadChats();
        f.runToEnd();
        // Clears the lines and notes the event count so the checks below see only what the further
        // page produced.
        f.timeline->lines.clear();
        const std::size_t eventsBefore = f.eventNames().size();

        // The first row is not the last one, so its appearance starts no fetch.
        f.model->rowAppeared(f.model->chats().front().id());
        EXPECT_FALSE(f.model->isLoadingMore()) << "only the last row fetches";
        f.model->rowAppeared(f.model->chats().back().id());
        EXPECT_TRUE(f.model->isLoadingMore());
        f.runToEnd();

        std::vector<std::string> screenLines;
        for (const std::string& line : f.timeline->lines) {
            if (line.find("[UI]") != std::string::npos)
                screenLines.push_back(line);
        }
        EXPECT_EQ(screenLines, c.lines);
        // Exactly one query at offset 20: the further page asks once.
        EXPECT_EQ(f.timeline->countLinesContaining(pageQuery(20)), 1);
        EXPECT_FALSE(f.model->isLoadingMore());
        EXPECT_FALSE(f.model->hasMoreChats());
        EXPECT_EQ(static_cast<int>(f.model->chats().size()), c.rows);
        EXPECT_EQ(f.model->chatList()->rowCount(), c.rows);
        EXPECT_EQ(f.model->currentOffset(), c.rows);
        EXPECT_EQ(f.eventNames().size(), eventsBefore) << "further pages send no events";

        // Paging has ended: the last row fetches nothing more.
        f.timeline->lines.clear();
        // Once hasMoreChats is false, the last row appearing again starts nothing and writes no UI
        // line.
        f.model->rowAppeared(f.model->chats().back().id());
        f.runToEnd();
        EXPECT_EQ(f.timeline->countLinesContaining("[UI]"), 0);
    }
}

TEST(ContentViewModelTest, OnlyOneFurtherPageAtATime)
{
    ChatListFixture f;
    f.writeChats(testing_support::numberedChats(35));
    f.scriptDraws(2);
    f.model->loadChats();
    f.runToEnd();

    const qint64 last = f.model->chats().back().id();
    // Three requests arrive before the scheduler runs: two appearances of the last row and one
    // direct loadMoreChats. Only the first starts a fetch, because the rest find one in flight.
    f.model->rowAppeared(last);
    f.model->rowAppeared(last);
    f.model->loadMoreChats();
    f.runToEnd();
    EXPECT_EQ(f.timeline->countLinesContaining("📥 [UI] Loading more chats"), 1);
    // 20 initial rows plus one full page of 10 give 30. A full page does not end paging.
    EXPECT_EQ(f.model->chats().size(), 30u);
    EXPECT_TRUE(f.model->hasMoreChats()) << "a full page leaves more to fetch";

    // The next page brings the remaining 35 - 30 = 5. That short page ends paging.
    f.model->rowAppeared(f.model->chats().back().id());
    f.runToEnd();
    EXPECT_EQ(f.model->chats().size(), 35u);
    EXPECT_FALSE(f.model->hasMoreChats());
    EXPECT_EQ(f.chatNames().back(), "Chat 35");

    ChatListFixture empty;
    // No load has run, so no list exists yet. Any id starts no fetch.
    empty.model->rowAppeared(1);
    EXPECT_FALSE(empty.model->isLoadingMore()) << "nothing to extend before the first load";
}

TEST(ContentViewModelTest, NoFurtherPageWhileTheInitialLoadRuns)
{
    ChatListFixture f;
    f.writeChats(testing_support::numberedChats(25));
    f.scriptDraws(2);
    f.model->loadChats();
    f.env.scheduler->advance(900ms); // the first page is in
    ASSERT_EQ(f.model->chats().size(), 10u);
    // The last row appears while the initial load is still fetching its second page. No paging
    // starts and no 📥 line is written, and the load still finishes at offset 20.
    f.model->rowAppeared(f.model->chats().back().id());
    EXPECT_FALSE(f.model->isLoadingMore());
    f.runToEnd();
    EXPECT_EQ(f.model->currentOffset(), 20);
    EXPECT_EQ(f.timeline->countLinesContaining("📥"), 0);
}

TEST(ContentViewModelTest, PagingWaitsForTheContactsAnswer)
{
    ChatListFixture f;
    f.writeChats(testing_support::numberedChats(12));
    f.scriptDraws(2);
    // Held: the Contacts request stays open until answerHeld is called, so the load cannot reach
    // its page queries.
    f.answer = ContactsAnswer::held;
    f.model->loadChats();
    // A full minute with no answer: no page query has run, the model is still loading with no
    // rows, and only one request went out.
    f.env.scheduler->advance(60s);
    EXPECT_EQ(f.contactsRequests, 1);
    EXPECT_EQ(f.timeline->countLinesContaining("Starting getGroupChatsWithCounts"), 0);
    EXPECT_TRUE(f.model->isLoading());
    EXPECT_TRUE(f.model->chats().empty());

    // answerHeld(false) delivers a refusal. The load then goes on with both pages for 12 chats and
    // logs the denial.
    f.answerHeld(false);
    f.runToEnd();
    EXPECT_EQ(f.timeline->countLinesContaining("Starting getGroupChatsWithCounts"), 2);
    EXPECT_EQ(f.model->chats().size(), 12u);
    EXPECT_EQ(f.contactsRequests, 1) << "one request per load";
    // The elapsed time includes the wait: answered at 60 s, then two pages and the closing pause.
    EXPECT_TRUE(f.timeline->hasLine("✅ [UI] Initial 12 chats loaded in 60900.00ms. More chats available: false"));
    EXPECT_TRUE(f.timeline->hasLine("❌ [Contacts] Access denied"));
}

TEST(ContentViewModelTest, NarratesNamedChatsOnlyAndNeverTwice)
{
    // Two pages: the second draw picks among the chats not yet narrated, across both pages.
    ChatListFixture f;
    std::vector<GroupChatSpec> chats = testing_support::numberedChats(15);
    // Every chat except indexes 3 and 12, that is "Chat 04" and "Chat 13", becomes nameless and
    // memberless. So each page holds exactly one named chat to narrate.
    for (int i = 0; i < 15; ++i) {
        if (i != 3 && i != 12)
            chats[static_cast<std::size_t>(i)] = {.name = std::nullopt, .memberless = true};
    }
    f.writeChats(chats);
    f.random->push(0); // discovery phrase
    f.random->push(0); // first page: "Chat 04" is the only named chat
    f.random->push(1); // phrase
    f.random->push(0); // second page: "Chat 13" is the only unshown name left
    f.random->push(2);
    f.model->loadChats();
    f.runToEnd();
    const auto story = f.timeline->story();
    EXPECT_NE(std::find(story.begin(), story.end(), "800 step 💬 Analyzing stats for \u2068Chat 04\u2069"), story.end());
    EXPECT_NE(std::find(story.begin(), story.end(), "1000 step 💬 Processing messages in \u2068Chat 13\u2069"), story.end());
    EXPECT_EQ(f.random->lastCount, 8u);

    // No named chat at all: no narration, so no draw beyond the discovery phrase.
    ChatListFixture unnamed;
    // Twelve chats with no names and no members give nothing to narrate, so only the discovery
    // phrase draws.
    unnamed.writeChats(std::vector<GroupChatSpec>(12, GroupChatSpec{.name = std::nullopt, .memberless = true}));
    unnamed.random->push(0);
    unnamed.model->loadChats();
    unnamed.runToEnd();
    EXPECT_EQ(unnamed.timeline->countLinesContaining("[UI] Initial 12 chats"), 1);
    for (const std::string& entry : unnamed.timeline->story())
        EXPECT_EQ(entry.find("Crunching"), std::string::npos) << entry;
    // A chat with no name gets the title "Unnamed Group".
    EXPECT_EQ(ChatList::title(unnamed.model->chats().front()), "Unnamed Group");
}

// One initial-load failure: how to provoke it, which opener to use, and the expected message,
// analytics error_type, log line and layout.
struct ErrorCase {
    const char* name;
    // Sets up the failure.
    std::function<void(ChatListFixture&)> arrange;
    int openerCode; // -1: the real opener; 0: an opener that throws
    const char* message;
    const char* errorType;
    // The screen's log line, empty when it writes none.
    std::string logLine;
    // true expects the orange "Permission Required" layout, false expects the red "Oops!" one.
    bool permissionLayout;
};

TEST(ContentViewModelTest, LoadFailuresMapToTextsEventsAndLogLines)
{
    // Only the missing database gets the red layout. A refused open (SQLITE_CANTOPEN) gets its own
    // message and permission_denied. Every other failure shares one Full Disk Access message,
    // error_type unknown, and a log line naming the error.
    const ErrorCase cases[] = {
        {"database missing", [](ChatListFixture&) {}, -1,
         "Couldn't find your Messages database. Please make sure you've used the Messages app on this Mac.",
         "database_not_found", "", false},
        {"open refused", [](ChatListFixture& f) { f.writeChats({}); }, SQLITE_CANTOPEN,
         "Permission denied. This app needs Full Disk Access to read your messages.", "permission_denied", "", true},
        {"open failed otherwise", [](ChatListFixture& f) { f.writeChats({}); }, SQLITE_NOTADB,
         "Permission denied. Murmurex needs Full Disk Access to read your iMessage database.", "unknown",
         "❌ [ContentView] Error loading chats: connectionFailed", true},
        {"query failed",
         [](ChatListFixture& f) {
             f.writeChats({});
             testing_support::breakGroupChatsDb(f.chatDb());
         },
         -1, "Permission denied. Murmurex needs Full Disk Access to read your iMessage database.", "unknown",
         "❌ [ContentView] Error loading chats: queryFailed(\"no such table: chat\")", true},
        {"an error of another kind", [](ChatListFixture& f) { f.writeChats({}); }, 0,
         "Permission denied. Murmurex needs Full Disk Access to read your iMessage database.", "unknown",
         "❌ [ContentView] Error loading chats: the disk went away", true},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A null opener leaves the fixture's real one in place. A code of 0 or more builds a
        // FailingOpener with that code.
        std::shared_ptr<platform::SqliteOpener> opener;
        if (c.openerCode >= 0)
            opener = std::make_shared<FailingOpener>(c.openerCode);
        ChatListFixture f(ContactsSetup::store, opener);
        // Runs after the fixture exists so it can write or break that fixture's database. The
        // missing-database case writes nothing, so there is no database to find.
        c.arrange(f);
        f.random->push(0);
        f.model->loadChats();
        f.runToEnd();

        ASSERT_TRUE(f.model->errorMessage().has_value());
        EXPECT_EQ(*f.model->errorMessage(), c.message);
        EXPECT_EQ(f.model->errorMessageText(), QString::fromUtf8(c.message));
        EXPECT_FALSE(f.model->isLoading());
        EXPECT_EQ(f.model->mainContent(), "error");
        EXPECT_EQ(f.model->errorIsPermission(), c.permissionLayout);
        EXPECT_EQ(f.model->errorTitle(), c.permissionLayout ? "Permission Required" : "Oops!");
        EXPECT_EQ(f.model->errorColor(), c.permissionLayout ? "orange" : "red");
        // Exactly two events: the start and the error. A failed load sends no chats_loaded.
        EXPECT_EQ(f.eventNames(), (std::vector<std::string>{"chats_load_started", "chats_load_error"}));
        EXPECT_EQ(f.lastEvent("chats_load_error"),
                  (nlohmann::json{{"error_type", c.errorType}, {"app_version", "1.4.0"}, {"app_build", "42"}}));
        EXPECT_EQ(f.timeline->countLinesContaining("[ContentView]"), c.logLine.empty() ? 0 : 1);
        if (!c.logLine.empty()) {
            EXPECT_TRUE(f.timeline->hasLine(c.logLine));
        }
        // The load ends at the failure: no closing step, no pause, no timing line.
        EXPECT_EQ(f.timeline->countLinesContaining("Initial"), 0);
        // Every failure surfaces at 300 ms, where discovery would have reported. The loading
        // screen keeps only its one opening message.
        EXPECT_EQ(f.env.scheduler->now(), 300ms);
        EXPECT_EQ(f.model->loadingViewModel()->messages().size(), 1u);
    }
}

TEST(ContentViewModelTest, AFailedSecondPageShowsTheErrorOverTheFirstTen)
{
    ChatListFixture f;
    f.writeChats(testing_support::numberedChats(15));
    f.scriptDraws(1);
    f.model->loadChats();
    f.env.scheduler->advance(900ms); // the first page is in; the pause after it runs
    // Breaking the chat table now makes the second page's query, at offset 10, fail.
    testing_support::breakGroupChatsDb(f.chatDb());
    f.runToEnd();

    EXPECT_EQ(f.model->errorMessage(),
              "Permission denied. Murmurex needs Full Disk Access to read your iMessage database.");
    EXPECT_EQ(f.model->mainContent(), "error");
    // The first ten rows stay under the error screen, and the offset stays at 10 instead of moving
    // on.
    EXPECT_EQ(f.model->chats().size(), 10u);
    EXPECT_EQ(f.model->currentOffset(), 10);
    EXPECT_EQ(f.lastEvent("chats_load_error")["error_type"], "unknown");
    EXPECT_TRUE(f.timeline->hasLine("❌ [ContentView] Error loading chats: queryFailed(\"no such table: chat\")"));
    // No "Loaded" line at all: neither the failed page nor the load reports a count.
    EXPECT_EQ(f.timeline->countLinesContaining("Loaded"), 0);
}

TEST(ContentViewModelTest, AFailedFurtherPageOnlyStopsPaging)
{
    ChatListFixture f;
    f.writeChats(testing_support::numberedChats(25));
    f.scriptDraws(2);
    f.model->loadChats();
    f.runToEnd();
    // Breaks the table after a full initial load, so only the further page meets the failure.
    testing_support::breakGroupChatsDb(f.chatDb());
    const std::size_t eventsBefore = f.eventNames().size();

    f.model->rowAppeared(f.model->chats().back().id());
    f.runToEnd();
    EXPECT_TRUE(f.timeline->hasLine("❌ [UI] Error loading more chats: queryFailed(\"no such table: chat\")"));
    EXPECT_FALSE(f.model->isLoadingMore());
    EXPECT_FALSE(f.model->hasMoreChats());
    // Unlike an initial load, a failed further page raises no error screen and sends no event. It
    // logs, sets hasMoreChats false and keeps the 20 rows.
    EXPECT_FALSE(f.model->errorMessage().has_value());
    EXPECT_EQ(f.model->mainContent(), "list");
    EXPECT_EQ(f.model->chats().size(), 20u);
    EXPECT_EQ(f.model->currentOffset(), 20);
    EXPECT_EQ(f.eventNames().size(), eventsBefore);
}

// A Contacts manager whose request throws past its own error handling.
class ThrowingContactsManager final : public data::ContactsManager {
public:
    using ContactsManager::ContactsManager;
    // Never calls the completion. The exception is the only outcome of the request.
    void requestAccess(AccessCompletion) override { throw std::runtime_error("the Contacts service went away"); }
};

TEST(ContentViewModelTest, AnExceptionEscapingTheLoadShowsTheGenericError)
{
    ChatListFixture f;
    f.writeChats(testing_support::numberedChats(5));
    f.scriptDraws(1);
    // The override is held for the whole test, so the load's Contacts request reaches the throwing
    // manager.
    data::ContactsManager::SharedOverride throwing(std::make_shared<ThrowingContactsManager>(f.env.contactsStore));
    f.model->loadChats();
    f.runToEnd();

    // The escaped exception must still end the load and switch to the generic error, with
    // error_type unknown.
    EXPECT_FALSE(f.model->isLoading()) << "the loading screen must not spin on";
    EXPECT_EQ(f.model->mainContent(), "error");
    EXPECT_EQ(f.model->errorMessage(),
              "Permission denied. Murmurex needs Full Disk Access to read your iMessage database.");
    EXPECT_EQ(f.eventNames(), (std::vector<std::string>{"chats_load_started", "chats_load_error"}));
    EXPECT_EQ(f.lastEvent("chats_load_error")["error_type"], "unknown");
    // The exception is logged twice: once as a loadChats warning and once as the screen's error
    // line.
    EXPECT_TRUE(f.timeline->hasLine("⚠️ [UI] loadChats: the Contacts service went away"));
    EXPECT_TRUE(f.timeline->hasLine("❌ [ContentView] Error loading chats: the Contacts service went away"));
    EXPECT_TRUE(f.model->chats().empty());
}

TEST(ContentViewModelTest, RefreshRunsEveryStepAgainFromAnEmptyList)
{
    ChatListFixture f;
    f.writeChats(testing_support::numberedChats(23));
    f.scriptDraws(2);
    // handleAppear starts the first load and writes the app banner. lines[1] holds a newline and
    // 60 '=', lines[2] the start message, and lines[3] 60 '=' again.
    f.model->handleAppear();
    f.runToEnd();
    f.model->rowAppeared(f.model->chats().back().id());
    f.runToEnd();
    ASSERT_EQ(f.model->chats().size(), 23u);
    EXPECT_EQ(f.timeline->lines[1], std::string("\n") + std::string(60, '='));
    EXPECT_EQ(f.timeline->lines[2], "🎬 [App] ContentView appeared, starting app initialization...");
    EXPECT_EQ(f.timeline->lines[3], std::string(60, '='));

    f.scriptDraws(2);
    // A second loadChats empties the rows, offset and loading messages at once and sets
    // hasMoreChats back to true, before any step runs.
    f.model->loadChats();
    EXPECT_TRUE(f.model->chats().empty());
    EXPECT_EQ(f.model->currentOffset(), 0);
    EXPECT_TRUE(f.model->hasMoreChats());
    EXPECT_FALSE(f.model->loadingViewModel()->hasMessages());
    f.runToEnd();
    // 20, not 23: the refresh drops the paged rows and loads only the initial pages again.
    EXPECT_EQ(f.model->chats().size(), 20u);
    EXPECT_TRUE(f.model->hasMoreChats());
    EXPECT_EQ(f.contactsRequests, 2) << "the Contacts request is made again (it answers at once once decided)";
    EXPECT_EQ(f.eventNames(), (std::vector<std::string>{"chats_load_started", "chats_loaded", "chats_load_started",
                                                         "chats_loaded"}));
}

TEST(ContentViewModelTest, ARestartedLoadSilencesTheStaleOne)
{
    // A grant from the banner restarts the load while a refresh is still running.
    ChatListFixture f(ContactsSetup::none);
    f.writeChats(testing_support::numberedChats(23));
    f.answer = ContactsAnswer::fails; // the prompt ends without an answer: not determined
    f.scriptDraws(2);
    f.model->loadChats();
    f.runToEnd();
    ASSERT_TRUE(f.model->showContactsBanner());
    ASSERT_FALSE(f.model->contactsDenied());

    f.scriptDraws(2); // the refresh
    f.model->loadChats();
    // At 900 ms the refresh has its first 10 rows and has not yet asked for offset 10.
    f.env.scheduler->advance(900ms); // the refresh has its first page and pauses after it
    ASSERT_EQ(f.model->currentOffset(), 10);

    // The store now exists and answers from it. Events and lines are cleared so only the restarted
    // load shows below.
    f.addContactsStore();
    f.answer = ContactsAnswer::fromStore;
    f.scriptDraws(2); // the restarted load
    f.env.analytics->events.clear();
    f.timeline->lines.clear();
    // contactsDenied() is false here, so the tap requests access instead of opening Settings. The
    // grant then restarts the load.
    f.model->grantContactsTapped(f.model->contactsDenied());
    f.runToEnd();

    EXPECT_EQ(f.eventNames(),
              (std::vector<std::string>{"contacts_banner_grant_clicked", "chats_load_started", "chats_loaded"}));
    EXPECT_EQ(f.timeline->countLinesContaining("✅ [UI] Initial"), 1);
    // The single offset-10 query belongs to the restarted load. The stale refresh never asks for
    // its second page, and nobody asks for offset 20.
    EXPECT_EQ(f.timeline->countLinesContaining(pageQuery(10)), 1) << "the stale refresh asks for no second page";
    EXPECT_EQ(f.timeline->countLinesContaining(pageQuery(20)), 0);
    EXPECT_EQ(f.model->currentOffset(), 20);
    EXPECT_EQ(f.model->chats().size(), 20u);
    EXPECT_EQ(f.chatNames().front(), "Chat 01");
    EXPECT_EQ(f.chatNames().back(), "Chat 20");
    EXPECT_FALSE(f.model->showContactsBanner());
    EXPECT_FALSE(f.model->isLoading());
    // The loading screen's last message comes from the restarted load, so the stale one wrote
    // nothing after the restart.
    EXPECT_EQ(f.model->loadingViewModel()->messages().back().text, "Loaded 20 group chats");
}

TEST(ContentViewModelTest, AFurtherPageInFlightIsDroppedByARestart)
{
    ChatListFixture f;
    f.writeChats(testing_support::numberedChats(23));
    f.scriptDraws(2);
    f.model->loadChats();
    f.runToEnd();

    f.model->rowAppeared(f.model->chats().back().id());
    ASSERT_TRUE(f.model->isLoadingMore());
    f.scriptDraws(2);
    // A restart before the scheduler runs the pending further page clears isLoadingMore at once.
    f.model->loadChats(); // before the fetch has run
    EXPECT_FALSE(f.model->isLoadingMore());
    f.runToEnd();

    EXPECT_EQ(f.model->chats().size(), 20u);
    EXPECT_EQ(f.model->currentOffset(), 20);
    EXPECT_TRUE(f.model->hasMoreChats());
    // The dropped fetch adds no rows: 20 rows, offset 20, and no "more chats. Total" line.
    EXPECT_EQ(f.timeline->countLinesContaining("more chats. Total"), 0);

    // Paging works again for the new list.
    f.model->rowAppeared(f.model->chats().back().id());
    f.runToEnd();
    EXPECT_EQ(f.model->chats().size(), 23u);
    EXPECT_EQ(f.chatNames().back(), "Chat 23");
}

// One Contacts state: the setup, the answer given during the load, and whether the banner shows
// and in its denied form.
struct BannerCase {
    const char* name;
    ContactsSetup setup;
    ContactsAnswer answerDuringLoad;
    bool shown;
    bool denied;
};

TEST(ContentViewModelTest, ContactsBannerByAuthorizationStatus)
{
    // Only authorized hides the banner. A failing prompt leaves the status undetermined, so the
    // banner shows but not denied. A refusing prompt or a denied store gives the denied form.
    const BannerCase cases[] = {
        {"authorized", ContactsSetup::store, ContactsAnswer::fromStore, false, false},
        {"not determined", ContactsSetup::none, ContactsAnswer::fails, true, false},
        {"denied by the prompt", ContactsSetup::none, ContactsAnswer::fromStore, true, true},
        {"denied store", ContactsSetup::deniedFolder, ContactsAnswer::fromStore, true, true},
    };
    for (const BannerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChatListFixture f(c.setup);
        f.writeChats(testing_support::numberedChats(3));
        f.answer = c.answerDuringLoad;
        f.scriptDraws(1);
        EXPECT_FALSE(f.model->showContactsBanner());
        f.model->loadChats();
        // Checked at 1000 ms, mid-load: the banner stays hidden until the load ends.
        f.env.scheduler->advance(1000ms);
        EXPECT_FALSE(f.model->showContactsBanner()) << "decided only at the end of the load";
        f.runToEnd();
        EXPECT_EQ(f.model->showContactsBanner(), c.shown);
        EXPECT_EQ(f.model->contactsDenied(), c.denied);
        // The denied form points to System Settings. The undetermined form asks for a grant.
        EXPECT_EQ(f.model->bannerDetail(), c.denied ? "Open System Settings to grant Contacts access."
                                                    : "Grant Contacts access so we can show contact names.");
        EXPECT_EQ(f.model->bannerButtonTitle(), c.denied ? "Open Settings" : "Grant Access");
    }
}

TEST(ContentViewModelTest, BannerGrantOpensSettingsWhenDenied)
{
    ChatListFixture f(ContactsSetup::deniedFolder);
    f.writeChats(testing_support::numberedChats(3));
    f.scriptDraws(1);
    f.model->loadChats();
    f.runToEnd();
    ASSERT_TRUE(f.model->contactsDenied());
    const int requests = f.contactsRequests;

    // true means denied, so the tap opens the Contacts privacy pane instead of requesting access
    // again.
    f.model->grantContactsTapped(true);
    f.runToEnd();
    EXPECT_EQ(f.env.systemSettings->opened, std::vector<std::string>{"Privacy_Contacts"});
    EXPECT_EQ(f.contactsRequests, requests) << "no request when only System Settings can help";
    EXPECT_TRUE(f.model->showContactsBanner());
    EXPECT_EQ(f.eventNames().back(), "contacts_banner_grant_clicked");
    EXPECT_EQ(f.lastEvent("contacts_banner_grant_clicked"),
              (nlohmann::json{{"app_version", "1.4.0"}, {"app_build", "42"}}));
}

TEST(ContentViewModelTest, BannerGrantRequestsAccessAndReloadsOnlyWhenGranted)
{
    struct Case {
        const char* name;
        ContactsAnswer answer;
        bool storeAppears;
        bool reloads;
    };
    // Only a store that exists and answers from it counts as a grant that reloads. A refusal
    // without a store or a failing answer leaves the banner up and sends only the click event.
    const Case cases[] = {
        {"granted", ContactsAnswer::fromStore, true, true},
        {"refused", ContactsAnswer::fromStore, false, false},
        {"failed", ContactsAnswer::fails, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatListFixture f(ContactsSetup::none);
        f.writeChats(testing_support::numberedChats(3));
        // The first load's prompt fails, so the banner starts in its undetermined form for every
        // case.
        f.answer = ContactsAnswer::fails;
        f.scriptDraws(1);
        f.model->loadChats();
        f.runToEnd();
        ASSERT_TRUE(f.model->showContactsBanner());
        ASSERT_FALSE(f.model->contactsDenied());

        if (c.storeAppears)
            f.addContactsStore();
        f.answer = c.answer;
        // Only a reloading case needs draws for its new load.
        if (c.reloads)
            f.scriptDraws(1);
        f.env.analytics->events.clear();
        f.model->grantContactsTapped(false);
        f.runToEnd();

        EXPECT_TRUE(f.env.systemSettings->opened.empty());
        EXPECT_EQ(f.model->showContactsBanner(), !c.reloads);
        const std::vector<std::string> expected =
            c.reloads ? std::vector<std::string>{"contacts_banner_grant_clicked", "chats_load_started", "chats_loaded"}
                      : std::vector<std::string>{"contacts_banner_grant_clicked"};
        EXPECT_EQ(f.eventNames(), expected);
        // Three rows either way: a reload brings the same three chats back.
        EXPECT_EQ(f.model->chats().size(), 3u);
    }
}

TEST(ContentViewModelTest, DismissedBannerReturnsAfterTheNextLoad)
{
    ChatListFixture f(ContactsSetup::deniedFolder);
    f.writeChats(testing_support::numberedChats(3));
    f.scriptDraws(1);
    f.model->loadChats();
    f.runToEnd();
    ASSERT_TRUE(f.model->showContactsBanner());

    // Dismissing hides the banner at once and sends its event, with no reload.
    f.model->dismissContactsBanner();
    EXPECT_FALSE(f.model->showContactsBanner());
    EXPECT_EQ(f.eventNames().back(), "contacts_banner_dismissed");
    EXPECT_EQ(f.lastEvent("contacts_banner_dismissed"), (nlohmann::json{{"app_version", "1.4.0"}, {"app_build", "42"}}));

    f.scriptDraws(1);
    f.model->loadChats();
    // Mid-load the dismissed banner stays hidden. The end of the load decides again and brings it
    // back while access is still denied.
    f.env.scheduler->advance(1000ms);
    EXPECT_FALSE(f.model->showContactsBanner()) << "a load leaves the banner alone until its end";
    f.runToEnd();
    EXPECT_TRUE(f.model->showContactsBanner());
}

TEST(ContentViewModelTest, FullDiskAccessSettingsAndTheMainElement)
{
    ChatListFixture f;
    // Before any load the model reports "empty" content.
    EXPECT_EQ(f.model->mainContent(), "empty") << "before the first appearance";
    // Opening the Full Disk Access pane sends no analytics event.
    f.model->openFullDiskAccessSettings();
    EXPECT_EQ(f.env.systemSettings->opened, std::vector<std::string>{"Privacy_AllFiles"});
    EXPECT_TRUE(f.eventNames().empty());

    // Three numbered steps, each a map with "number" and "text" entries, for the permission
    // layout.
    const QVariantList steps = f.model->permissionSteps();
    ASSERT_EQ(steps.size(), 3);
    EXPECT_EQ(steps[0].toMap()["number"].toString(), "1.");
    EXPECT_EQ(steps[0].toMap()["text"].toString(), "Click 'Open System Settings' above");
    EXPECT_EQ(steps[1].toMap()["text"].toString(), "Find 'Murmurex' and toggle it ON");
    EXPECT_EQ(steps[2].toMap()["number"].toString(), "3.");
    EXPECT_EQ(steps[2].toMap()["text"].toString(), "Click 'Try Again' to reload");
}

TEST(ContentViewModelTest, RowsShowNameCountAndStartOfHistory)
{
    ChatListFixture f;
    f.writeChats({{.name = "<b>Book Club</b>", .messageCount = 1234},
                  {.name = std::nullopt, .messageCount = 10, .memberless = true}});
    f.scriptDraws(1);
    f.model->loadChats();
    f.runToEnd();

    ChatList* rows = f.model->chatList();
    ASSERT_EQ(rows->rowCount(), 2);
    const QModelIndex first = rows->index(0);
    // The name is kept as written, markup and all, not stripped.
    EXPECT_EQ(rows->data(first, ChatList::TitleRole).toString(), "<b>Book Club</b>");
    EXPECT_EQ(rows->data(first, ChatList::MessageCountTextRole).toString(), "1234");
    EXPECT_EQ(rows->data(first, ChatList::SinceTextRole).toString(), "Since Dec 28, 2024");
    EXPECT_EQ(rows->data(first, ChatList::ChatIdRole).toLongLong(), f.model->chats()[0].id());
    // chatFromVariant turns the row's ChatRole value back into a chat that must equal the model's
    // first chat.
    EXPECT_EQ(ContentViewModel::chatFromVariant(rows->data(first, ChatList::ChatRole)), f.model->chats()[0]);
    EXPECT_EQ(rows->data(rows->index(1), ChatList::TitleRole).toString(), "Unnamed Group");
}

} // namespace
