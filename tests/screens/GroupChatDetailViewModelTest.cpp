/*
 * Tests drive the group chat screen's view model through a fixture with a manual scheduler.
 * onAppearAction starts a load, scheduler advances or runToEnd move simulated time, and the
 * fixture's story collects timestamped log lines, loading steps and analytics events. The cases
 * check the timeline with and without perfect scores, timing text under a comma locale, and
 * failures at each stage ending in the error view. They also cover empty and unnamed chats, a
 * reload on each appearance, staleness of an overlapped load, participant links and error texts.
 * Small helpers flatten participant counts and phrase lists into plain vectors for comparison.
 */
#include "ChatListFixture.h"
#include "GroupChatDetailFixture.h"
#include "QtPrinters.h"
#include "ScopedIcuLocale.h"
#include "screens/GroupChatDetailViewModel.h"
#include "screens/LoadingPhrases.h"
#include "screens/ParticipantDetailViewModel.h"
#include "screens/StatisticsLoadFailure.h"
#include "data/iMessageDatabaseError.h"
#include "fixtures/CommaDecimalLocale.h"

#include <QJSEngine>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using testing_support::DetailChatShape;
using testing_support::FailingOpener;
using testing_support::GroupChatDetailFixture;

namespace {

using namespace std::chrono_literals;

// Each name between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE.
const std::string kFoundNames = "Found \u2068(555) 123-4567\u2069, \u2068Ann Lee\u2069, \u2068carol\u2069";

// The expected step text is the first phrase of each list. The list must not be empty, since
// front() on an empty QStringList is undefined.
std::string phrase(const QStringList& phrases)
{
    return phrases.front().toStdString();
}

// The ids are kept in the model's order, with -1 standing for the user, so a comparison checks the
// sort as well as membership.
std::vector<std::int64_t> countIds(const screens::GroupChatDetailViewModel& model)
{
    std::vector<std::int64_t> ids;
    for (const auto& count : model.participantCounts())
        ids.push_back(count.handle.id);
    return ids;
}

// These counts include reactions as rows. With Carol's perfect-score reaction, Bob's 3 messages
// plus 1 reaction give 4, and Carol's 1 plus 1 gives 2.
std::vector<std::int64_t> countValues(const screens::GroupChatDetailViewModel& model)
{
    std::vector<std::int64_t> values;
    for (const auto& count : model.participantCounts())
        values.push_back(count.messageCount);
    return values;
}

// One whole load of the chat with its perfect score, from an appearance at start.
std::vector<std::string> loadWithPerfectScore(std::int64_t start)
{
    // Offsets are milliseconds after the appearance. Counts arrive at 400, statistics start at
    // 1000, reactions are counted at 1300, perfect scores at 1800, the queries finish at 2300 and
    // the loaded event follows at 2600.
    const std::vector<std::pair<std::int64_t, std::string>> entries = {
        {0, "event chat_detail_viewed"},
        {0, "🚀 [Detail] Loading stats for chat: Friends"},
        {0, "step 🔗 Connecting to database"},
        {400, "📊 [Detail] Fetching participant counts..."},
        {400, "step 👥 " + kFoundNames},
        {1000, "📈 [Detail] Fetching comprehensive statistics..."},
        {1000, "step 📅 " + phrase(screens::phrases::analyzingHistory())},
        {1300, "step 👍 " + phrase(screens::phrases::countingReactions())},
        {1800, "step ⭐ " + phrase(screens::phrases::foundPerfectScores("1"))},
        {2300, "⚡️ [Detail] Database queries complete in 2300.00ms, updating UI..."},
        {2300, "step ✅ Statistics ready"},
        {2600, "event chat_detail_loaded"},
        {2600, "✅ [Detail] UI updated in 2600.00ms total"},
    };
    std::vector<std::string> story;
    // Only the leading timestamp is shifted; the durations inside the text stay relative. A load
    // starting at 7600 still logs "2300.00ms" at 9900.
    for (const auto& [at, text] : entries)
        story.push_back(std::to_string(start + at) + " " + text);
    return story;
}

TEST(GroupChatDetailViewModelTest, LoadTimelineWithAndWithoutPerfectScores)
{
    struct Case {
        bool perfectScore;
        std::vector<std::string> story;
        std::vector<std::int64_t> counts; // sorted: the user, Bob, Ann, Carol
    };
    // Without a perfect score the reaction-counting step is absent, so each later stage lands 500
    // ms sooner: the queries finish at 1800 and the load completes at 2100.
    const Case cases[] = {
        {true, loadWithPerfectScore(0), {5, 4, 3, 2}},
        {false,
         {"0 event chat_detail_viewed", "0 🚀 [Detail] Loading stats for chat: Friends",
          "0 step 🔗 Connecting to database", "400 📊 [Detail] Fetching participant counts...",
          "400 step 👥 " + kFoundNames, "1000 📈 [Detail] Fetching comprehensive statistics...",
          "1000 step 📅 " + phrase(screens::phrases::analyzingHistory()),
          "1300 step ⭐ " + phrase(screens::phrases::foundPerfectScores("0")),
          "1800 ⚡️ [Detail] Database queries complete in 1800.00ms, updating UI...", "1800 step ✅ Statistics ready",
          "2100 event chat_detail_loaded", "2100 ✅ [Detail] UI updated in 2100.00ms total"},
         {5, 4, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perfectScore ? "with a perfect score" : "without perfect scores");
        GroupChatDetailFixture f({.perfectScore = c.perfectScore});
        screens::GroupChatDetailViewModel& model = *f.model;
        EXPECT_EQ(model.mainContent(), "loading") << "a new screen starts in loading";

        model.onAppearAction();
        // At 400 ms the count query has finished but the statistics query has not started.
        f.env.scheduler->advance(400ms);
        // Counts are in, still behind the loading screen.
        EXPECT_EQ(countIds(model), (std::vector<std::int64_t>{-1, f.chat.participants[1].id,
                                                              f.chat.participants[0].id, f.chat.participants[2].id}));
        EXPECT_EQ(countValues(model), c.counts);
        EXPECT_EQ(model.mainContent(), "loading");
        EXPECT_FALSE(model.statistics());
        // At 1300 ms in total, the statistics are stored before the UI switch that happens later
        // in the timeline.
        f.env.scheduler->advance(900ms);
        EXPECT_TRUE(model.statistics()) << "stored while the loading screen still covers it";
        EXPECT_TRUE(model.isLoading());
        f.runToEnd();

        EXPECT_EQ(f.story(), c.story);
        EXPECT_FALSE(model.isLoading());
        EXPECT_EQ(model.mainContent(), "content");
        EXPECT_FALSE(model.errorMessage());
        EXPECT_EQ(model.loadingViewModel()->currentOperation(), "All done!");
        // The viewed event counts only the chat's 3 members. The loaded event counts the 4
        // statistics entries, which include the user.
        EXPECT_EQ(f.lastEvent("chat_detail_viewed"), (nlohmann::json{{"participant_count", 3}}));
        EXPECT_EQ(f.lastEvent("chat_detail_loaded"),
                  (nlohmann::json{{"participant_count", 4}, {"has_perfect_scores", c.perfectScore}}));
        EXPECT_EQ(f.env.analytics->events.front().properties.value("app_version", ""), "1.4.0");
    }
}

// The app runs under the user's C locale, which Qt sets from the environment.
TEST(GroupChatDetailViewModelTest, TimingLinesKeepADecimalPointUnderACommaLocale)
{
    // Under a decimal-comma locale the story must match the point locale's exactly, so "2300.00ms"
    // keeps its point.
    fixtures::CommaDecimalLocale german;
    GroupChatDetailFixture f({.perfectScore = true});
    f.model->onAppearAction();
    f.runToEnd();
    EXPECT_EQ(f.story(), loadWithPerfectScore(0));
}

TEST(GroupChatDetailViewModelTest, FailuresShowTheErrorAndReportIt)
{
    // Error 0 is the query failure, as the error-text cases at the end of this file show.
    const std::string errorCase0 =
        "Failed to load statistics: The operation couldn\u2019t be completed. (Murmurex.iMessageDatabaseError error 0.)";
    struct Case {
        std::string name;
        std::shared_ptr<platform::SqliteOpener> opener;
        std::function<void(GroupChatDetailFixture&)> before; // before the load
        std::function<void(GroupChatDetailFixture&)> afterCounts; // once the counts are in
        std::string message;
        std::int64_t failedAt;
        std::size_t keptCounts;
    };
    // A missing file fails as error 2, a throwing opener passes its message through, and a dropped
    // join table breaks the count query at 400 ms. Dropping chat_handle_join after the counts
    // breaks only the statistics stage, which reports at 1300 ms with all 4 counts kept.
    const Case cases[] = {
        {"no database file", nullptr, [](auto& f) { std::filesystem::remove(f.chatDb()); }, nullptr,
         "Failed to load statistics: The operation couldn\u2019t be completed. (Murmurex.iMessageDatabaseError error 2.)",
         400, 0},
        {"the open throws", std::make_shared<FailingOpener>(0), nullptr, nullptr,
         "Failed to load statistics: the disk went away", 400, 0},
        {"count query fails", nullptr, [](auto& f) { f.dropTable("chat_message_join"); }, nullptr, errorCase0, 400, 0},
        {"statistics fail after the counts", nullptr, nullptr, [](auto& f) { f.dropTable("chat_handle_join"); },
         errorCase0, 1300, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null opener leaves the fixture's default in place; only the throwing case supplies its
        // own.
        GroupChatDetailFixture f({}, c.opener);
        if (c.before)
            c.before(f);
        f.model->onAppearAction();
        // 500 ms is past the count stage at 400 but before the statistics query, so a table
        // dropped now only affects the later stage.
        f.env.scheduler->advance(500ms);
        if (c.afterCounts)
            c.afterCounts(f);
        f.runToEnd();

        EXPECT_EQ(f.model->errorMessage(), c.message);
        EXPECT_FALSE(f.model->isLoading());
        EXPECT_EQ(f.model->mainContent(), "error") << "the error hides counts already stored";
        // The counts already fetched stay stored even though the error view hides them.
        EXPECT_EQ(f.model->participantCounts().size(), c.keptCounts);
        EXPECT_EQ(f.eventNames(), (std::vector<std::string>{"chat_detail_viewed", "chat_detail_load_error"}));
        // The error event carries no properties, unlike the viewed and loaded events.
        EXPECT_EQ(f.lastEvent("chat_detail_load_error"), nlohmann::json::object());
        // The error is the end: no line, and the loading screen keeps its last step.
        EXPECT_EQ(f.story().back(), std::to_string(c.failedAt) + " event chat_detail_load_error");
        // A failed load never logs the queries-complete timing line.
        EXPECT_EQ(f.timeline->countLinesContaining("[Detail] Database queries complete"), 0);
    }
}

TEST(GroupChatDetailViewModelTest, AFailureEscapingAStepEndsInTheErrorView)
{
    // With phrase draws left unscripted, the first random draw comes at the 1000 ms statistics
    // step. It throws outside the database calls, and the load still turns the throw into the
    // error view and a UI warning line.
    GroupChatDetailFixture f({.scriptPhrases = false});
    f.model->onAppearAction();
    f.runToEnd();
    EXPECT_EQ(f.model->errorMessage(), "Failed to load statistics: random draw not scripted");
    EXPECT_EQ(f.model->mainContent(), "error");
    EXPECT_TRUE(f.timeline->hasLine("⚠️ [UI] loadStatistics: random draw not scripted"));
    EXPECT_EQ(f.eventNames(), (std::vector<std::string>{"chat_detail_viewed", "chat_detail_load_error"}));
    EXPECT_EQ(f.story().back(), "1000 event chat_detail_load_error");
}

TEST(GroupChatDetailViewModelTest, ChatWithoutMessagesEndsEmpty)
{
    // A chat without messages reports 0 participants when loaded, though the viewed event still
    // counts its 3 members.
    GroupChatDetailFixture f({.empty = true});
    f.model->onAppearAction();
    f.runToEnd();
    EXPECT_EQ(f.model->mainContent(), "empty");
    EXPECT_FALSE(f.model->errorMessage());
    EXPECT_EQ(f.lastEvent("chat_detail_viewed"), (nlohmann::json{{"participant_count", 3}}));
    EXPECT_EQ(f.lastEvent("chat_detail_loaded"),
              (nlohmann::json{{"participant_count", 0}, {"has_perfect_scores", false}}));
    // The second line at or after 400 ms is the counts step, whose name list is empty.
    EXPECT_EQ(f.storyFrom(400)[1], "400 step 👥 Found ") << "the loading screen names nobody";
}

TEST(GroupChatDetailViewModelTest, ChatWithoutNameIsNamedByItsParticipants)
{
    // The composed title lists the names in a different order from the Found step, and each name
    // is wrapped in its own isolate pair.
    GroupChatDetailFixture f({.name = std::nullopt});
    const std::string title = "\u2068Ann Lee\u2069, \u2068carol\u2069, \u2068(555) 123-4567\u2069";
    EXPECT_EQ(f.model->title(), QString::fromStdString(title));
    f.model->onAppearAction();
    EXPECT_TRUE(f.timeline->hasLine("\n🚀 [Detail] Loading stats for chat: " + title));
}

TEST(GroupChatDetailViewModelTest, ChatWithoutNameOrMembersUsesEachFallback)
{
    // A chat without name or members takes two different fallbacks: "Group Chat" as the title and
    // "Unknown" in the log line.
    GroupChatDetailFixture f({.name = std::nullopt, .memberless = true});
    EXPECT_EQ(f.model->title(), "Group Chat");
    f.model->onAppearAction();
    EXPECT_TRUE(f.timeline->hasLine("\n🚀 [Detail] Loading stats for chat: Unknown"));
    f.env.scheduler->drain();
    // Without members, the loading step after the first tasks names no one and shows this text
    // instead.
    EXPECT_EQ(f.model->loadingViewModel()->currentOperation(), "Opening this chat...");
    f.runToEnd();
    EXPECT_EQ(f.model->mainContent(), "content");
}

TEST(GroupChatDetailViewModelTest, EveryAppearanceLoadsEverythingAgain)
{
    GroupChatDetailFixture f;
    f.model->onAppearAction();
    f.runToEnd();
    EXPECT_EQ(f.story(), loadWithPerfectScore(0));
    // The first load ends at 2600, so the second appearance comes at 2600 + 5000 = 7600.
    f.env.scheduler->advance(5000ms);

    // Back from the participant screen.
    f.model->onAppearAction();
    EXPECT_EQ(f.model->mainContent(), "loading");
    // The old counts stay visible to callers until the new count query replaces them.
    EXPECT_EQ(f.model->participantCounts().size(), 4u) << "kept until the new load replaces them";
    EXPECT_TRUE(f.model->loadingViewModel()->messages().empty()) << "the loading screen starts over";
    f.runToEnd();

    // The reload repeats every stage with the same offsets, shifted to start at 7600.
    EXPECT_EQ(f.storyFrom(7600), loadWithPerfectScore(7600)) << "the whole load again, pauses included";
    EXPECT_EQ(f.eventNames(), (std::vector<std::string>{"chat_detail_viewed", "chat_detail_loaded",
                                                        "chat_detail_viewed", "chat_detail_loaded"}));
    EXPECT_EQ(f.model->mainContent(), "content");
}

TEST(GroupChatDetailViewModelTest, AnAppearanceDuringALoadMakesItStale)
{
    // The second appearance lands in each stage in turn: before counts, at counts, at statistics,
    // at reactions, at completion, and between completion at 2300 and the loaded event at 2600.
    for (const std::int64_t secondAt : {0, 200, 400, 1000, 1300, 2300, 2500}) {
        SCOPED_TRACE("second appearance at " + std::to_string(secondAt));
        GroupChatDetailFixture f;
        f.model->onAppearAction();
        f.env.scheduler->advance(std::chrono::milliseconds(secondAt));
        const std::size_t before = f.story().size();
        f.model->onAppearAction();
        f.runToEnd();

        // From the second appearance on, only the second load writes, steps and reports.
        const std::vector<std::string> story = f.story();
        // Only lines written after the second appearance are compared; the first load's earlier
        // lines stay in the story before them.
        EXPECT_EQ(std::vector<std::string>(story.begin() + static_cast<std::ptrdiff_t>(before), story.end()),
                  loadWithPerfectScore(secondAt));
        EXPECT_EQ(f.eventNames(), (std::vector<std::string>{"chat_detail_viewed", "chat_detail_viewed",
                                                            "chat_detail_loaded"}));
        // The first load's steps add nothing to the restarted loading screen.
        EXPECT_EQ(f.model->loadingViewModel()->messages().size(), 5u);
        EXPECT_EQ(f.model->mainContent(), "content");
    }
}

TEST(GroupChatDetailViewModelTest, ParticipantLinksFindTheFirstStatisticsEntry)
{
    GroupChatDetailFixture f;
    const std::int64_t bob = f.chat.participants[1].id;
    // Links need loaded statistics, so any handle gives null before a load.
    EXPECT_EQ(f.model->participantDetailForHandle(bob), nullptr) << "no statistics yet";
    f.model->onAppearAction();
    f.runToEnd();

    std::unique_ptr<QObject> detail(f.model->participantDetailForHandle(bob));
    ASSERT_NE(qobject_cast<screens::ParticipantDetailViewModel*>(detail.get()), nullptr);
    // The screen model is handed over with JavaScript ownership and no parent, so a QML engine may
    // collect it. Here the unique_ptr deletes it instead.
    EXPECT_EQ(QJSEngine::objectOwnership(detail.get()), QJSEngine::JavaScriptOwnership);
    EXPECT_EQ(detail->parent(), nullptr);
    std::unique_ptr<QObject> me(f.model->participantDetailForHandle(-1));
    EXPECT_NE(me, nullptr) << "the user's entry is a link too";
    // A handle that matches no statistics entry gives null, not an empty screen.
    EXPECT_EQ(f.model->participantDetailForHandle(4242), nullptr);

    // There are four entries: the user plus the three members who wrote.
    const int entries = static_cast<int>(f.model->statistics()->tapbackStats.size());
    EXPECT_EQ(entries, 4);
    std::unique_ptr<QObject> last(f.model->participantDetailForStats(entries - 1));
    EXPECT_NE(last, nullptr);
    // Valid stats indexes run from 0 to entries - 1. Both 4 and -1 give null.
    EXPECT_EQ(f.model->participantDetailForStats(entries), nullptr);
    EXPECT_EQ(f.model->participantDetailForStats(-1), nullptr);
}

// What the participant screen shows of the chat: the chat's name, the total of its rank
// captions and the chat's perfect-score messages that are the participant's own.
TEST(GroupChatDetailViewModelTest, TheParticipantScreenGetsTheChatsNameTotalAndPerfectScores)
{
    testing_support::ScopedIcuLocale english("en_US");
    // Ann and Dave are positions in the fixture's participants list. me is a marker that is turned
    // into the handle -1 below.
    const int ann = 0, dave = 3, me = -1; // members by their place; the user
    struct Case {
        const char* what;
        DetailChatShape shape;
        int opened;
        const char* chatLine;
        std::vector<std::string> captions;
        std::vector<std::string> perfectScores; // card texts
    };
    // Silent Dave adds a fifth member who never wrote, so only four are ranked and his place is
    // written as "Rank 5 of 4".
    const Case cases[] = {
        // Four wrote (Bob, Ann, Carol and the user); Dave, who never wrote, is the fifth.
        {"a member who never writes ranks below the total", {.silentMember = true}, dave, "in \u2068Friends\u2069",
         {"Rank 5 of 4", "Rank 5 of 4", "Rank 5 of 4"}, {}},
        {"the user's message that every member reacted to", {.silentMember = true}, me, "in \u2068Friends\u2069",
         {"Rank 1 of 4", "Rank 1 of 4", "Rank 4 of 4", "Rank 1 of 4"}, {"Big news"}},
        {"a perfect score of someone else", {.silentMember = true}, ann, "in \u2068Friends\u2069",
         {"Rank 3 of 4", "Rank 2 of 4", "Rank 1 of 4", "Rank 2 of 4"}, {}},
        {"a chat named by its members", {.name = std::nullopt, .silentMember = true}, me,
         // The composed title isolates each name, and the line isolates the title.
         "in \u2068\u2068Ann Lee\u2069, \u2068carol\u2069, \u2068dave\u2069 & 1 more\u2069",
         {"Rank 1 of 4", "Rank 1 of 4", "Rank 4 of 4", "Rank 1 of 4"}, {"Big news"}},
        {"a chat without name or members", {.name = std::nullopt, .memberless = true}, me, "in \u2068Group Chat\u2069",
         {"Rank 1 of 4", "Rank 1 of 4", "Rank 1 of 4", "Rank 1 of 4"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GroupChatDetailFixture f(c.shape);
        f.model->onAppearAction();
        f.runToEnd();
        // The marker maps to the user's handle -1; every other case looks up the member's real id
        // by position.
        const std::int64_t handle = c.opened == me ? -1 : f.chat.participants.at(static_cast<std::size_t>(c.opened)).id;
        std::unique_ptr<QObject> detail(f.model->participantDetailForHandle(handle));
        const auto* participant = qobject_cast<screens::ParticipantDetailViewModel*>(detail.get());
        ASSERT_NE(participant, nullptr);

        EXPECT_EQ(participant->overview().chatLine.toStdString(), c.chatLine);
        std::vector<std::string> captions;
        for (const auto& row : participant->rankingRows())
            captions.push_back(row.caption.toStdString());
        EXPECT_EQ(captions, c.captions);
        std::vector<std::string> perfectScores;
        for (const auto& card : participant->perfectScores().cards)
            perfectScores.push_back(card.text.value_or(QStringLiteral("(media)")).toStdString());
        EXPECT_EQ(perfectScores, c.perfectScores);
    }
}

TEST(GroupChatDetailViewModelTest, LoadErrorTexts)
{
    using data::iMessageDatabaseError;
    const std::string generic = "Failed to load statistics: The operation couldn\u2019t be completed. "
                                "(Murmurex.iMessageDatabaseError error ";
    struct Case {
        std::exception_ptr error;
        std::string expected;
    };
    // The database errors format as the generic text followed by their code: query failure 0,
    // connection failure 1, missing database 2, permission denied 3. Any other exception
    // contributes its own message after the prefix.
    const Case cases[] = {
        {std::make_exception_ptr(iMessageDatabaseError::queryFailed("no such table: chat")), generic + "0.)"},
        {std::make_exception_ptr(iMessageDatabaseError::connectionFailed()), generic + "1.)"},
        {std::make_exception_ptr(iMessageDatabaseError::databaseNotFound()), generic + "2.)"},
        {std::make_exception_ptr(iMessageDatabaseError::permissionDenied()), generic + "3.)"},
        {std::make_exception_ptr(std::runtime_error("disk I/O error")), "Failed to load statistics: disk I/O error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screens::statisticsLoadErrorMessage(c.error), c.expected);
}

} // namespace
