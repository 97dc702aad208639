// The busiest day and hour of a chat and its quietest and most active senders.
#include "StatisticsTestSupport.h"

#include "data/Statement.h"

#include <gmock/gmock.h>

using data::ActivityMetrics;
using data::iMessageDatabaseError;
using data::iMessageHandle;
using statistics_test::messagesDate;
using statistics_test::Reaction;
using statistics_test::StatementSaboteur;
using statistics_test::StatisticsTest;
using statistics_test::TimeZoneOverride;
using statistics_test::utc;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// The timing line from the count of messages by participant; each expectation appends the
// participant count and the elapsed time.
constexpr const char* kCountsLine = "   ⏱️  [DB] getMessageCountsByParticipant: ";

TEST_F(StatisticsTest, ActivityMetricsOfTheRichChat)
{
    buildRichChat();
    // Both the result and every log line must match what RichChat predicts.
    EXPECT_EQ(database().getActivityMetrics(rich.chatId), rich.expectedActivity());
    EXPECT_THAT(log->lines(), ElementsAreArray(rich.expectedActivityLines()));
}

TEST_F(StatisticsTest, TheBusiestDayIsGroupedByCalendarDayNotByTheJoinTablesTimestamp)
{
    buildRichChat();
    // chat_message_join has a column named message_date, which SQLite prefers over the result
    // alias in GROUP BY: grouped that way, every row is its own group and the "busiest day"
    // holds one message.
    data::Statement byAlias(
        database().db(),
        "    SELECT DATE(m.date / 1000000000 + 978307200, 'unixepoch') as message_date, COUNT(*) as count\n"
        "    FROM message m\n"
        "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
        "    WHERE cmj.chat_id = ?\n"
        "        AND (m.associated_message_type IS NULL OR m.associated_message_type = 0)\n"
        "    GROUP BY message_date\n"
        "    ORDER BY count DESC\n"
        "    LIMIT 1");
    byAlias.bind(1, rich.chatId);
    ASSERT_TRUE(byAlias.step());
    // Column 1 is the count. A top group of 1 shows that the join table's column, not the alias,
    // did the grouping.
    EXPECT_EQ(byAlias.int64(1), 1);

    const auto metrics = database().getActivityMetrics(rich.chatId);
    ASSERT_TRUE(metrics);
    // The real query groups by calendar day and finds 8 messages on 2024-03-02.
    EXPECT_EQ(metrics->mostMessagesInDay, (ActivityMetrics::PeriodCount{utc(2024, 3, 2), 8}));
}

// One chat per case, built from messages (sender, date); sender 0 is the user.
struct Message {
    std::int64_t sender; // handle row id (1 ann, 2 ben), 0 for the user, 99 for a sender without a handle row
    std::int64_t date;
    bool reaction = false; // a reaction to the chat's first message instead of an ordinary message
};

// A case whose lines are empty is the tie case, which is checked by hand in the loop. Lines hold
// the log after the shared header line.
struct ActivityCase {
    const char* name;
    const char* timeZone;
    std::vector<Message> messages;
    std::optional<ActivityMetrics> expected; // handles filled in by index: see run()
    std::vector<std::string> lines;
};

TEST_F(StatisticsTest, ActivityMetricsCases)
{
    // Handles 1 and 2 are ann and ben.
    const iMessageHandle ann{.id = 1, .phoneNumber = "ann@example.com", .countryCode = "us", .service = "iMessage"};
    const iMessageHandle ben{.id = 2, .phoneNumber = "ben@example.com", .countryCode = "us", .service = "iMessage"};
    const iMessageHandle me = iMessageHandle::me();
    // A message time in 2024, from calendar parts, in the form the database stores.
    const auto d = [](int month, int day, int hour, int minute = 0) {
        return messagesDate(2024, month, day, hour, minute);
    };
    // The date and hour texts come from UTC message times and are read back as local time. In the
    // first case ann has two ordinary messages and ben one, plus two reactions. So the day holds
    // 3, 09:00 holds 2, ann is quietest with 2 and ben most active with 3. In Tokyo, 20:00 text
    // read as local is 11:00 UTC, and the day starts at local midnight, 15:00 UTC the day before.
    // In New York, 02:00 on 2024-03-10 does not exist, so the hour falls back to the day, which
    // starts at 05:00 UTC. In São Paulo, midnight on 2018-11-04 does not exist, so there is no day
    // and no record.
    const std::vector<ActivityCase> cases = {
        {"one UTC day",
         "UTC",
         // Reactions are no ordinary messages: they never make a day or an hour busier, but they
         // count for their sender.
         {{1, d(4, 1, 8)}, {2, d(4, 1, 8, 5), true}, {2, d(4, 1, 8, 6), true}, {1, d(4, 1, 9)}, {2, d(4, 1, 9, 30)}},
         ActivityMetrics{{utc(2024, 4, 1), 3}, {utc(2024, 4, 1, 9), 2}, {ann, 2}, {ben, 3}},
         {"      ✅ Most active day: 2024-04-01 with 3 messages", "      ✅ Peak hour: 2024-04-01 09:00:00 with 2 messages",
          std::string(kCountsLine) + "2 participants in 1.00ms", "   ✅ [DB] Activity metrics complete"}},
        {"east of UTC the day is local midnight of the UTC date",
         "Asia/Tokyo",
         {{1, d(4, 1, 20)}, {1, d(4, 1, 20, 30)}},
         ActivityMetrics{{utc(2024, 3, 31, 15), 2}, {utc(2024, 4, 1, 11), 2}, {ann, 2}, {ann, 2}},
         {"      ✅ Most active day: 2024-04-01 with 2 messages", "      ✅ Peak hour: 2024-04-01 20:00:00 with 2 messages",
          std::string(kCountsLine) + "1 participants in 1.00ms", "   ✅ [DB] Activity metrics complete"}},
        {"an hour skipped by daylight saving falls back to the day",
         "America/New_York",
         {{1, messagesDate(2024, 3, 10, 2, 10)}, {0, messagesDate(2024, 3, 10, 2, 20)}},
         ActivityMetrics{{utc(2024, 3, 10, 5), 2}, {utc(2024, 3, 10, 5), 2}, {ann, 1}, {me, 1}},
         {"      ✅ Most active day: 2024-03-10 with 2 messages", "      ⚠️ Could not parse datetime: 2024-03-10 02:00:00",
          std::string(kCountsLine) + "2 participants in 1.00ms", "      ⚠️ [DB] mostInHour is nil - using fallback",
          "   ✅ [DB] Activity metrics complete"}},
        {"a day skipped by daylight saving is no day",
         "America/Sao_Paulo",
         {{1, messagesDate(2018, 11, 4, 12)}},
         std::nullopt,
         {"      ⚠️ Could not parse date: 2018-11-04", "      ✅ Peak hour: 2018-11-04 12:00:00 with 1 messages",
          std::string(kCountsLine) + "1 participants in 1.00ms", "      ⚠️ [DB] mostInDay is nil",
          "   ⚠️ [DB] Activity metrics incomplete, returning nil"}},
        {"only senders without a handle row",
         "UTC",
         {{99, d(4, 2, 10)}},
         std::nullopt,
         {"      ✅ Most active day: 2024-04-02 with 1 messages", "      ✅ Peak hour: 2024-04-02 10:00:00 with 1 messages",
          std::string(kCountsLine) + "0 participants in 1.00ms", "      ⚠️ [DB] No participants found",
          "   ⚠️ [DB] Activity metrics incomplete, returning nil"}},
        {"no message at all",
         "UTC",
         {},
         std::nullopt,
         {"      ⚠️ No results from day query", "      ⚠️ No results from hour query",
          std::string(kCountsLine) + "0 participants in 1.00ms", "      ⚠️ [DB] mostInDay is nil",
          "      ⚠️ [DB] mostInHour is nil - using fallback", "      ⚠️ [DB] No participants found",
          "   ⚠️ [DB] Activity metrics incomplete, returning nil"}},
        {"ties: the first listed is quietest, the last listed most active (the user wins the top)",
         "UTC",
         {{1, d(4, 3, 9)}, {1, d(4, 3, 10)}, {2, d(4, 3, 11)}, {2, d(4, 3, 12)}, {0, d(4, 3, 13)}, {0, d(4, 3, 14)}},
         std::nullopt, // quietest depends on the order of equal counts from the database: checked below
         {}},
    };

    for (const ActivityCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::int64_t chatId = 0;
        // Each case gets a fresh database with one group chat and the handles ann (row 1) and ben
        // (row 2). Reactions point at message row 1.
        build([&](fixtures::MessagesDbBuilder& b) {
            chatId = b.addGroupChat(c.name);
            b.addHandle("ann@example.com");
            b.addHandle("ben@example.com");
            for (const Message& m : c.messages) {
                if (m.reaction)
                    b.addReaction(chatId, m.sender, 1, Reaction::loved, m.date);
                else if (m.sender == 0)
                    b.addTextFromMe(chatId, "mine", m.date);
                else
                    b.addText(chatId, m.sender, "theirs", m.date);
            }
        });
        // Set after the build and before the query, so only the reading of the date texts sees the
        // zone. It lasts for this iteration.
        TimeZoneOverride zone(c.timeZone);
        auto& db = database();
        // The log is cleared after connecting, so connection lines stay out of the expected lines.
        db.connect();
        log->clear();
        const auto metrics = db.getActivityMetrics(chatId);

        // Everyone wrote two messages. The user is listed last among equal counts and so wins the
        // top.
        if (c.lines.empty()) {
            // Everyone wrote two messages.
            ASSERT_TRUE(metrics);
            EXPECT_EQ(metrics->quietestParticipant.messageCount, 2);
            EXPECT_EQ(metrics->mostActiveParticipant, (ActivityMetrics::ParticipantCount{me, 2}));
            // Which sender is quietest follows the database's order of equal counts, so the
            // expectation comes from the same count query instead of a fixed handle.
            const auto counts = db.getMessageCountsByParticipant(chatId);
            EXPECT_EQ(metrics->quietestParticipant.handle, counts[0].handle);
            continue;
        }
        EXPECT_EQ(metrics, c.expected);
        // Every call logs this header first, so the cases list only what follows it.
        std::vector<std::string> lines = {"   📊 [DB] Getting activity metrics..."};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        EXPECT_THAT(log->lines(), ElementsAreArray(lines));
    }
}

TEST_F(StatisticsTest, ActivityMetricsWithAMissingDateOrFailingQueries)
{
    buildRichChat();
    // Clears the log first, so each block compares only the lines of its own call.
    const auto run = [&] {
        log->clear();
        return database().getActivityMetrics(rich.chatId);
    };

    {
        StatementSaboteur saboteur(database().db());
        // Only the hour statement fails, so mostMessagesInHour falls back to the day's value and
        // the record is still complete.
        saboteur.failRun("strftime('%Y-%m-%d %H:00:00'");
        auto expected = rich.expectedActivity();
        expected.mostMessagesInHour = expected.mostMessagesInDay;
        EXPECT_EQ(run(), expected);
        EXPECT_THAT(log->lines(), ElementsAre("   📊 [DB] Getting activity metrics...",
                                              "      ✅ Most active day: 2024-03-02 with 8 messages",
                                              "      ⚠️ Failed to prepare hour query",
                                              std::string(kCountsLine) + "4 participants in 1.00ms",
                                              "      ⚠️ [DB] mostInHour is nil - using fallback",
                                              "   ✅ [DB] Activity metrics complete"));
    }
    {
        StatementSaboteur saboteur(database().db());
        // Without a day there is no record, even though the hour and the counts still run and log.
        saboteur.failRun("DATE(m.date / 1000000000");
        EXPECT_EQ(run(), std::nullopt);
        EXPECT_THAT(log->lines(), ElementsAre("   📊 [DB] Getting activity metrics...",
                                              "      ⚠️ Failed to prepare day query",
                                              "      ✅ Peak hour: 2024-03-01 10:00:00 with 6 messages",
                                              std::string(kCountsLine) + "4 participants in 1.00ms",
                                              "      ⚠️ [DB] mostInDay is nil",
                                              "   ⚠️ [DB] Activity metrics incomplete, returning nil"));
    }
    {
        // The count query is the one failure that is not the activity metrics' own to absorb.
        StatementSaboteur saboteur(database().db());
        saboteur.failRun("FROM handle h\n    INNER JOIN message m");
        // This failure propagates as an error, and the log stops right after the hour line.
        EXPECT_THROW(run(), iMessageDatabaseError);
        EXPECT_THAT(log->lines(), ElementsAre("   📊 [DB] Getting activity metrics...",
                                              "      ✅ Most active day: 2024-03-02 with 8 messages",
                                              "      ✅ Peak hour: 2024-03-01 10:00:00 with 6 messages"));
    }
}

TEST_F(StatisticsTest, MessagesWithoutADateGiveNoDayOrHourText)
{
    std::int64_t chatId = 0;
    build([&](fixtures::MessagesDbBuilder& b) {
        chatId = b.addGroupChat("undated");
        // The text is added with date 0 and then every message's date is set to NULL, so both the
        // day and hour queries return a row without text. The participant count still finds ann.
        b.addText(chatId, b.addHandle("ann@example.com"), "when?", 0);
        b.exec("UPDATE message SET date = NULL");
    });
    EXPECT_EQ(database().getActivityMetrics(chatId), std::nullopt);
    EXPECT_THAT(log->lines(), ElementsAre("   📊 [DB] Getting activity metrics...",
                                          "      ⚠️ No date string returned from query",
                                          "      ⚠️ No datetime string returned from query",
                                          std::string(kCountsLine) + "1 participants in 1.00ms",
                                          "      ⚠️ [DB] mostInDay is nil",
                                          "      ⚠️ [DB] mostInHour is nil - using fallback",
                                          "   ⚠️ [DB] Activity metrics incomplete, returning nil"));
}

} // namespace
