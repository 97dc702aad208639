// Reactions received and sent per member, their split by type, and the soft failures of the
// ten statements.
#include "StatisticsTestSupport.h"

#include <gmock/gmock.h>

#include <algorithm>

using data::iMessageHandle;
using data::ReactionBreakdown;
using data::TapbackStats;
using statistics_test::messagesDate;
using statistics_test::Reaction;
using statistics_test::StatementSaboteur;
using statistics_test::StatisticsTest;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// Compares the whole stats vector and every log line against the rich fixture's expectations. A
// change in statement order or in the wording of any log line fails this test, just as a wrong
// figure does.
TEST_F(StatisticsTest, TapbackStatisticsOfEveryMemberThenTheUser)
{
    buildRichChat();
    EXPECT_EQ(database().getTapbackStatistics(rich.chatId, rich.members()), rich.expectedTapbackStats());
    EXPECT_THAT(log->lines(), ElementsAreArray(rich.expectedTapbackLines()));
}

// The result follows the order of the given list, not the fixture's member order, and the user's
// entry (all[3]) is appended every time. The building line counts that entry, so an empty list
// reports 1 participant and carol plus alice report 3.
TEST_F(StatisticsTest, TapbackStatisticsFollowTheGivenMembersAndAlwaysEndWithTheUser)
{
    buildRichChat();
    const auto all = rich.expectedTapbackStats();
    // Each case holds the members to ask about, the stats expected in that order, and the building
    // line the call must print.
    const struct {
        std::vector<iMessageHandle> participants;
        std::vector<TapbackStats> expected;
        const char* buildingLine;
    } cases[] = {
        {{}, {all[3]}, "   🔗 [DB] Building stats for 1 participants..."},
        {{rich.carol, rich.alice}, {all[2], all[0], all[3]}, "   🔗 [DB] Building stats for 3 participants..."},
        // dave left: his figures appear once he is asked about.
        {{rich.dave},
         {{.participantId = rich.dave.id,
           .participantHandle = rich.dave,
           .tapbacksReceived = 3,
           .tapbacksSent = 2,
           .messagesSent = 1,
           .receivedBreakdown = {.loved = 1, .emphasized = 1, .questioned = 1},
           .sentBreakdown = {.liked = 1, .disliked = 1}},
          all[3]},
         "   🔗 [DB] Building stats for 2 participants..."},
    };
    // The log is cleared for each case so that contains() sees only the lines of this call.
    for (const auto& c : cases) {
        log->clear();
        EXPECT_EQ(database().getTapbackStatistics(rich.chatId, c.participants), c.expected);
        EXPECT_TRUE(log->contains(c.buildingLine));
    }
}

// One statement of the ten fails part-way: its line (if it has one) replaces its row lines, and
// only its own figures read 0.
struct FailureCase {
    // Passed to SCOPED_TRACE so that a failure message says which statement was sabotaged.
    const char* name;
    // Leading text of the SQL that the saboteur matches to choose the statement to fail. The
    // breakdown markers include the newline and indentation after the first column, which is what
    // separates "SELECT m.handle_id,\n SUM" from the received count query beginning "SELECT
    // m.handle_id, COUNT".
    const char* marker;
    // The lines that the failure removes, and the line that takes their place (none for the
    // breakdowns, which are skipped silently).
    std::vector<std::string> removedLines;
    // Dereferenced only when removedLines is non-empty, so the four breakdown cases can leave it
    // empty.
    std::optional<std::string> failureLine;
    // Turns the fixture's expected stats into what the call should return once this statement has
    // failed.
    std::function<void(std::vector<TapbackStats>&)> zeroed;
};

// The user's entry is the one with participantId -1. Per-member failures leave it alone, while the
// user's own statements reach it through back().
void forMembers(std::vector<TapbackStats>& stats, const std::function<void(TapbackStats&)>& change)
{
    for (auto& entry : stats)
        if (entry.participantId != -1)
            change(entry);
}

// Each per-member count prints four handle rows and a "Found 4" summary, and its failure replaces
// all five with one error line. Each user count prints one row, and the breakdowns print no rows.
// The text after "failed:" is the message of the interrupted run.
std::vector<FailureCase> failureCases()
{
    // Each row list must appear as one unbroken run in expectedTapbackLines, because the test
    // finds its first line and erases removedLines.size() lines from there.
    const std::vector<std::string> receivedRows = {
        "      Handle 1: 8 tapbacks received", "      Handle 2: 3 tapbacks received", "      Handle 4: 3 tapbacks received",
        "      Handle 99: 3 tapbacks received", "   ✅ [DB] Found 4 participants with tapbacks received"};
    const std::vector<std::string> sentRows = {
        "      Handle 1: 5 tapbacks sent", "      Handle 2: 7 tapbacks sent", "      Handle 4: 2 tapbacks sent",
        "      Handle 99: 2 tapbacks sent", "   ✅ [DB] Found 4 participants who sent tapbacks"};
    const std::vector<std::string> messageRows = {
        "      Handle 1: 5 messages sent", "      Handle 2: 6 messages sent", "      Handle 4: 1 messages sent",
        "      Handle 99: 1 messages sent", "   ✅ [DB] Found 4 participants who sent messages"};
    return {
        {"received", "SELECT m.handle_id, COUNT(r.ROWID)", receivedRows, "   ❌ [DB] Received query failed: interrupted",
         [](auto& s) { forMembers(s, [](TapbackStats& e) { e.tapbacksReceived = 0; }); }},
        {"sent", "SELECT handle_id, COUNT(*) as tapbacks_sent", sentRows, "   ❌ [DB] Sent query failed: interrupted",
         [](auto& s) { forMembers(s, [](TapbackStats& e) { e.tapbacksSent = 0; }); }},
        {"messages", "SELECT handle_id, COUNT(*) as messages_sent", messageRows,
         "   ❌ [DB] Messages query failed: interrupted",
         [](auto& s) { forMembers(s, [](TapbackStats& e) { e.messagesSent = 0; }); }},
        {"meReceived", "SELECT COUNT(r.ROWID) as tapbacks_received", {"      Me: 3 tapbacks received"},
         "   ❌ [DB] Me received query failed: interrupted", [](auto& s) { s.back().tapbacksReceived = 0; }},
        {"meSent", "SELECT COUNT(*) as tapbacks_sent", {"      Me: 5 tapbacks sent"},
         "   ❌ [DB] Me sent query failed: interrupted", [](auto& s) { s.back().tapbacksSent = 0; }},
        {"meMessages", "SELECT COUNT(*) as messages_sent", {"      Me: 1 messages sent"},
         "   ❌ [DB] Me messages query failed: interrupted", [](auto& s) { s.back().messagesSent = 0; }},
        {"receivedByType", "SELECT m.handle_id,\n           SUM", {}, std::nullopt,
         [](auto& s) { forMembers(s, [](TapbackStats& e) { e.receivedBreakdown = {}; }); }},
        {"sentByType", "SELECT handle_id,\n           SUM", {}, std::nullopt,
         [](auto& s) { forMembers(s, [](TapbackStats& e) { e.sentBreakdown = {}; }); }},
        {"meReceivedByType", "SELECT SUM(CASE WHEN r.", {}, std::nullopt,
         [](auto& s) { s.back().receivedBreakdown = {}; }},
        {"meSentByType", "SELECT SUM(CASE WHEN associated_message_type", {}, std::nullopt,
         [](auto& s) { s.back().sentBreakdown = {}; }},
    };
}

// For each case, one statement is sabotaged and the test checks that only its figures became 0.
// The expected log is then rebuilt from the fixture's by splicing in the failure line and
// rewriting the building lines.
TEST_F(StatisticsTest, EachFailingTapbackStatementCountsAsEmptyWithoutFailingTheOthers)
{
    buildRichChat();
    for (const FailureCase& c : failureCases()) {
        SCOPED_TRACE(c.name);
        log->clear();
        // A fresh saboteur is built inside the loop for each case, so one case's sabotage does not
        // carry into the next.
        StatementSaboteur saboteur(database().db());
        saboteur.failRun(c.marker);
        const auto stats = database().getTapbackStatistics(rich.chatId, rich.members());
        // Stops the case unless the saboteur reports exactly one run; otherwise the comparisons
        // below would not be testing the intended failure.
        ASSERT_EQ(saboteur.runsSeen(), 1);

        auto expected = rich.expectedTapbackStats();
        c.zeroed(expected);
        EXPECT_EQ(stats, expected);

        auto lines = rich.expectedTapbackLines();
        // Breakdown cases skip the splice because their failure prints nothing, so only the
        // building lines differ from the fixture's log.
        if (!c.removedLines.empty()) {
            auto first = std::find(lines.begin(), lines.end(), c.removedLines.front());
            ASSERT_NE(first, lines.end());
            // erase returns the position where the removed block began, and the error line goes
            // there; for the "received" case five lines become one.
            first = lines.erase(first, first + static_cast<std::ptrdiff_t>(c.removedLines.size()));
            lines.insert(first, *c.failureLine);
        }
        // The building lines show the figures after the failure.
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto& e = expected[i];
            // The building lines are the expected.size() lines just before the final "complete"
            // line. With four entries, entry 0 is written to lines.size() - 5 and the user's entry
            // to lines.size() - 2.
            lines[lines.size() - 1 - expected.size() + i] =
                "      " + e.displayName() + ": received=" + std::to_string(e.tapbacksReceived) +
                ", sent=" + std::to_string(e.tapbacksSent) + ", messaged=" + std::to_string(e.messagesSent);
        }
        EXPECT_THAT(log->lines(), ElementsAreArray(lines));
    }
}

TEST_F(StatisticsTest, StatementsThatCannotBePreparedPrintSQLitesMessage)
{
    // Without associated_message_guid only the statements that match reactions to their
    // message fail: the received counts and their breakdowns.
    build([this](fixtures::MessagesDbBuilder& b) {
        rich.build(b);
        // After the rename, every statement naming r.associated_message_guid fails to prepare, and
        // its log line carries SQLite's "no such column" text.
        b.exec("ALTER TABLE message RENAME COLUMN associated_message_guid TO reacted_guid");
    });
    auto expected = rich.expectedTapbackStats();
    // Unlike forMembers, this loop also zeroes the user's entry, because the user's received query
    // fails too.
    for (auto& entry : expected) {
        entry.tapbacksReceived = 0;
        entry.receivedBreakdown = {};
    }
    EXPECT_EQ(database().getTapbackStatistics(rich.chatId, rich.members()), expected);
    // No "Found … tapbacks received" line appears. The two breakdown headers are followed by no
    // error line, since breakdown failures are silent.
    EXPECT_THAT(log->lines(),
                ElementsAre("   🎯 [DB] Getting tapback statistics for chat 1", "   📥 [DB] Querying tapbacks received...",
                            "   ❌ [DB] Received query failed: no such column: r.associated_message_guid",
                            "   📤 [DB] Querying tapbacks sent...", "      Handle 1: 5 tapbacks sent",
                            "      Handle 2: 7 tapbacks sent", "      Handle 4: 2 tapbacks sent",
                            "      Handle 99: 2 tapbacks sent", "   ✅ [DB] Found 4 participants who sent tapbacks",
                            "   💬 [DB] Querying messages sent...", "      Handle 1: 5 messages sent",
                            "      Handle 2: 6 messages sent", "      Handle 4: 1 messages sent",
                            "      Handle 99: 1 messages sent", "   ✅ [DB] Found 4 participants who sent messages",
                            "   👤 [DB] Querying 'Me' statistics...",
                            "   ❌ [DB] Me received query failed: no such column: r.associated_message_guid",
                            "      Me: 5 tapbacks sent", "      Me: 1 messages sent",
                            "   🎨 [DB] Querying received tapbacks breakdown by type...",
                            "   🎨 [DB] Querying sent tapbacks breakdown by type...",
                            "   🔗 [DB] Building stats for 4 participants...",
                            "      Alice Liddell: received=0, sent=5, messaged=5",
                            "      (555) 123-4567: received=0, sent=7, messaged=6",
                            "      carol: received=0, sent=0, messaged=0", "      Me: received=0, sent=5, messaged=1",
                            "   ✅ [DB] Tapback statistics complete"));
}

} // namespace
