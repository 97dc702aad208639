// Messages per sender of one chat, with the user's synthetic entry.
#include "StatisticsTestSupport.h"

#include <gmock/gmock.h>

using data::iMessageDatabase;
using data::iMessageDatabaseError;
using data::iMessageHandle;
using data::ParticipantMessageCount;
using statistics_test::messagesDate;
using statistics_test::StatementSaboteur;
using statistics_test::StatisticsTest;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// These fragments of SQL text are what StatementSaboteur matches to choose the statement it fails.
// The first picks the per-sender join of handle with message, and the second picks the separate
// count of the user's own rows. Each must match the statement text exactly, including the newline
// and four-space indent, or the sabotage tests stop failing the statement they name.
constexpr const char* kPerSenderMarker = "FROM handle h\n    INNER JOIN message m";
constexpr const char* kMineMarker = "SELECT COUNT(m.ROWID) as message_count";

// Senders come back ordered by count, highest first (14, 11, 3). The user's entry is still placed
// last, with id -1 and iMessageHandle::me(), even though its 7 would rank it above dave's 3.
TEST_F(StatisticsTest, CountsEveryRowPerSenderMostFirstWithTheUserLast)
{
    buildRichChat();
    const auto counts = database().getMessageCountsByParticipant(rich.chatId);
    // Reaction rows and other non-message rows count; dave left but still counts; carol never
    // wrote and ghost has no handle row, so neither appears.
    EXPECT_THAT(counts, ElementsAre(ParticipantMessageCount{rich.bob.id, rich.bob, 14},
                                    ParticipantMessageCount{rich.alice.id, rich.alice, 11},
                                    ParticipantMessageCount{rich.dave.id, rich.dave, 3},
                                    ParticipantMessageCount{-1, iMessageHandle::me(), 7}));
    // The single timing line reports 4 participants: the three senders plus the user's entry.
    EXPECT_THAT(log->lines(), ElementsAre("   ⏱️  [DB] getMessageCountsByParticipant: 4 participants in 1.00ms"));
}

TEST_F(StatisticsTest, TheUserHasAnEntryOnlyWhenTheUserWrote)
{
    std::int64_t onlyOthers = 0, onlyMe = 0, empty = 0;
    iMessageHandle alice;
    // There are three chats: one that only alice wrote in, one that only the user wrote in, and
    // one with no messages at all.
    build([&](fixtures::MessagesDbBuilder& b) {
        onlyOthers = b.addGroupChat("others");
        onlyMe = b.addGroupChat("me");
        empty = b.addGroupChat("empty");
        alice = statistics_test::handle(b.addHandle("alice@example.com"), "alice@example.com");
        b.addText(onlyOthers, alice.id, "hi", messagesDate(2024, 1, 1));
        b.addTextFromMe(onlyMe, "hi", messagesDate(2024, 1, 1));
        b.addTextFromMe(onlyMe, "again", messagesDate(2024, 1, 2));
    });
    const struct {
        std::int64_t chatId;
        std::vector<ParticipantMessageCount> expected;
        const char* line;
    } cases[] = {
        {onlyOthers, {{alice.id, alice, 1}}, "   ⏱️  [DB] getMessageCountsByParticipant: 1 participants in 1.00ms"},
        {onlyMe, {{-1, iMessageHandle::me(), 2}}, "   ⏱️  [DB] getMessageCountsByParticipant: 1 participants in 1.00ms"},
        {empty, {}, "   ⏱️  [DB] getMessageCountsByParticipant: 0 participants in 1.00ms"},
    };
    // The user's entry counts toward the participant number in the log. An empty chat gives an
    // empty list but still logs its timing line, with 0 participants.
    for (const auto& c : cases) {
        log->clear();
        EXPECT_EQ(database().getMessageCountsByParticipant(c.chatId), c.expected) << c.chatId;
        EXPECT_THAT(log->lines(), ElementsAre(c.line));
    }
}

// Only the user's count statement fails. Its entry is dropped with no exception and no extra log
// line, and the logged participant count falls from 4 to 3.
TEST_F(StatisticsTest, AFailingUserCountLeavesOutTheUserSilently)
{
    buildRichChat();
    StatementSaboteur saboteur(database().db());
    saboteur.failRun(kMineMarker);
    const auto counts = database().getMessageCountsByParticipant(rich.chatId);
    // A runsSeen of 1 shows the marker matched a statement that really ran. This proves the
    // missing user entry comes from the sabotage, not from a marker that matched nothing.
    EXPECT_EQ(saboteur.runsSeen(), 1);
    EXPECT_THAT(counts, ElementsAre(ParticipantMessageCount{rich.bob.id, rich.bob, 14},
                                    ParticipantMessageCount{rich.alice.id, rich.alice, 11},
                                    ParticipantMessageCount{rich.dave.id, rich.dave, 3}));
    EXPECT_THAT(log->lines(), ElementsAre("   ⏱️  [DB] getMessageCountsByParticipant: 3 participants in 1.00ms"));
}

// A failing per-sender statement turns into queryFailed carrying the saboteur's message. Nothing
// at all is logged, not even the timing line.
TEST_F(StatisticsTest, AFailingPerSenderCountThrowsInsteadOfReturningAShortList)
{
    buildRichChat();
    StatementSaboteur saboteur(database().db());
    saboteur.failRun(kPerSenderMarker);
    try {
        database().getMessageCountsByParticipant(rich.chatId);
        FAIL() << "no error";
    } catch (const iMessageDatabaseError& error) {
        EXPECT_EQ(error, iMessageDatabaseError::queryFailed("interrupted"));
    }
    EXPECT_THAT(log->lines(), IsEmpty());
}

TEST_F(StatisticsTest, ConnectsWhenNoConnectionIsOpenAndPassesOnItsFailure)
{
    buildRichChat();
    // Passing std::nullopt for the connection makes the call first open the chat database found
    // under home. Its two connection lines therefore come before the timing line.
    iMessageDatabase unconnected(std::nullopt, {.clock = clock, .log = log, .home = home.path()});
    log->clear();
    EXPECT_EQ(unconnected.getMessageCountsByParticipant(rich.chatId).size(), 4u);
    EXPECT_THAT(log->lines(), ElementsAre("📁 [DB] Attempting to connect to database at: " + chatDbPath().string(),
                                          "✅ [DB] Database connection opened successfully",
                                          "   ⏱️  [DB] getMessageCountsByParticipant: 4 participants in 0.00ms"));

    // An empty home has no chat database, so connecting fails. The databaseNotFound error surfaces
    // from the count call itself.
    fixtures::TempDir emptyHome;
    iMessageDatabase missing(std::nullopt, {.clock = clock, .log = log, .home = emptyHome.path()});
    try {
        missing.getMessageCountsByParticipant(1);
        FAIL() << "no error";
    } catch (const iMessageDatabaseError& error) {
        EXPECT_EQ(error.kind(), iMessageDatabaseError::Kind::databaseNotFound);
    }
}

TEST_F(StatisticsTest, RowIdsBeyondThirtyTwoBitsAreBoundAndReadWhole)
{
    constexpr std::int64_t bigChat = 5'000'000'000;
    constexpr std::int64_t bigHandle = 6'000'000'000;
    build([&](fixtures::MessagesDbBuilder& b) {
        // Same low 32 bits as the big ids: a truncating bind or read would land on these.
        b.exec("INSERT INTO chat (ROWID, guid, style) VALUES (705032704, 'small', 43)");
        // 705032704 is 5,000,000,000 minus 2^32, so a chat id cut to 32 bits would land on the
        // 'small' chat. That chat holds only one message from the user, and the expected result
        // has no user entry, only the big handle's 2 rows.
        b.exec("INSERT INTO chat (ROWID, guid, style) VALUES (5000000000, 'big', 43)");
        b.exec("INSERT INTO handle (ROWID, id, service) VALUES (6000000000, 'big@example.com', 'iMessage')");
        b.addText(bigChat, bigHandle, "one", messagesDate(2024, 1, 1));
        b.addText(bigChat, bigHandle, "two", messagesDate(2024, 1, 2));
        b.addTextFromMe(705032704, "elsewhere", messagesDate(2024, 1, 3));
    });
    // The expected handle carries the full 64-bit id, so the handle row must also be read back
    // whole.
    const iMessageHandle big{.id = bigHandle, .phoneNumber = "big@example.com", .service = "iMessage"};
    EXPECT_THAT(database().getMessageCountsByParticipant(bigChat), ElementsAre(ParticipantMessageCount{bigHandle, big, 2}));
}

} // namespace
