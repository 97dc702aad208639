// The queries behind the chat list: group chat count, pages of group chats with
// their counts, date ranges and participants, and the small per-chat look-ups.
#include "data/iMessageDatabase.h"

#include "data/HandleColumns.h"
#include "data/ListingSql.h"
#include "data/MessagesDate.h"

#include <string>

namespace data {

// The count comes back through countOf on the prepared statement; unlike the paged query below, no
// db()/connect() check comes first here.
std::int64_t iMessageDatabase::getGroupChatCount()
{
    Statement statement = prepare(sql::kGroupChatCount);
    return countOf(statement);
}

// Builds one page of the chat list in three logged steps: one statement for the page's chats with
// their counts and date range, one batched look-up of all their handles, then a merge by chat id.
// t0, t1 and t2 mark the step boundaries used in the timing lines.
std::vector<iMessageChatWithCount> iMessageDatabase::getGroupChatsWithCounts(std::int64_t limit, std::int64_t offset)
{
    log("🔍 [DB] Starting getGroupChatsWithCounts(limit: " + std::to_string(limit) + ", offset: " +
        std::to_string(offset) + ")");
    const double t0 = now();
    // The database is connected lazily, so the first call on a fresh object opens it.
    if (!db())
        connect();

    log("📊 [DB] Step 1: Fetching group chats with aggregated stats...");
    std::vector<iMessageChatWithCount> chats;
    std::vector<std::int64_t> chatIds;
    {
        Statement statement = prepare(sql::groupChatsWithCounts(limit, offset));
        while (statement.step()) {
            // Column order must match the SELECT built by sql::groupChatsWithCounts: 0 to 6 are
            // chat fields, 7 the count, and 8 and 9 the oldest and newest dates read through
            // messagesDateColumn.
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
            // Ids are gathered in page order so step 2 can fetch every chat's handles in one
            // statement rather than one per chat.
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
    // A chat with no key in the map keeps its default empty participants; moving out of the map is
    // harmless because handles is dropped after this loop.
    for (auto& chat : chats) {
        if (auto found = handles.find(chat.chat.id); found != handles.end())
            chat.participants = std::move(found->second);
    }

    log("✅ [DB] getGroupChatsWithCounts() complete: Total time " + formatDuration(t0, now()));
    return chats;
}

// Groups handles by chat id. A chat with no handle rows gets no key at all, so callers must read a
// missing key as no participants.
std::map<std::int64_t, std::vector<iMessageHandle>>
iMessageDatabase::getHandlesForChats(const std::vector<std::int64_t>& chatIds)
{
    std::map<std::int64_t, std::vector<iMessageHandle>> handlesByChat;
    // An empty id list returns before connecting or preparing anything.
    if (chatIds.empty())
        return handlesByChat;
    if (!db())
        connect();

    log("   📞 [DB] Fetching handles for " + std::to_string(chatIds.size()) + " chats in batch...");
    const double start = now();

    Statement statement = prepare(sql::handlesForChats(chatIds.size()));
    // SQLite parameters are 1-based, so id i goes to position i + 1; ids {7, 9} bind 7 at 1 and 9
    // at 2.
    for (std::size_t i = 0; i < chatIds.size(); ++i)
        statement.bind(static_cast<int>(i + 1), chatIds[i]);

    std::size_t total = 0;
    while (statement.step()) {
        // Column 0 is the chat id and the handle columns start at 1; operator[] creates each
        // chat's list on its first row.
        handlesByChat[statement.int64(0)].push_back(readHandleColumns(statement, 1));
        ++total;
    }
    log("   ✅ [DB] Fetched " + std::to_string(total) + " handles for " + std::to_string(handlesByChat.size()) +
        " chats in " + formatDuration(start, now()));
    return handlesByChat;
}

std::vector<iMessageHandle> iMessageDatabase::getChatParticipants(std::int64_t chatId)
{
    Statement statement = prepare(sql::kChatParticipants);
    statement.bind(1, chatId);
    std::vector<iMessageHandle> participants;
    // The handle columns start at 0 here because no chat id column precedes them.
    while (statement.step())
        participants.push_back(readHandleColumns(statement, 0));
    return participants;
}

// One chat's row count; the perfect score rate and the statistics screen both use it.
std::int64_t iMessageDatabase::getMessageCount(std::int64_t chatId)
{
    Statement statement = prepare(sql::kMessageCount);
    statement.bind(1, chatId);
    return countOf(statement);
}

} // namespace data
