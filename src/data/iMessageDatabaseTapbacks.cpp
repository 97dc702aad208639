// Reactions received and sent per member of one chat, with their split by reaction type.
// Ten statements run in turn; each one that fails is logged (or skipped) and counts as empty,
// so the statistics screen still shows what could be computed.
#include "data/iMessageDatabase.h"

#include "data/SoftQuery.h"
#include "data/TapbackSql.h"

#include <map>
#include <string>

namespace data {

namespace {

// The key of the user's rows in every map, matching the id that iMessageHandle::me() carries.
constexpr std::int64_t kMe = -1;

// One row of a per-member count statement: column 0 is the handle id and column 1 its count.
struct KeyedCount {
    std::int64_t key = 0;
    std::int64_t count = 0;
};

// A handle id with the six reaction sums read from the columns after it.
struct KeyedBreakdown {
    std::int64_t key = 0;
    ReactionBreakdown breakdown;
};

KeyedCount readKeyedCount(const Statement& row)
{
    return {row.int64(0), row.int64(1)};
}

// Six sums from column first on; a sum over no rows is NULL and reads as 0.
ReactionBreakdown readBreakdown(const Statement& row, int first)
{
    return {.loved = row.int64(first),
            .liked = row.int64(first + 1),
            .disliked = row.int64(first + 2),
            .laughed = row.int64(first + 3),
            .emphasized = row.int64(first + 4),
            .questioned = row.int64(first + 5)};
}

// Looks a key up without inserting it, unlike operator[]. A missing key yields a value-initialised
// Value, which is 0 for the int64 counts.
template <class Value>
Value valueOr(const std::map<std::int64_t, Value>& table, std::int64_t key)
{
    const auto found = table.find(key);
    return found == table.end() ? Value{} : found->second;
}

} // namespace

// Fills five maps keyed by handle id, with kMe for the user, from the ten statements. It then
// reads them out for each listed participant and, last, the user.
std::vector<TapbackStats> iMessageDatabase::getTapbackStatistics(std::int64_t chatId,
                                                                 const std::vector<iMessageHandle>& participants)
{
    std::map<std::int64_t, std::int64_t> received;
    std::map<std::int64_t, std::int64_t> sent;
    std::map<std::int64_t, std::int64_t> messages;
    std::map<std::int64_t, ReactionBreakdown> receivedBreakdowns;
    std::map<std::int64_t, ReactionBreakdown> sentBreakdowns;

    // One per-member count statement: every row logged, then the number of rows; or its failure line.
    const auto countPerMember = [&](std::string_view statement, std::map<std::int64_t, std::int64_t>& table,
                                    const std::string& rowSuffix, const std::string& foundSuffix,
                                    const std::string& failurePrefix) {
        // A failed statement returns before touching table, so entries already in it stay.
        const auto result = readRowsSoftly(*this, statement, {chatId}, readKeyedCount);
        if (result.failure) {
            log(failurePrefix + *result.failure);
            return;
        }
        for (const KeyedCount& row : result.rows) {
            // Assignment, not accumulation: if a key repeats across rows, its last count wins.
            table[row.key] = row.count;
            log("      Handle " + std::to_string(row.key) + ": " + std::to_string(row.count) + rowSuffix);
        }
        log("   ✅ [DB] Found " + std::to_string(result.rows.size()) + foundSuffix);
    };
    // One of the user's count statements, stored under the user's key.
    const auto countForMe = [&](std::string_view statement, std::map<std::int64_t, std::int64_t>& table,
                                const std::string& rowSuffix, const std::string& failurePrefix) {
        // Only the first row of the user's statement is used. No row leaves kMe unset, so valueOr
        // later gives 0.
        const auto result = readRowsSoftly(*this, statement, {chatId}, [](const Statement& row) { return row.int64(0); });
        if (result.failure) {
            log(failurePrefix + *result.failure);
            return;
        }
        if (!result.rows.empty()) {
            table[kMe] = result.rows.front();
            log("      Me: " + std::to_string(result.rows.front()) + rowSuffix);
        }
    };

    log("   🎯 [DB] Getting tapback statistics for chat " + std::to_string(chatId));
    log("   📥 [DB] Querying tapbacks received...");
    countPerMember(sql::kTapbacksReceived, received, " tapbacks received", " participants with tapbacks received",
                   "   ❌ [DB] Received query failed: ");

    log("   📤 [DB] Querying tapbacks sent...");
    countPerMember(sql::kTapbacksSent, sent, " tapbacks sent", " participants who sent tapbacks", "   ❌ [DB] Sent query failed: ");

    log("   💬 [DB] Querying messages sent...");
    countPerMember(sql::kMessagesSent, messages, " messages sent", " participants who sent messages",
                   "   ❌ [DB] Messages query failed: ");

    log("   👤 [DB] Querying 'Me' statistics...");
    countForMe(sql::kMyTapbacksReceived, received, " tapbacks received", "   ❌ [DB] Me received query failed: ");
    countForMe(sql::kMyTapbacksSent, sent, " tapbacks sent", "   ❌ [DB] Me sent query failed: ");
    countForMe(sql::kMyMessagesSent, messages, " messages sent", "   ❌ [DB] Me messages query failed: ");

    // The breakdowns only refine the counts above; a failed one is left out without a line.
    const auto readKeyedBreakdown = [](const Statement& row) {
        // Column 0 is the handle id, and the six sums start at column 1.
        return KeyedBreakdown{row.int64(0), readBreakdown(row, 1)};
    };
    log("   🎨 [DB] Querying received tapbacks breakdown by type...");
    // A failure leaves rows empty, so the loop adds nothing.
    const auto receivedByType = readRowsSoftly(*this, sql::kTapbacksReceivedByType, {chatId}, readKeyedBreakdown);
    for (const KeyedBreakdown& row : receivedByType.rows)
        receivedBreakdowns[row.key] = row.breakdown;

    log("   🎨 [DB] Querying sent tapbacks breakdown by type...");
    const auto sentByType = readRowsSoftly(*this, sql::kTapbacksSentByType, {chatId}, readKeyedBreakdown);
    for (const KeyedBreakdown& row : sentByType.rows)
        sentBreakdowns[row.key] = row.breakdown;

    // The user's breakdown statements have no id column, so the sums start at column 0.
    const auto readMine = [](const Statement& row) { return readBreakdown(row, 0); };
    if (const auto mine = readRowsSoftly(*this, sql::kMyTapbacksReceivedByType, {chatId}, readMine); !mine.rows.empty())
        receivedBreakdowns[kMe] = mine.rows.front();
    if (const auto mine = readRowsSoftly(*this, sql::kMyTapbacksSentByType, {chatId}, readMine); !mine.rows.empty())
        sentBreakdowns[kMe] = mine.rows.front();

    // The result has one entry per listed member plus one for the user, with the user last.
    std::vector<iMessageHandle> people = participants;
    people.push_back(iMessageHandle::me());
    log("   🔗 [DB] Building stats for " + std::to_string(people.size()) + " participants...");

    // Figures of senders who are no longer members are dropped here.
    std::vector<TapbackStats> stats;
    stats.reserve(people.size());
    for (const iMessageHandle& handle : people) {
        const std::int64_t id = handle.id;
        // Each figure falls back to 0 through valueOr when its statement failed or gave no row for
        // this id.
        TapbackStats entry{.participantId = id,
                           .participantHandle = handle,
                           .tapbacksReceived = valueOr(received, id),
                           .tapbacksSent = valueOr(sent, id),
                           .messagesSent = valueOr(messages, id),
                           .receivedBreakdown = valueOr(receivedBreakdowns, id),
                           .sentBreakdown = valueOr(sentBreakdowns, id)};
        log("      " + handle.displayName() + ": received=" + std::to_string(entry.tapbacksReceived) +
            ", sent=" + std::to_string(entry.tapbacksSent) + ", messaged=" + std::to_string(entry.messagesSent));
        stats.push_back(std::move(entry));
    }

    log("   ✅ [DB] Tapback statistics complete");
    return stats;
}

} // namespace data
