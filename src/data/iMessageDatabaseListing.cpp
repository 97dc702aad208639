// The queries behind the chat list: group chat count, pages of group chats with
// their counts, date ranges and participants, and the small per-chat look-ups.
#include "data/iMessageDatabase.h"

#include "data/HandleColumns.h"
#include "data/MessagesDate.h"

#include <string>

namespace data {

namespace {

constexpr const char* kGroupChatCountSql = "    SELECT COUNT(*)\n"
                                           "    FROM chat c\n"
                                           "    LEFT JOIN (\n"
                                           "        SELECT cmj.chat_id, COUNT(*) AS message_count\n"
                                           "        FROM chat_message_join cmj\n"
                                           "        JOIN message m ON m.ROWID = cmj.message_id\n"
                                           "        GROUP BY cmj.chat_id\n"
                                           "    ) agg ON c.ROWID = agg.chat_id\n"
                                           "    WHERE c.style = 43 AND COALESCE(agg.message_count, 0) >= 10";

// Ends with a line break and four spaces so that the paging clause stands on its own line.
constexpr const char* kGroupChatsWithCountsSql =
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

constexpr const char* kHandlesForChatsSqlHead = "    SELECT\n"
                                                "        chj.chat_id,\n"
                                                "        h.ROWID, h.id, h.country, h.service, h.uncanonicalized_id\n"
                                                "    FROM chat_handle_join chj\n"
                                                "    JOIN handle h ON h.ROWID = chj.handle_id\n"
                                                "    WHERE chj.chat_id IN (";
constexpr const char* kHandlesForChatsSqlTail = ")\n"
                                                "    ORDER BY chj.chat_id";

constexpr const char* kChatParticipantsSql = "    SELECT h.ROWID, h.id, h.country, h.service, h.uncanonicalized_id\n"
                                             "    FROM handle h\n"
                                             "    INNER JOIN chat_handle_join chj ON h.ROWID = chj.handle_id\n"
                                             "    WHERE chj.chat_id = ?";

constexpr const char* kMessageCountSql = "    SELECT COUNT(*)\n"
                                         "    FROM message m\n"
                                         "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
                                         "    WHERE cmj.chat_id = ?";

std::string placeholders(std::size_t count)
{
    std::string list;
    list.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            list += ',';
        list += '?';
    }
    return list;
}

} // namespace

std::int64_t iMessageDatabase::getGroupChatCount()
{
    Statement statement = prepare(kGroupChatCountSql);
    return countOf(statement);
}

std::vector<iMessageChatWithCount> iMessageDatabase::getGroupChatsWithCounts(std::int64_t limit, std::int64_t offset)
{
    log("🔍 [DB] Starting getGroupChatsWithCounts(limit: " + std::to_string(limit) + ", offset: " +
        std::to_string(offset) + ")");
    const double t0 = now();
    if (!db())
        connect();

    log("📊 [DB] Step 1: Fetching group chats with aggregated stats...");
    std::string sql = kGroupChatsWithCountsSql;
    if (limit > 0)
        sql += "LIMIT " + std::to_string(limit) + " OFFSET " + std::to_string(offset);

    std::vector<iMessageChatWithCount> chats;
    std::vector<std::int64_t> chatIds;
    {
        Statement statement = prepare(sql);
        while (statement.step()) {
            iMessageChatWithCount row{
                .chat = {.id = statement.int64(0),
                         .guid = statement.text(1),
                         .style = statement.int64(2),
                         .chatIdentifier = statement.optionalText(3),
                         .groupID = statement.optionalText(4),
                         .displayName = statement.optionalText(5),
                         .lastReadMessageTimestamp = statement.optionalReal(6)},
                .messageCount = statement.int64(7),
                .oldestMessageDate = messagesDateColumn(statement, 8),
                .newestMessageDate = messagesDateColumn(statement, 9),
            };
            chatIds.push_back(row.chat.id);
            chats.push_back(std::move(row));
        }
    }
    const double t1 = now();
    log("✅ [DB] Step 1 complete: Found " + std::to_string(chats.size()) + " group chats in " + formatDuration(t0, t1));

    log("👥 [DB] Step 2: Batch fetching handles for " + std::to_string(chatIds.size()) + " chats...");
    auto handles = getHandlesForChats(chatIds);
    const double t2 = now();
    log("✅ [DB] Step 2 complete: Fetched handles in " + formatDuration(t1, t2));

    log("🔗 [DB] Step 3: Combining chat data with participants...");
    for (auto& chat : chats) {
        if (auto found = handles.find(chat.chat.id); found != handles.end())
            chat.participants = std::move(found->second);
    }

    log("✅ [DB] getGroupChatsWithCounts() complete: Total time " + formatDuration(t0, now()));
    return chats;
}

std::map<std::int64_t, std::vector<iMessageHandle>>
iMessageDatabase::getHandlesForChats(const std::vector<std::int64_t>& chatIds)
{
    std::map<std::int64_t, std::vector<iMessageHandle>> handlesByChat;
    if (chatIds.empty())
        return handlesByChat;
    if (!db())
        connect();

    log("   📞 [DB] Fetching handles for " + std::to_string(chatIds.size()) + " chats in batch...");
    const double start = now();

    Statement statement =
        prepare(std::string(kHandlesForChatsSqlHead) + placeholders(chatIds.size()) + kHandlesForChatsSqlTail);
    for (std::size_t i = 0; i < chatIds.size(); ++i)
        statement.bind(static_cast<int>(i + 1), chatIds[i]);

    std::size_t total = 0;
    while (statement.step()) {
        handlesByChat[statement.int64(0)].push_back(readHandleColumns(statement, 1));
        ++total;
    }
    log("   ✅ [DB] Fetched " + std::to_string(total) + " handles for " + std::to_string(handlesByChat.size()) +
        " chats in " + formatDuration(start, now()));
    return handlesByChat;
}

std::vector<iMessageHandle> iMessageDatabase::getChatParticipants(std::int64_t chatId)
{
    Statement statement = prepare(kChatParticipantsSql);
    statement.bind(1, chatId);
    std::vector<iMessageHandle> participants;
    while (statement.step())
        participants.push_back(readHandleColumns(statement, 0));
    return participants;
}

std::int64_t iMessageDatabase::getMessageCount(std::int64_t chatId)
{
    Statement statement = prepare(kMessageCountSql);
    statement.bind(1, chatId);
    return countOf(statement);
}

} // namespace data
