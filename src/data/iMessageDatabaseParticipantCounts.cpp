// Messages per sender of one chat, with the user's own count as a synthetic last entry.
#include "data/iMessageDatabase.h"

#include "data/HandleColumns.h"
#include "data/ParticipantCountsSql.h"
#include "data/SoftQuery.h"

#include <string>

namespace data {

std::vector<ParticipantMessageCount> iMessageDatabase::getMessageCountsByParticipant(std::int64_t chatId)
{
    const double start = now();
    if (!db())
        connect();

    std::vector<ParticipantMessageCount> counts;
    {
        Statement statement = prepare(sql::kMessageCountsBySender);
        statement.bind(1, chatId);
        while (statement.step()) {
            iMessageHandle handle = readHandleColumns(statement, 0);
            const std::int64_t id = handle.id;
            counts.push_back({.id = id, .handle = std::move(handle), .messageCount = statement.int64(5)});
        }
    }

    // The user's own count is a bonus: without it the list is still right, so its failure is silent.
    const auto mine = readRowsSoftly(*this, sql::kMyMessageCount, {chatId}, [](const Statement& row) { return row.int64(0); });
    if (!mine.rows.empty() && mine.rows.front() > 0)
        counts.push_back({.id = -1, .handle = iMessageHandle::me(), .messageCount = mine.rows.front()});

    log("   ⏱️  [DB] getMessageCountsByParticipant: " + std::to_string(counts.size()) + " participants in " +
        formatDuration(start, now()));
    return counts;
}

} // namespace data
