/*
 * Exercises the group-chat listing of iMessageDatabase against a chat database that each test
 * fills through build() and opens through openDatabase(). The tests cover which chats qualify
 * (style 43 with at least ten join rows that reach a message), how they are ordered and paged, and
 * what a page logs step by step. They also check how membership rows and chat columns map onto
 * records, and how damaged dates, NULL columns, 64-bit row ids and quoted text read back.
 * StatementTrace is attached to db() only after an explicit connect(), and it records the
 * statement texts that are then compared with the constants below.
 */
#include "ListingTestSupport.h"

#include <gmock/gmock.h>

using data::iMessageChatWithCount;
using data::iMessageDatabase;
using data::iMessageDatabaseError;
using data::iMessageHandle;
using fixtures::messagesDate;
using fixtures::Reaction;
using listing_test::addTexts;
using listing_test::ListingTest;
using listing_test::StatementTrace;
using listing_test::utc;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The statements as the chat list runs them, byte for byte. Written out again on purpose
// instead of taken from data/ListingSql.h: an accidental edit of a text there fails here.
const std::string kPageSql =
    "    SELECT c.ROWID, c.guid, c.style, c.chat_identifier, c.group_id, c.display_name,\n"
    "           c.last_read_message_timestamp,\n"
    "           COALESCE(agg.message_count, 0) AS message_count,\n"
    "           agg.oldest_date,\n"
    "           agg.newest_date\n"
    "    FROM chat c\n"
    "    LEFT JOIN (\n"
    "        SELECT\n"
    "            cmj.chat_id,\n"
    "            COUNT(*) AS message_count,\n"
    "            MIN(CASE WHEN m.associated_message_type IS NULL OR m.associated_message_type = 0 THEN m.date END) AS "
    "oldest_date,\n"
    "            MAX(CASE WHEN m.associated_message_type IS NULL OR m.associated_message_type = 0 THEN m.date END) AS "
    "newest_date,\n"
    "            MAX(m.date) AS last_message_date\n"
    "        FROM chat_message_join cmj\n"
    "        JOIN message m ON m.ROWID = cmj.message_id\n"
    "        GROUP BY cmj.chat_id\n"
    "    ) agg ON c.ROWID = agg.chat_id\n"
    "    WHERE c.style = 43 AND COALESCE(agg.message_count, 0) >= 10\n"
    "    ORDER BY COALESCE(agg.last_message_date, 0) DESC\n"
    "    ";
// kPageSql ends in a newline and four spaces so that "LIMIT n OFFSET m" appended in the paging
// test matches the statement byte for byte. The count query repeats the page query's filter but
// only its count column, so both agree on which chats qualify. COUNT(*) over join rows counts
// reactions too, and a chat with no join rows gets 0 from COALESCE and is filtered out.
const std::string kCountSql = "    SELECT COUNT(*)\n"
                              "    FROM chat c\n"
                              "    LEFT JOIN (\n"
                              "        SELECT cmj.chat_id, COUNT(*) AS message_count\n"
                              "        FROM chat_message_join cmj\n"
                              "        JOIN message m ON m.ROWID = cmj.message_id\n"
                              "        GROUP BY cmj.chat_id\n"
                              "    ) agg ON c.ROWID = agg.chat_id\n"
                              "    WHERE c.style = 43 AND COALESCE(agg.message_count, 0) >= 10";
// Only the head of the batch statement, because its placeholder list grows with the number of chat
// ids; tests append "?" per id and the ORDER BY tail.
const std::string kBatchSqlHead = "    SELECT\n"
                                  "        chj.chat_id,\n"
                                  "        h.ROWID, h.id, h.country, h.service, h.uncanonicalized_id\n"
                                  "    FROM chat_handle_join chj\n"
                                  "    JOIN handle h ON h.ROWID = chj.handle_id\n"
                                  "    WHERE chj.chat_id IN (";
// Both per-chat statements bind the chat id as their single parameter, so trace.expanded() shows
// the bound value where trace.texts() shows "?".
const std::string kParticipantsSql = "    SELECT h.ROWID, h.id, h.country, h.service, h.uncanonicalized_id\n"
                                     "    FROM handle h\n"
                                     "    INNER JOIN chat_handle_join chj ON h.ROWID = chj.handle_id\n"
                                     "    WHERE chj.chat_id = ?";
const std::string kMessageCountSql = "    SELECT COUNT(*)\n"
                                     "    FROM message m\n"
                                     "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
                                     "    WHERE cmj.chat_id = ?";

std::vector<std::string> namesOf(const std::vector<iMessageChatWithCount>& chats)
{
    std::vector<std::string> names;
    for (const auto& chat : chats)
        names.push_back(chat.chat.displayName.value_or("<none>"));
    return names;
}

// Keeps the handles' row ids in the order returned, so order mismatches fail too.
std::vector<std::int64_t> idsOf(const std::vector<iMessageHandle>& handles)
{
    std::vector<std::int64_t> ids;
    for (const auto& handle : handles)
        ids.push_back(handle.id);
    return ids;
}

// Traced per chat: 7 texts plus 3 reactions give 10 rows and qualify; 9 rows do not; style 45 is
// out whatever its count; 10 reactions alone qualify; 9 rows plus a dangling join give 9; no rows
// give 0.
TEST_F(ListingTest, OnlyStyle43ChatsWithTenJoinedMessageRowsAreGroupChats)
{
    // Declared outside the builder lambda, which captures them by reference to hand the row ids
    // out.
    std::int64_t dangling = 0, oneToOne = 0, empty = 0;
    build([&](fixtures::MessagesDbBuilder& b) {
        const auto h = b.addHandle("+15550100001");
        const auto ten = b.addGroupChat("Ten rows with reactions");
        const auto texts = addTexts(b, ten, h, 7, messagesDate(2024, 3, 1));
        for (int i = 0; i < 3; ++i)
            b.addReaction(ten, 0, texts[0], Reaction::liked, messagesDate(2024, 3, 2, i));

        addTexts(b, b.addGroupChat("Nine rows"), h, 9, messagesDate(2024, 3, 1));

        // Twenty rows, but style 45 keeps it out of the group list; getMessageCount below still
        // counts it.
        oneToOne = b.addChat({.displayName = "One to one", .style = 45});
        addTexts(b, oneToOne, h, 20, messagesDate(2024, 3, 1));

        const auto reactionsOnly = b.addGroupChat("Only reactions");
        // These reactions target a text of another chat, yet they count here because the count
        // follows this chat's join rows, not the target's chat.
        for (int i = 0; i < 10; ++i)
            b.addReaction(reactionsOnly, h, texts[1], Reaction::loved, messagesDate(2024, 1, 1, i), i % 2 ? "" : "p:1/");

        // Nine real rows and one join row whose message is gone: not ten.
        dangling = b.addGroupChat("Nine rows and a dangling join");
        addTexts(b, dangling, h, 9, messagesDate(2024, 3, 1));
        // Written with raw SQL so the join row points at a message id that no message has; the
        // inner JOIN to message then drops it.
        b.exec("INSERT INTO chat_message_join (chat_id, message_id, message_date) VALUES (" + std::to_string(dangling) +
               ", 999999, 0)");

        empty = b.addGroupChat("Empty");
    });
    auto database = openDatabase();

    EXPECT_EQ(database->getGroupChatCount(), 2);
    // A limit of 0 runs the statement without a paging clause and returns every qualifying chat.
    const auto all = database->getGroupChatsWithCounts(0, 0);
    // The reaction chat's rows are later than those of the reactions-only chat, and ordering takes
    // the latest row of any kind.
    EXPECT_THAT(namesOf(all), ElementsAre("Ten rows with reactions", "Only reactions"));
    EXPECT_EQ(all[0].messageCount, 10);
    EXPECT_EQ(all[1].messageCount, 10);
    // With no row whose associated_message_type is NULL or 0, both CASE aggregates stay NULL and
    // read as nullopt.
    EXPECT_EQ(all[1].oldestMessageDate, std::nullopt);
    EXPECT_EQ(all[1].newestMessageDate, std::nullopt);

    EXPECT_EQ(database->getMessageCount(dangling), 9);
    EXPECT_EQ(database->getMessageCount(oneToOne), 20);
    EXPECT_EQ(database->getMessageCount(empty), 0);
    // A chat id with no rows at all gives 0 rather than an error.
    EXPECT_EQ(database->getMessageCount(424242), 0);
}

// Five chats of ten texts each, one day apart, so without the extra reaction they would sort
// newest day first.
class OrderingTest : public ListingTest {
protected:
    void SetUp() override
    {
        build([&](fixtures::MessagesDbBuilder& b) {
            const auto h = b.addHandle("friend@example.com");
            for (int day = 1; day <= 5; ++day) {
                const auto chat = b.addGroupChat("Chat " + std::to_string(day));
                const auto texts = addTexts(b, chat, h, 10, messagesDate(2025, 6, day, 9));
                if (day == 3) // Its newest row is a reaction, later than every other chat's rows.
                    b.addReaction(chat, h, texts[0], Reaction::laughed, messagesDate(2025, 7, 1));
            }
        });
    }
};

// Chat 3 leads because MAX(m.date) over all rows sees its later reaction. Its count of 11 includes
// that reaction, while its range runs from its first text to its tenth, nine minutes later,
// ignoring the reaction.
TEST_F(OrderingTest, MostRecentRowOfAnyKindComesFirstWhileTheRangeCountsRegularMessagesOnly)
{
    auto database = openDatabase();
    const auto all = database->getGroupChatsWithCounts(0, 0);
    EXPECT_THAT(namesOf(all), ElementsAre("Chat 3", "Chat 5", "Chat 4", "Chat 2", "Chat 1"));
    EXPECT_EQ(all[0].messageCount, 11);
    EXPECT_EQ(all[0].oldestMessageDate, utc(2025, 6, 3, 9));
    EXPECT_EQ(all[0].newestMessageDate, utc(2025, 6, 3, 9, 9));
}

TEST_F(OrderingTest, PagesAreCutInTheStatementWithLimitAndOffset)
{
    auto database = openDatabase();
    // Connecting first gives db() a handle for the trace to attach to before any listing statement
    // runs.
    database->connect();
    StatementTrace trace(database->db());

    EXPECT_THAT(namesOf(database->getGroupChatsWithCounts(2, 0)), ElementsAre("Chat 3", "Chat 5"));
    // Offsets step by the page size: 0 gives chats 3 and 5, 2 gives 4 and 2, 4 gives only 1, and 6
    // gives nothing.
    EXPECT_THAT(namesOf(database->getGroupChatsWithCounts(2, 2)), ElementsAre("Chat 4", "Chat 2"));
    EXPECT_THAT(namesOf(database->getGroupChatsWithCounts(2, 4)), ElementsAre("Chat 1"));
    EXPECT_THAT(database->getGroupChatsWithCounts(2, 6), IsEmpty());
    // No paging clause without a positive limit: the offset is ignored.
    EXPECT_EQ(database->getGroupChatsWithCounts(0, 30).size(), 5u);
    EXPECT_EQ(database->getGroupChatsWithCounts(-1, 3).size(), 5u);

    // Only statements that begin like the page query are kept, which drops the batch handle
    // queries that each non-empty page also runs.
    std::vector<std::string> pageStatements;
    for (const auto& text : trace.texts())
        if (text.starts_with(kPageSql.substr(0, 40)))
            pageStatements.push_back(text);
    // Six page statements for six calls: four carry the clause verbatim after the trailing spaces,
    // and the two calls with limits 0 and -1 run the bare text.
    EXPECT_THAT(pageStatements,
                ElementsAre(kPageSql + "LIMIT 2 OFFSET 0", kPageSql + "LIMIT 2 OFFSET 2", kPageSql + "LIMIT 2 OFFSET 4",
                            kPageSql + "LIMIT 2 OFFSET 6", kPageSql, kPageSql));
}

// The chat with members has the newer texts, so it is page[0]; the batch query returns three
// handles, all for that one chat.
TEST_F(ListingTest, APageLogsEachStepWithItsDuration)
{
    std::int64_t withMembers = 0;
    build([&](fixtures::MessagesDbBuilder& b) {
        withMembers = b.addGroupChat("With members");
        const auto withoutMembers = b.addGroupChat("Without members");
        for (const char* address : {"+15550100001", "+15550100002", "someone@example.com"})
            b.addMember(withMembers, b.addHandle(address));
        addTexts(b, withMembers, 1, 10, messagesDate(2025, 1, 2));
        addTexts(b, withoutMembers, 1, 10, messagesDate(2025, 1, 1));
    });
    auto database = openDatabase();
    const std::string path = chatDbPath().string();

    // The clock moves 1 ms per reading: t0, t1, the batch's start and end, t2, the total.
    const auto page = database->getGroupChatsWithCounts(10, 0);
    // The connection lines fall between "Starting" and Step 1 because openDatabase() does not
    // connect and the first listing call does.
    EXPECT_THAT(log->lines(),
                ElementsAre("🔍 [DB] Starting getGroupChatsWithCounts(limit: 10, offset: 0)",
                            "📁 [DB] Attempting to connect to database at: " + path,
                            "✅ [DB] Database connection opened successfully",
                            "📊 [DB] Step 1: Fetching group chats with aggregated stats...",
                            "✅ [DB] Step 1 complete: Found 2 group chats in 1.00ms",
                            "👥 [DB] Step 2: Batch fetching handles for 2 chats...",
                            "   📞 [DB] Fetching handles for 2 chats in batch...",
                            "   ✅ [DB] Fetched 3 handles for 1 chats in 1.00ms",
                            "✅ [DB] Step 2 complete: Fetched handles in 3.00ms",
                            "🔗 [DB] Step 3: Combining chat data with participants...",
                            "✅ [DB] getGroupChatsWithCounts() complete: Total time 5.00ms"));
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].participants.size(), 3u);
    EXPECT_THAT(page[1].participants, IsEmpty());

    // Beyond the last chat: no batch query, yet every step reports.
    log->clear();
    // Already connected, so no connection lines appear; with the batch skipped, only four readings
    // are taken: Step 1 takes 1 ms, Step 2 takes 1 ms, and the total is 3 ms.
    EXPECT_THAT(database->getGroupChatsWithCounts(10, 10), IsEmpty());
    EXPECT_THAT(log->lines(),
                ElementsAre("🔍 [DB] Starting getGroupChatsWithCounts(limit: 10, offset: 10)",
                            "📊 [DB] Step 1: Fetching group chats with aggregated stats...",
                            "✅ [DB] Step 1 complete: Found 0 group chats in 1.00ms",
                            "👥 [DB] Step 2: Batch fetching handles for 0 chats...",
                            "✅ [DB] Step 2 complete: Fetched handles in 1.00ms",
                            "🔗 [DB] Step 3: Combining chat data with participants...",
                            "✅ [DB] getGroupChatsWithCounts() complete: Total time 3.00ms"));
}

TEST_F(ListingTest, ParticipantsComeFromTheMembershipTableWithEveryColumn)
{
    // handles[3] sends every text of the first chat but never gets a membership row, which shows
    // that participants come from chat_handle_join and not from message senders.
    std::int64_t first = 0, second = 0, lonely = 0;
    std::vector<std::int64_t> handles;
    build([&](fixtures::MessagesDbBuilder& b) {
        handles.push_back(b.addHandle("+15550100001", "SMS", "us"));
        handles.push_back(b.addHandle("ana@example.com", "iMessage", std::nullopt));
        handles.push_back(b.addHandle("+447700900123", "iMessage", "gb", "+44 7700 900123"));
        handles.push_back(b.addHandle("left@example.com")); // wrote, then left: no membership row
        first = b.addGroupChat("First");
        second = b.addGroupChat("Second");
        lonely = b.addGroupChat("Lonely");
        for (auto h : {handles[0], handles[1], handles[2]})
            b.addMember(first, h);
        b.addMember(second, handles[2]);
        addTexts(b, first, handles[3], 10, messagesDate(2025, 1, 1));
    });
    auto database = openDatabase();
    database->connect();
    StatementTrace trace(database->db());

    const auto participants = database->getChatParticipants(first);
    // A handle added with a nullopt country leaves countryCode unset, and only the handle given a
    // fourth argument has uncanonicalized_id.
    EXPECT_EQ(participants, (std::vector<iMessageHandle>{
                                {.id = handles[0], .phoneNumber = "+15550100001", .countryCode = "us", .service = "SMS"},
                                {.id = handles[1], .phoneNumber = "ana@example.com", .service = "iMessage"},
                                {.id = handles[2],
                                 .phoneNumber = "+447700900123",
                                 .countryCode = "gb",
                                 .service = "iMessage",
                                 .uncanonicalized_id = "+44 7700 900123"}}));
    EXPECT_THAT(database->getChatParticipants(lonely), IsEmpty());

    // The ids are passed out of order and include a chat without members. The map keys each chat
    // to its handles, and a chat that has no membership rows gets no key.
    const auto byChat = database->getHandlesForChats({second, lonely, first});
    ASSERT_EQ(byChat.size(), 2u); // a chat without members has no entry
    EXPECT_EQ(byChat.at(first), participants);
    EXPECT_THAT(idsOf(byChat.at(second)), ElementsAre(handles[2]));

    const std::string ids = std::to_string(second) + "," + std::to_string(lonely) + "," + std::to_string(first);
    // Three statements in call order: two single-chat queries, then one batch with a placeholder
    // per id, in the order the ids were given.
    EXPECT_THAT(trace.texts(), ElementsAre(kParticipantsSql, kParticipantsSql,
                                           kBatchSqlHead + "?,?,?)\n    ORDER BY chj.chat_id"));
    EXPECT_EQ(trace.expanded()[2], kBatchSqlHead + ids + ")\n    ORDER BY chj.chat_id");
    // The connection lines come from the explicit connect(). getChatParticipants adds no lines,
    // and the batch reports 4 handles (3 + 1) across the 2 chats that had any.
    EXPECT_THAT(log->lines(), ElementsAre("📁 [DB] Attempting to connect to database at: " + chatDbPath().string(),
                                          "✅ [DB] Database connection opened successfully",
                                          "   📞 [DB] Fetching handles for 3 chats in batch...",
                                          "   ✅ [DB] Fetched 4 handles for 2 chats in 1.00ms"));
}

// An empty id list returns before connecting, so db() stays null and nothing is logged.
TEST_F(ListingTest, NoChatIdsMeansNoConnectionNoStatementAndNoLine)
{
    build([](fixtures::MessagesDbBuilder&) {});
    auto database = openDatabase();
    EXPECT_THAT(database->getHandlesForChats({}), IsEmpty());
    EXPECT_EQ(database->db(), nullptr);
    EXPECT_THAT(log->lines(), IsEmpty());
}

TEST_F(ListingTest, CountAndParticipantStatementsAreTheExactTexts)
{
    build([](fixtures::MessagesDbBuilder&) {});
    auto database = openDatabase();
    database->connect();
    StatementTrace trace(database->db());
    database->getGroupChatCount();
    database->getMessageCount(7);
    EXPECT_THAT(trace.texts(), ElementsAre(kCountSql, kMessageCountSql));
    // The expanded text shows the bound argument in place of the placeholder.
    EXPECT_THAT(trace.expanded()[1], testing::EndsWith("WHERE cmj.chat_id = 7"));
}

// Range holds 12 rows: 8 texts, 1 text whose type is NULL, and 3 linked rows. Its range runs from
// the NULL-typed text to the eighth text; the linked rows outside that span do not widen it.
TEST_F(ListingTest, DateRangeCountsRegularMessagesOnly)
{
    build([&](fixtures::MessagesDbBuilder& b) {
        const auto h = b.addHandle("+15550100001");
        const auto chat = b.addGroupChat("Range");
        const auto texts = addTexts(b, chat, h, 8, messagesDate(2024, 3, 1, 12));
        // A regular message may carry NULL instead of 0.
        const auto nullType = b.addText(chat, h, "old", messagesDate(2024, 2, 1, 8));
        b.exec("UPDATE message SET associated_message_type = NULL WHERE ROWID = " + std::to_string(nullType));
        // Reactions and other linked rows on both sides of the range do not move it.
        b.addReaction(chat, h, texts[0], Reaction::emphasized, messagesDate(2024, 1, 1));
        // A linked row with type 3000 is neither NULL nor 0, so it counts but stays outside the
        // date range.
        b.addMessage({.chatId = chat, .handleId = h, .date = messagesDate(2024, 12, 1), .associatedMessageType = 3000,
                      .associatedMessageGuid = "p:0/" + b.guidOf(texts[1])});
        b.addReaction(chat, 0, texts[2], Reaction::questioned, messagesDate(2024, 12, 31), "p:1/");

        // Dates of 0 and 86,400,000,000,000 read as the expected reference day and exactly one day
        // later, which shows that the stored unit is nanoseconds.
        const auto epoch = b.addGroupChat("Reference dates");
        for (int i = 0; i < 9; ++i)
            b.addText(epoch, h, "at zero", 0);
        b.addText(epoch, h, "a day later", 86'400'000'000'000);
    });
    auto database = openDatabase();
    const auto chats = database->getGroupChatsWithCounts(0, 0);
    ASSERT_EQ(chats.size(), 2u);
    // Range sorts first because its latest row of any kind is later than every row of the
    // reference-dates chat.
    EXPECT_EQ(chats[0].chat.displayName, "Range");
    EXPECT_EQ(chats[0].messageCount, 12);
    EXPECT_EQ(chats[0].oldestMessageDate, utc(2024, 2, 1, 8));
    EXPECT_EQ(chats[0].newestMessageDate, utc(2024, 3, 1, 12, 7));
    EXPECT_EQ(chats[1].oldestMessageDate, utc(2001, 1, 1));
    EXPECT_EQ(chats[1].newestMessageDate, utc(2001, 1, 2));
}

// A damaged date column must not turn into a date centuries away: a value that is not
// a finite number of nanoseconds within the clock's range reads as absent, like NULL.
TEST_F(ListingTest, NonFiniteAndOutOfRangeDatesReadAsAbsent)
{
    const struct {
        const char* value; // SQL literal stored in message.date
        std::optional<data::Date> expected;
    } cases[] = {
        {"9e999", std::nullopt},
        {"-9e999", std::nullopt},
        {"1e30", std::nullopt},
        {"-1e30", std::nullopt},
        {"9.3e18", std::nullopt},
        {"9223372036854775807", std::nullopt},
        {"-9223372036854775808", std::nullopt},
        {"NULL", std::nullopt},
        // Far from today, but a date all the same.
        {"7e18", utc(2222, 10, 28, 12, 26, 40)},
        {"-7e18", utc(1779, 3, 7, 11, 33, 20)},
    };
    // Each case builds a fresh database and sets every message's date to one literal, so a
    // readable date makes oldest equal to newest.
    for (const auto& c : cases) {
        build([&](fixtures::MessagesDbBuilder& b) {
            const auto chat = b.addGroupChat("Damaged");
            addTexts(b, chat, b.addHandle("+15550100001"), 10, messagesDate(2024, 3, 1));
            b.exec(std::string("UPDATE message SET date = ") + c.value);
        });
        auto database = openDatabase();
        const auto chats = database->getGroupChatsWithCounts(0, 0);
        ASSERT_EQ(chats.size(), 1u) << c.value;
        // Damaged dates never drop rows from the count; only the date fields become absent.
        EXPECT_EQ(chats[0].messageCount, 10) << c.value;
        if (c.expected) {
            ASSERT_TRUE(chats[0].oldestMessageDate && chats[0].newestMessageDate) << c.value;
            // Far dates are compared within a minute rather than exactly.
            EXPECT_LT(std::chrono::abs(*chats[0].oldestMessageDate - *c.expected), std::chrono::minutes(1)) << c.value;
            EXPECT_EQ(chats[0].newestMessageDate, chats[0].oldestMessageDate) << c.value;
        } else {
            EXPECT_EQ(chats[0].oldestMessageDate, std::nullopt) << c.value;
            EXPECT_EQ(chats[0].newestMessageDate, std::nullopt) << c.value;
            // With both ends absent, sinceText() reports "No messages" instead of a date.
            EXPECT_EQ(chats[0].sinceText(), "No messages") << c.value;
        }
    }
}

// Both chats qualify, and the one with newer texts comes first; addChat without a .style stores
// 43, as both records show.
TEST_F(ListingTest, ChatColumnsMapOntoTheRecord)
{
    std::int64_t named = 0, plain = 0;
    build([&](fixtures::MessagesDbBuilder& b) {
        named = b.addChat({.displayName = "Book club",
                           .guid = "iMessage;+;chat555",
                           .chatIdentifier = "chat555",
                           .groupId = "5C1E-GROUP",
                           .lastReadMessageTimestamp = 745000000123});
        plain = b.addChat({.displayName = std::nullopt, .guid = "any;+;plain", .chatIdentifier = "plain"});
        // The update stores NULL in both columns after addChat so that the record's optional
        // fields come back as nullopt.
        b.exec("UPDATE chat SET last_read_message_timestamp = NULL, group_id = NULL WHERE ROWID = " +
               std::to_string(plain));
        addTexts(b, named, 1, 10, messagesDate(2025, 2, 1));
        addTexts(b, plain, 1, 10, messagesDate(2025, 1, 1));
    });
    auto database = openDatabase();
    const auto chats = database->getGroupChatsWithCounts(0, 0);
    ASSERT_EQ(chats.size(), 2u);
    EXPECT_EQ(chats[0].chat, (data::iMessageChat{.id = named,
                                                 .guid = "iMessage;+;chat555",
                                                 .style = 43,
                                                 .chatIdentifier = "chat555",
                                                 .groupID = "5C1E-GROUP",
                                                 .displayName = "Book club",
                                                 .lastReadMessageTimestamp = 745000000123.0}));
    EXPECT_EQ(chats[1].chat, (data::iMessageChat{.id = plain,
                                                 .guid = "any;+;plain",
                                                 .style = 43,
                                                 .chatIdentifier = "plain",
                                                 .groupID = std::nullopt,
                                                 .displayName = std::nullopt,
                                                 .lastReadMessageTimestamp = std::nullopt}));
}

// Row ids beyond 32 bits must survive binding and reading.
TEST_F(ListingTest, RowIdsBeyondThirtyTwoBitsAreBoundAndReadWhole)
{
    constexpr std::int64_t kBase = 5'000'000'000;
    std::int64_t chat = 0, handle = 0;
    build([&](fixtures::MessagesDbBuilder& b) {
        // Seeding sqlite_sequence makes AUTOINCREMENT hand out chat, handle and message row ids
        // above 5,000,000,000.
        b.exec("INSERT INTO sqlite_sequence (name, seq) VALUES ('chat', 5000000000), ('handle', 5000000000), "
               "('message', 5000000000)");
        chat = b.addGroupChat("Big ids");
        handle = b.addHandle("+15550100001");
        b.addMember(chat, handle);
        addTexts(b, chat, handle, 10, messagesDate(2025, 1, 1));
    });
    // This guards the seed itself; without it, every check below would pass with small ids.
    ASSERT_GT(chat, kBase);
    auto database = openDatabase();

    const auto chats = database->getGroupChatsWithCounts(10, 0);
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(chats[0].chat.id, chat);
    EXPECT_THAT(idsOf(chats[0].participants), ElementsAre(handle));
    // Each path is checked on its own: the page's batch, the single-chat query, the batch map and
    // the message count.
    EXPECT_THAT(idsOf(database->getChatParticipants(chat)), ElementsAre(handle));
    EXPECT_EQ(database->getHandlesForChats({chat}).count(chat), 1u);
    EXPECT_EQ(database->getMessageCount(chat), 10);
    // The low 32 bits alone name no chat.
    EXPECT_EQ(database->getMessageCount(static_cast<std::int32_t>(chat)), 0);
}

TEST_F(ListingTest, NullInTheRequiredGuidColumnReadsAsEmptyText)
{
    build([&](fixtures::MessagesDbBuilder& b) {
        // A damaged chat table that lost its NOT NULL guid.
        b.exec("DROP TABLE chat; CREATE TABLE chat (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT, style INTEGER, "
               "chat_identifier TEXT, service_name TEXT, display_name TEXT, group_id TEXT, "
               "last_read_message_timestamp INTEGER DEFAULT 0)");
        const auto chat = b.addGroupChat("No guid");
        b.exec("UPDATE chat SET guid = NULL");
        addTexts(b, chat, 1, 10, messagesDate(2025, 1, 1));
    });
    auto database = openDatabase();
    const auto chats = database->getGroupChatsWithCounts(0, 0);
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(chats[0].chat.guid, "");
    EXPECT_EQ(chats[0].chat.displayName, "No guid");
}

// The listing runs twice on one connection, and the second pass must return the same verbatim
// values with the table and rows still there.
TEST_F(ListingTest, TextsWithQuotesAndSqlAreReadVerbatimAndRunNothing)
{
    const std::string chatName = "Robert'); DROP TABLE chat;-- \"quoted\" 🎉";
    // The stored text holds quotes and a statement terminator; it must come back exactly as
    // written.
    const std::string address = "o'brien\"; DELETE FROM message;--@example.com";
    std::int64_t chat = 0;
    build([&](fixtures::MessagesDbBuilder& b) {
        chat = b.addGroupChat(chatName);
        const auto h = b.addHandle(address, "iMessage", "us", "' OR 1=1 --");
        b.addMember(chat, h);
        addTexts(b, chat, h, 10, messagesDate(2025, 1, 1));
    });
    auto database = openDatabase();
    for (int round = 0; round < 2; ++round) {
        const auto chats = database->getGroupChatsWithCounts(10, 0);
        ASSERT_EQ(chats.size(), 1u);
        EXPECT_EQ(chats[0].chat.displayName, chatName);
        ASSERT_EQ(chats[0].participants.size(), 1u);
        EXPECT_EQ(chats[0].participants[0].phoneNumber, address);
        EXPECT_EQ(chats[0].participants[0].uncanonicalized_id, "' OR 1=1 --");
        // A count of 10 on each round shows the message rows are still all there.
        EXPECT_EQ(database->getMessageCount(chat), 10);
    }
}

} // namespace
