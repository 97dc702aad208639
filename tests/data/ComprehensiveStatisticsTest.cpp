// Everything the group chat screen shows, in its fixed order, with soft and hard failures.
#include "StatisticsTestSupport.h"

#include <gmock/gmock.h>

using data::GroupChatStatistics;
using data::iMessageDatabase;
using data::iMessageDatabaseError;
using data::TapbackStats;
using statistics_test::StatementSaboteur;
using statistics_test::StatisticsTest;
using testing::ElementsAreArray;

namespace {

// Joins groups of expected log lines in the order given, so a test can mirror the order of the
// steps.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Combines RichChat's per-part expectations into the whole record the call should return.
GroupChatStatistics expectedStatistics(const statistics_test::RichChat& rich)
{
    return {.tapbackStats = rich.expectedTapbackStats(),
            .perfectScoreStats = rich.expectedPerfectScores(),
            .activityMetrics = rich.expectedActivity(),
            .totalMessages = statistics_test::RichChat::totalRows,
            .totalTapbacks = 8 + 3 + 0 + 3, // the user's received reactions included
            .participantCount = 3}; // the members only
}

TEST_F(StatisticsTest, ComprehensiveStatisticsRunEveryPartInOrder)
{
    buildRichChat();
    // Not connected yet: the call connects after its first line.
    iMessageDatabase database(std::nullopt, {.clock = clock, .log = log, .home = home.path()});
    // Each clock read moves time by 1ms, so every logged duration is fixed.
    clock->advanceOnEachRead(std::chrono::milliseconds(1));
    log->clear();

    // Built without a path and not yet connected, the call itself must connect. Its connection
    // lines sit between the header and the tapback lines.
    EXPECT_EQ(database.getComprehensiveStatistics(rich.chatId), expectedStatistics(rich));
    EXPECT_THAT(log->lines(),
                ElementsAreArray(concat({
                    {"📊 [DB] Fetching comprehensive statistics for chat " + std::to_string(rich.chatId),
                     "📁 [DB] Attempting to connect to database at: " + chatDbPath().string(),
                     "✅ [DB] Database connection opened successfully"},
                    rich.expectedTapbackLines(),
                    rich.expectedPerfectScoreLines(),
                    rich.expectedActivityLines(),
                    // Five clock readings: the start, two per count of messages by participant.
                    {"✅ [DB] Comprehensive statistics complete in 5.00ms"},
                })));
}

// Renaming the column makes every statement that reads it fail to prepare, which is a soft
// failure. The call still returns a record with zeroed tapback entries, no perfect scores, no
// activity metrics and zero tapbacks. Row and participant counts are kept.
TEST_F(StatisticsTest, SubQueriesThatAllFailSoftlyStillGiveARecord)
{
    // Every tapback, perfect-score and activity statement reads associated_message_type; the
    // participant and count queries do not.
    build([this](fixtures::MessagesDbBuilder& b) {
        rich.build(b);
        b.exec("ALTER TABLE message RENAME COLUMN associated_message_type TO kind");
    });
    auto tapbacks = rich.expectedTapbackStats();
    // Keeps each participant's id and handle and resets every count to its default.
    for (TapbackStats& entry : tapbacks)
        entry = {.participantId = entry.participantId, .participantHandle = entry.participantHandle};

    const GroupChatStatistics expected{.tapbackStats = tapbacks,
                                       .perfectScoreStats = std::nullopt,
                                       .activityMetrics = std::nullopt,
                                       .totalMessages = statistics_test::RichChat::totalRows,
                                       .totalTapbacks = 0,
                                       .participantCount = 3};
    EXPECT_EQ(database().getComprehensiveStatistics(rich.chatId), expected);

    // Builds the log line for a statement that failed because of the missing column; the column
    // name includes its alias where the query uses one.
    const auto failure = [](const char* what, const char* column) {
        return std::string("   ❌ [DB] ") + what + " query failed: no such column: " + column;
    };
    EXPECT_THAT(log->lines(),
                ElementsAreArray(std::vector<std::string>{
                    "📊 [DB] Fetching comprehensive statistics for chat 1",
                    "   🎯 [DB] Getting tapback statistics for chat 1",
                    "   📥 [DB] Querying tapbacks received...",
                    failure("Received", "r.associated_message_type"),
                    "   📤 [DB] Querying tapbacks sent...",
                    failure("Sent", "associated_message_type"),
                    "   💬 [DB] Querying messages sent...",
                    failure("Messages", "associated_message_type"),
                    "   👤 [DB] Querying 'Me' statistics...",
                    failure("Me received", "r.associated_message_type"),
                    failure("Me sent", "associated_message_type"),
                    failure("Me messages", "associated_message_type"),
                    "   🎨 [DB] Querying received tapbacks breakdown by type...",
                    "   🎨 [DB] Querying sent tapbacks breakdown by type...",
                    "   🔗 [DB] Building stats for 4 participants...",
                    "      Alice Liddell: received=0, sent=0, messaged=0",
                    "      (555) 123-4567: received=0, sent=0, messaged=0",
                    "      carol: received=0, sent=0, messaged=0",
                    "      Me: received=0, sent=0, messaged=0",
                    "   ✅ [DB] Tapback statistics complete",
                    "   🎯 [DB] Getting perfect score statistics...",
                    "      Total perfect scores: 0",
                    "   ⏱️  [DB] getMessageCountsByParticipant: 4 participants in 1.00ms",
                    "      Alice Liddell: 0 perfect scores / 11 messages",
                    "      (555) 123-4567: 0 perfect scores / 14 messages",
                    "      carol: 0 perfect scores / 0 messages",
                    "      Me: 0 perfect scores / 7 messages",
                    "   ✅ [DB] Perfect score stats complete: 0 total, 0.00% rate",
                    "   📊 [DB] Getting activity metrics...",
                    "      ⚠️ Failed to prepare day query",
                    "      ⚠️ Failed to prepare hour query",
                    "   ⏱️  [DB] getMessageCountsByParticipant: 4 participants in 1.00ms",
                    "      ⚠️ [DB] mostInDay is nil",
                    "      ⚠️ [DB] mostInHour is nil - using fallback",
                    "   ⚠️ [DB] Activity metrics incomplete, returning nil",
                    "✅ [DB] Comprehensive statistics complete in 5.00ms",
                }));
}

// Each case fails the run-th statement that contains its marker and lists the log lines written
// before the error. The message-count statement runs once for perfect scores and once for
// activity. The row count runs once inside perfect scores and once for the total. So the
// occurrence picks how far the call gets.
TEST_F(StatisticsTest, ParticipantAndCountQueriesFailTheWholeCall)
{
    buildRichChat();
    const auto fetching = "📊 [DB] Fetching comprehensive statistics for chat " + std::to_string(rich.chatId);
    const auto tapbackLines = rich.expectedTapbackLines();
    const auto perfectLines = rich.expectedPerfectScoreLines();
    const auto activityLines = rich.expectedActivityLines();
    const struct {
        const char* name;
        const char* marker;
        int run;
        std::vector<std::string> lines;
    } cases[] = {
        {"participants", "INNER JOIN chat_handle_join chj", 1, {fetching}},
        // The perfect-score step's own count of messages by participant.
        {"perfect-score counts", "FROM handle h\n    INNER JOIN message m", 1,
         concat({{fetching}, tapbackLines, {perfectLines[0], perfectLines[1]}})},
        // The activity step's count, after tapbacks and perfect scores succeeded.
        {"activity counts", "FROM handle h\n    INNER JOIN message m", 2,
         concat({{fetching}, tapbackLines, perfectLines, {activityLines[0], activityLines[1], activityLines[2]}})},
        // The chat's rows: counted inside the perfect scores, then for the total.
        {"perfect-score row count", "SELECT COUNT(*)\n    FROM message m", 1,
         concat({{fetching}, tapbackLines, std::vector<std::string>(perfectLines.begin(), perfectLines.end() - 1)})},
        {"total row count", "SELECT COUNT(*)\n    FROM message m", 2,
         concat({{fetching}, tapbackLines, perfectLines, activityLines})},
    };
    // Each iteration clears the log and makes its own saboteur, which goes out of scope before the
    // next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        StatementSaboteur saboteur(database().db());
        saboteur.failRun(c.marker, c.run);
        try {
            database().getComprehensiveStatistics(rich.chatId);
            // Reached only when nothing was thrown.
            ADD_FAILURE() << "no error";
        } catch (const iMessageDatabaseError& error) {
            // Every forced failure must come out as the same query error, whichever step it hit.
            EXPECT_EQ(error, iMessageDatabaseError::queryFailed("interrupted"));
        }
        EXPECT_THAT(log->lines(), ElementsAreArray(c.lines));
    }
}

TEST_F(StatisticsTest, AConnectionFailureEndsTheCallBeforeAnyQuery)
{
    // No database file exists under this home, so connecting fails.
    iMessageDatabase database(std::nullopt, {.clock = clock, .log = log, .home = home.path()});
    log->clear();
    try {
        database.getComprehensiveStatistics(1);
        FAIL() << "no error";
    } catch (const iMessageDatabaseError& error) {
        // The connection error propagates as databaseNotFound, and the log ends with the
        // missing-path line, before any statistics query.
        EXPECT_EQ(error, iMessageDatabaseError::databaseNotFound());
    }
    EXPECT_THAT(log->lines(),
                ElementsAreArray(std::vector<std::string>{
                    "📊 [DB] Fetching comprehensive statistics for chat 1",
                    "📁 [DB] Attempting to connect to database at: " + chatDbPath().string(),
                    "❌ [DB] Failed to open database with error code: 14",
                    "❌ [DB] Database file does not exist at path: " + chatDbPath().string(),
                }));
}

} // namespace
