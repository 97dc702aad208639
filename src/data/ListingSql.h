/*
 * SQL for the chat list. Group chats (style 43) with at least ten joined messages are counted,
 * then listed with their counts and dates, newest activity first, optionally paged. The count and
 * the listing use the same join and filter, so they agree. Participants can be fetched for many
 * chats in one statement or for one chat at a time.
 */
#pragma once

// The statements behind the chat list. The benchmarks run these same constants as their floor.
#include "data/SqlText.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace data::sql {

// The inner JOIN to message skips join rows whose message is missing. A chat with none gets a NULL
// count, which COALESCE turns into 0, below the threshold.
inline constexpr SqlText kGroupChatCount{"    SELECT COUNT(*)\n"
                                         "    FROM chat c\n"
                                         "    LEFT JOIN (\n"
                                         "        SELECT cmj.chat_id, COUNT(*) AS message_count\n"
                                         "        FROM chat_message_join cmj\n"
                                         "        JOIN message m ON m.ROWID = cmj.message_id\n"
                                         "        GROUP BY cmj.chat_id\n"
                                         "    ) agg ON c.ROWID = agg.chat_id\n"
                                         "    WHERE c.style = 43 AND COALESCE(agg.message_count, 0) >= 10"};

// Ends with a line break and four spaces so that the paging clause stands on its own line.
inline constexpr SqlText kGroupChatsWithCounts{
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
    "    "};

// One page of group chats; a limit of 0 or less means all of them, with no paging clause.
inline std::string groupChatsWithCounts(std::int64_t limit, std::int64_t offset)
{
    std::string text(kGroupChatsWithCounts);
    // Example: limit 20 and offset 40 append "LIMIT 20 OFFSET 40", the third page of twenty.
    // Without a limit, the text ends in whitespace that SQLite ignores.
    if (limit > 0)
        text += "LIMIT " + std::to_string(limit) + " OFFSET " + std::to_string(offset);
    return text;
}

// The IN list is left open: handlesForChats adds the placeholders and then the closing tail.
// chat_id is column 0, so the handle columns start at column 1.
inline constexpr SqlText kHandlesForChatsHead{"    SELECT\n"
                                              "        chj.chat_id,\n"
                                              "        h.ROWID, h.id, h.country, h.service, h.uncanonicalized_id\n"
                                              "    FROM chat_handle_join chj\n"
                                              "    JOIN handle h ON h.ROWID = chj.handle_id\n"
                                              "    WHERE chj.chat_id IN ("};
// Ordering by chat_id keeps each chat's handles next to each other in the result.
inline constexpr SqlText kHandlesForChatsTail{")\n"
                                              "    ORDER BY chj.chat_id"};

// The handles of chatCount chats in one statement: one placeholder per chat.
inline std::string handlesForChats(std::size_t chatCount)
{
    std::string text(kHandlesForChatsHead);
    // Each placeholder adds at most two characters, so one allocation covers the whole text.
    text.reserve(text.size() + chatCount * 2 + kHandlesForChatsTail.size());
    // Example: three chats give "IN (?,?,?)". The caller binds chat ids to positions 1 to
    // chatCount.
    for (std::size_t i = 0; i < chatCount; ++i)
        text += i > 0 ? ",?" : "?";
    text += kHandlesForChatsTail;
    return text;
}

// The five handle columns start at column 0, in the order readHandleColumns reads them.
inline constexpr SqlText kChatParticipants{"    SELECT h.ROWID, h.id, h.country, h.service, h.uncanonicalized_id\n"
                                           "    FROM handle h\n"
                                           "    INNER JOIN chat_handle_join chj ON h.ROWID = chj.handle_id\n"
                                           "    WHERE chj.chat_id = ?"};

// Counts every message row joined to the chat, reactions included.
inline constexpr SqlText kMessageCount{"    SELECT COUNT(*)\n"
                                       "    FROM message m\n"
                                       "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
                                       "    WHERE cmj.chat_id = ?"};

} // namespace data::sql
