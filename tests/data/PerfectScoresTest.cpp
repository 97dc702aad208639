// Perfect scores: messages that drew a reaction from as many people as the chat has members.
#include "StatisticsTestSupport.h"
#include "fixtures/CommaDecimalLocale.h"

#include <gmock/gmock.h>

using data::iMessageDatabaseError;
using data::iMessageHandle;
using data::PerfectScoreMessage;
using data::PerfectScoreStats;
using statistics_test::messagesDate;
using statistics_test::Reaction;
using statistics_test::StatementSaboteur;
using statistics_test::StatisticsTest;
using statistics_test::utc;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

TEST_F(StatisticsTest, PerfectScoreStatsOfTheRichChat)
{
    buildRichChat();
    // The last argument is the member count, 3, matching rich.members(). The expected stats and
    // log lines both come from the fixture.
    const auto stats = database().getPerfectScoreStats(rich.chatId, rich.members(), 3);
    ASSERT_TRUE(stats);
    EXPECT_EQ(*stats, rich.expectedPerfectScores());
    EXPECT_THAT(log->lines(), ElementsAreArray(rich.expectedPerfectScoreLines()));
}

TEST_F(StatisticsTest, PerfectScoreMessagesByThreshold)
{
    buildRichChat();
    // top holds the messages that reached three reactors. withThreshold stamps each message with
    // the threshold under test, because totalParticipants in every returned message echoes the
    // threshold passed in.
    const auto top = rich.expectedPerfectScores().topMessages;
    const auto withThreshold = [](std::vector<PerfectScoreMessage> messages, std::int64_t threshold) {
        for (auto& message : messages)
            message.totalParticipants = threshold;
        return messages;
    };
    auto fromOne = withThreshold(top, 1);
    // Below the three-reactor messages: a1 with two reactors, then m4 (one reactor, NULL text).
    fromOne.push_back({rich.aliceDay2[0], "alice 0", rich.alice, 2, 1, utc(2024, 3, 2, 16, 0)});
    fromOne.push_back({rich.m4, std::nullopt, rich.alice, 1, 1, utc(2024, 3, 1, 10, 3)});

    // Raising the threshold narrows the list: only top[0] has four reactors, and none has five.
    // Lowering it to 1 appends the two-reactor and one-reactor messages after the top ones.
    const struct {
        std::int64_t threshold;
        std::vector<PerfectScoreMessage> expected;
    } cases[] = {
        {5, {}},
        {4, {top[0]}},
        {3, top},
        {1, fromOne},
        // Nobody to react: nothing qualifies, unreacted messages included.
        {0, {}},
        {-1, {}},
    };
    for (const auto& c : cases) {
        log->clear();
        EXPECT_EQ(database().getPerfectScoreMessages(rich.chatId, c.threshold), withThreshold(c.expected, c.threshold))
            << c.threshold;
        // getPerfectScoreMessages on its own writes nothing to the log, unlike
        // getPerfectScoreStats.
        EXPECT_TRUE(log->lines().empty());
    }
}

TEST_F(StatisticsTest, AChatWithoutMembersHasNoPerfectScores)
{
    std::int64_t chatId = 0;
    build([&](fixtures::MessagesDbBuilder& b) {
        chatId = b.addGroupChat("nobody left");
        const auto dana = b.addHandle("dana@example.com");
        b.addText(chatId, dana, "anyone?", messagesDate(2024, 5, 1, 9));
        b.addTextFromMe(chatId, "hello?", messagesDate(2024, 5, 1, 10));
    });
    // With no members and a threshold of 0, the result is std::nullopt, yet every log step still
    // runs. It logs the total, the participant counts (dana and the user), a line for the user
    // alone, and the completion line at 0.00%.
    EXPECT_EQ(database().getPerfectScoreStats(chatId, {}, 0), std::nullopt);
    EXPECT_THAT(log->lines(), ElementsAre("   🎯 [DB] Getting perfect score statistics...",
                                          "      Total perfect scores: 0",
                                          "   ⏱️  [DB] getMessageCountsByParticipant: 2 participants in 1.00ms",
                                          "      Me: 0 perfect scores / 1 messages",
                                          "   ✅ [DB] Perfect score stats complete: 0 total, 0.00% rate"));
}

TEST_F(StatisticsTest, NoQualifyingMessageGivesNothingButStillPrintsTheCompletionLine)
{
    std::int64_t chatId = 0;
    iMessageHandle erin;
    build([&](fixtures::MessagesDbBuilder& b) {
        chatId = b.addGroupChat("quiet");
        erin = statistics_test::handle(b.addHandle("erin@example.com"), "erin@example.com");
        const auto frank = b.addHandle("frank@example.com");
        b.addMember(chatId, erin.id);
        b.addMember(chatId, frank);
        const auto hello = b.addText(chatId, erin.id, "hello", messagesDate(2024, 5, 1, 9));
        // One reactor, the user, against two members: not enough.
        b.addReaction(chatId, 0, hello, Reaction::loved, messagesDate(2024, 5, 1, 10));
        // The second tapback is also from the user, so it adds no second reactor and the count
        // stays at one against two members.
        b.addReaction(chatId, 0, hello, Reaction::liked, messagesDate(2024, 5, 1, 11), "p:1/");
    });
    // frank's handle is read back through getChatParticipants, so its fields are exactly what the
    // data layer returns. The log is cleared afterwards so that only the stats lines are checked.
    const iMessageHandle frank = database().getChatParticipants(chatId)[1];
    log->clear();
    EXPECT_EQ(database().getPerfectScoreStats(chatId, {erin, frank}, 2), std::nullopt);
    // The participant count line says 2, meaning erin and the user. frank wrote nothing, yet as a
    // member he still gets a line, with 0 messages.
    EXPECT_THAT(log->lines(), ElementsAre("   🎯 [DB] Getting perfect score statistics...",
                                          "      Total perfect scores: 0",
                                          "   ⏱️  [DB] getMessageCountsByParticipant: 2 participants in 1.00ms",
                                          "      erin: 0 perfect scores / 1 messages",
                                          "      frank: 0 perfect scores / 0 messages",
                                          "      Me: 0 perfect scores / 2 messages",
                                          "   ✅ [DB] Perfect score stats complete: 0 total, 0.00% rate"));
}

// A damaged date is read like a missing one (the reference date), never as an overflowed time.
TEST_F(StatisticsTest, APerfectScoreWithADamagedDateGetsTheDateOfAMissingOne)
{
    // Each value is either far too large to convert to a time, one of the two int64 extremes, or
    // absent.
    const std::vector<std::string> values{"9e999", "-9e999", "1e30", "9223372036854775807", "-9223372036854775808",
                                          "NULL"};
    struct Chat {
        std::int64_t id = 0, hello = 0;
    };
    std::vector<Chat> chats;
    iMessageHandle erin;
    build([&](fixtures::MessagesDbBuilder& b) {
        erin = statistics_test::handle(b.addHandle("erin@example.com"), "erin@example.com");
        for (const auto& value : values) {
            // Each chat has erin as its only member and threshold 1, so her message, with one
            // reactor, qualifies in every chat.
            Chat chat{.id = b.addGroupChat("damaged " + value)};
            b.addMember(chat.id, erin.id);
            chat.hello = b.addText(chat.id, erin.id, "hello", messagesDate(2024, 5, 1, 9));
            b.addReaction(chat.id, 0, chat.hello, Reaction::loved, messagesDate(2024, 5, 1, 10));
            // The date is overwritten after the reaction is added, so only the reacted message's
            // own date is damaged.
            b.exec("UPDATE message SET date = " + value + " WHERE ROWID = " + std::to_string(chat.hello));
            chats.push_back(chat);
        }
    });
    // Every damaged value must come out as utc(2001, 1, 1), the same date a missing one reads as.
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_THAT(database().getPerfectScoreMessages(chats[i].id, 1),
                    ElementsAre(PerfectScoreMessage{chats[i].hello, "hello", erin, 1, 1, utc(2001, 1, 1)}))
            << values[i];
}

// In a one-member chat, each of the user's two messages draws one reactor, so both are perfect
// scores. The rate is 2 scores over all 4 rows in the chat, the two messages plus the two
// reactions, giving 50%. gina's two messages in scoresByParticipant are her reactions.
TEST_F(StatisticsTest, EqualReactorCountsListTheNewerMessageFirstAndTheUsersMessagesCountForTheUser)
{
    std::int64_t chatId = 0, older = 0, newer = 0;
    iMessageHandle gina;
    build([&](fixtures::MessagesDbBuilder& b) {
        chatId = b.addGroupChat("pair");
        gina = statistics_test::handle(b.addHandle("gina@example.com"), "gina@example.com");
        b.addMember(chatId, gina.id);
        older = b.addTextFromMe(chatId, "first", messagesDate(2024, 6, 1, 9));
        newer = b.addTextFromMe(chatId, "second", messagesDate(2024, 6, 2, 9));
        b.addReaction(chatId, gina.id, older, Reaction::laughed, messagesDate(2024, 6, 3, 9));
        // This reaction passes an empty string where the other uses the default, and both still
        // count as reactors.
        b.addReaction(chatId, gina.id, newer, Reaction::loved, messagesDate(2024, 6, 3, 10), "");
    });
    const auto stats = database().getPerfectScoreStats(chatId, {gina}, 1);
    // Each scoresByParticipant entry pairs a handle with its perfect scores and its message count.
    // The user comes first here, ahead of gina.
    const PerfectScoreStats expected{
        .totalPerfectScores = 2,
        .scoresByParticipant = {{iMessageHandle::me(), 2, 2}, {gina, 0, 2}},
        .topMessages = {{newer, "second", iMessageHandle::me(), 1, 1, utc(2024, 6, 2, 9)},
                        {older, "first", iMessageHandle::me(), 1, 1, utc(2024, 6, 1, 9)}},
        .perfectScoreRate = 50.0,
    };
    EXPECT_EQ(stats, expected);
    EXPECT_TRUE(log->contains("   ✅ [DB] Perfect score stats complete: 2 total, 50.00% rate"));
}

// Qt sets the C library's locale from the environment; log lines must not follow it.
TEST_F(StatisticsTest, TheRateLineKeepsADecimalPointUnderACommaLocale)
{
    std::int64_t chatId = 0;
    iMessageHandle gina;
    build([&](fixtures::MessagesDbBuilder& b) {
        chatId = b.addGroupChat("pair");
        gina = statistics_test::handle(b.addHandle("gina@example.com"), "gina@example.com");
        b.addMember(chatId, gina.id);
        const auto reacted = b.addTextFromMe(chatId, "first", messagesDate(2024, 6, 1, 9));
        b.addTextFromMe(chatId, "second", messagesDate(2024, 6, 2, 9));
        b.addTextFromMe(chatId, "third", messagesDate(2024, 6, 2, 10));
        b.addReaction(chatId, gina.id, reacted, Reaction::laughed, messagesDate(2024, 6, 3, 9));
    });
    // While this object lives, the C locale uses a decimal comma. The rate must still print as
    // 25.00: one perfect score over four rows, which are three messages and one reaction.
    fixtures::CommaDecimalLocale german;
    ASSERT_TRUE(database().getPerfectScoreStats(chatId, {gina}, 1));
    EXPECT_TRUE(log->contains("   ✅ [DB] Perfect score stats complete: 1 total, 25.00% rate")) << ::testing::PrintToString(log->lines());
}

// A statement of the perfect-score statistics fails part-way.
struct FailureCase {
    // marker picks the statement to fail. expected maps the fixture to the stats the call should
    // return, and is null where the call throws. error is the exception expected, if any. lines
    // rewrites the fixture's normal log lines into those expected under this failure.
    const char* name;
    const char* marker;
    std::function<std::optional<PerfectScoreStats>(const statistics_test::RichChat&)> expected;
    std::optional<iMessageDatabaseError> error;
    std::function<std::vector<std::string>(std::vector<std::string>)> lines;
};

std::vector<FailureCase> failureCases()
{
    // Used where the failure leaves the log unchanged.
    const auto same = [](std::vector<std::string> lines) { return lines; };
    return {
        {"qualifying messages", "SELECT m.ROWID, m.text, m.handle_id",
         [](const auto& rich) {
             auto stats = rich.expectedPerfectScores();
             stats.topMessages.clear();
             return std::optional(stats);
         },
         std::nullopt, same},
        {"sender look-up", "FROM handle WHERE ROWID = ?",
         [](const auto& rich) {
             auto stats = rich.expectedPerfectScores();
             stats.topMessages[0].senderHandle = PerfectScoreMessage::placeholderSender(rich.alice.id);
             return std::optional(stats);
         },
         std::nullopt, same},
        {"total", "total_perfect_scores", [](const auto&) { return std::optional<PerfectScoreStats>(); }, std::nullopt,
         [](std::vector<std::string> lines) {
             lines[1] = "      Total perfect scores: 0";
             lines.back() = "   ✅ [DB] Perfect score stats complete: 0 total, 0.00% rate";
             return lines;
         }},
        {"per sender", "perfect_score_count",
         [](const auto& rich) {
             auto stats = rich.expectedPerfectScores();
             stats.scoresByParticipant = {
                 {rich.alice, 0, 11}, {rich.bob, 0, 14}, {rich.carol, 0, 0}, {iMessageHandle::me(), 0, 7}};
             return std::optional(stats);
         },
         std::nullopt,
         [](std::vector<std::string> lines) {
             lines[3] = "      Alice Liddell: 0 perfect scores / 11 messages";
             lines[4] = "      (555) 123-4567: 0 perfect scores / 14 messages";
             lines[6] = "      Me: 0 perfect scores / 7 messages";
             return lines;
         }},
        {"participant counts", "FROM handle h\n    INNER JOIN message m", nullptr,
         iMessageDatabaseError::queryFailed("interrupted"),
         [](std::vector<std::string> lines) { return std::vector<std::string>(lines.begin(), lines.begin() + 2); }},
        {"chat rows", "SELECT COUNT(*)\n    FROM message m", nullptr, iMessageDatabaseError::queryFailed("interrupted"),
         [](std::vector<std::string> lines) {
             lines.pop_back();
             return lines;
         }},
    };
}

TEST_F(StatisticsTest, PerfectScoreSubQueriesFailSoftlyAndTheCountsFailHard)
{
    buildRichChat();
    for (const FailureCase& c : failureCases()) {
        SCOPED_TRACE(c.name);
        log->clear();
        StatementSaboteur saboteur(database().db());
        saboteur.failRun(c.marker);
        std::optional<PerfectScoreStats> stats;
        std::optional<iMessageDatabaseError> error;
        try {
            stats = database().getPerfectScoreStats(rich.chatId, rich.members(), 3);
        } catch (const iMessageDatabaseError& thrown) {
            error = thrown;
        }
        // At least one run shows the marker matched a statement that actually ran during the call.
        EXPECT_GE(saboteur.runsSeen(), 1);
        EXPECT_EQ(error, c.error);
        // Cases that throw carry no expected stats, so only their error and log are compared.
        if (c.expected) {
            EXPECT_EQ(stats, c.expected(rich));
        }
        EXPECT_THAT(log->lines(), ElementsAreArray(c.lines(rich.expectedPerfectScoreLines())));
    }
}

} // namespace
