// Perfect scores: ordinary messages that drew a reaction from at least as many distinct people
// as the chat has members.
#include "data/iMessageDatabase.h"

#include "data/HandleColumns.h"
#include "data/MessagesDate.h"
#include "data/PerfectScoreSql.h"
#include "data/SoftQuery.h"
#include "platform/FixedDecimal.h"

#include <algorithm>
#include <map>
#include <string>

namespace data {

namespace {

// The key the user's rows are tallied under. It matches the id that iMessageHandle::me() carries
// in the look-ups below.
constexpr std::int64_t kMe = -1;

// What a NULL date column reads as.
const Date kMissingDate = *dateFromMessagesNanoseconds(std::int64_t{0});

// One row of sql::kQualifyingMessages, in column order. date stays the raw nanosecond integer
// until the result is built.
struct QualifyingRow {
    std::int64_t messageId = 0;
    std::optional<std::string> text;
    std::int64_t handleId = 0;
    bool fromMe = false;
    std::int64_t date = 0;
    std::int64_t reactionCount = 0;
};

} // namespace

// Returns the qualifying messages with their senders. totalParticipants is set to the threshold
// passed in, so callers pass the member count as minimumReactions. A failing qualifying query
// yields an empty list.
std::vector<PerfectScoreMessage> iMessageDatabase::getPerfectScoreMessages(std::int64_t chatId,
                                                                           std::int64_t minimumReactions)
{
    // Without anyone to react, no message can draw a reaction from everyone: a threshold
    // below 1 would otherwise let every message through, unreacted ones included.
    if (minimumReactions < 1)
        return {};

    // chatId and minimumReactions bind to the statement's two parameters in that order.
    const auto qualifying =
        readRowsSoftly(*this, sql::kQualifyingMessages, {chatId, minimumReactions}, [](const Statement& row) {
            return QualifyingRow{.messageId = row.int64(0),
                                 .text = row.optionalText(1),
                                 .handleId = row.int64(2),
                                 .fromMe = row.int64(3) == 1,
                                 .date = row.int64(4),
                                 .reactionCount = row.int64(5)};
        });

    std::vector<PerfectScoreMessage> messages;
    messages.reserve(qualifying.rows.size());
    for (const QualifyingRow& row : qualifying.rows) {
        // Messages from the user need no look-up. Every other sender costs one query, so ten
        // qualifying messages from others run ten statements.
        iMessageHandle sender = iMessageHandle::me();
        if (!row.fromMe) {
            const auto found = readRowsSoftly(*this, sql::kPerfectScoreSender, {row.handleId},
                                              [](const Statement& handle) { return readHandleColumns(handle, 0); });
            // A sender whose handle row is missing, or whose look-up fails, still gets an entry,
            // built from its handle id by placeholderSender.
            sender = found.rows.empty() ? PerfectScoreMessage::placeholderSender(row.handleId) : found.rows.front();
        }
        messages.push_back({.messageId = row.messageId,
                            .messageText = row.text,
                            .senderHandle = std::move(sender),
                            .reactionCount = row.reactionCount,
                            .totalParticipants = minimumReactions,
                            // Required here: a damaged date reads as a missing one does (0).
                            .messageDate = dateFromMessagesNanoseconds(row.date).value_or(kMissingDate)});
    }
    return messages;
}

// Combines the top messages, a total, per-sender counts and per-person message counts. It returns
// nullopt when the total is below 1, but only after every query has run and been logged. The user
// is not in participants and is appended below.
std::optional<PerfectScoreStats> iMessageDatabase::getPerfectScoreStats(std::int64_t chatId,
                                                                        const std::vector<iMessageHandle>& participants,
                                                                        std::int64_t participantCount)
{
    log("   🎯 [DB] Getting perfect score statistics...");
    std::vector<PerfectScoreMessage> topMessages = getPerfectScoreMessages(chatId, participantCount);

    // Same rule as above: a chat without members has no perfect score.
    const bool anyoneToReact = participantCount >= 1;

    // Stays 0 when the count query fails or is skipped, and a 0 here makes the function return
    // nullopt.
    std::int64_t total = 0;
    if (anyoneToReact) {
        const auto counted = readRowsSoftly(*this, sql::kTotalPerfectScores, {chatId, participantCount},
                                            [](const Statement& row) { return row.int64(0); });
        if (!counted.rows.empty())
            total = counted.rows.front();
    }
    log("      Total perfect scores: " + std::to_string(total));

    std::map<std::int64_t, std::int64_t> scoresByKey;
    if (anyoneToReact) {
        // Each row is one perfect score. Rows from the user (column 1 equal to 1) are keyed as
        // kMe, and other rows by the handle id in column 0; the loop tallies rows per key.
        const auto perSender = readRowsSoftly(*this, sql::kPerfectScoresPerSender, {chatId, participantCount}, [](const Statement& row) {
            return row.int64(1) == 1 ? kMe : row.int64(0);
        });
        for (const std::int64_t key : perSender.rows)
            ++scoresByKey[key];
    }

    const std::vector<ParticipantMessageCount> counts = getMessageCountsByParticipant(chatId);

    // The user is appended last, so the loop looks up the same -1 key that scoresByKey and counts
    // use.
    std::vector<iMessageHandle> people = participants;
    people.push_back(iMessageHandle::me());
    std::vector<PerfectScoreStats::ParticipantScores> scores;
    scores.reserve(people.size());
    for (const iMessageHandle& handle : people) {
        // A person with no perfect score, or no count row, gets 0 for that field.
        const auto score = scoresByKey.find(handle.id);
        const auto count = std::find_if(counts.begin(), counts.end(),
                                        [&](const ParticipantMessageCount& entry) { return entry.id == handle.id; });
        PerfectScoreStats::ParticipantScores entry{.handle = handle,
                                                   .perfectScoreCount = score == scoresByKey.end() ? 0 : score->second,
                                                   .totalMessages = count == counts.end() ? 0 : count->messageCount};
        log("      " + handle.displayName() + ": " + std::to_string(entry.perfectScoreCount) + " perfect scores / " +
            std::to_string(entry.totalMessages) + " messages");
        scores.push_back(std::move(entry));
    }

    const std::int64_t chatRows = getMessageCount(chatId);
    // The rate is perfect scores per hundred chat rows: 3 scores over 600 rows gives 0.5. A chat
    // with no rows gives 0.
    const double rate =
        chatRows > 0 ? static_cast<double>(total) / static_cast<double>(chatRows) * 100.0 : 0.0;
    log("   ✅ [DB] Perfect score stats complete: " + std::to_string(total) + " total, " + platform::formatFixed(rate, 2) + "% rate");

    if (total < 1)
        return std::nullopt;

    // stable_sort keeps the input order among ties, so people with equal scores stay in
    // participant order, with the user after the others.
    std::stable_sort(scores.begin(), scores.end(), [](const auto& a, const auto& b) {
        return a.perfectScoreCount > b.perfectScoreCount;
    });
    return PerfectScoreStats{.totalPerfectScores = total,
                             .scoresByParticipant = std::move(scores),
                             .topMessages = std::move(topMessages),
                             .perfectScoreRate = rate};
}

} // namespace data
