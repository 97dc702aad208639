// Everything the group chat screen shows beyond the per-participant message counts.
#include "data/iMessageDatabase.h"

#include <numeric>
#include <string>

namespace data {

// Gathers every screen figure for one chat. The participant list is read once and handed to the
// tapback and perfect-score queries. Its size becomes the number of reactors a perfect score must
// reach, and the user is not counted in it.
GroupChatStatistics iMessageDatabase::getComprehensiveStatistics(std::int64_t chatId)
{
    log("📊 [DB] Fetching comprehensive statistics for chat " + std::to_string(chatId));
    const double start = now();
    if (!db())
        connect();

    const std::vector<iMessageHandle> participants = getChatParticipants(chatId);
    const auto participantCount = static_cast<std::int64_t>(participants.size());

    std::vector<TapbackStats> tapbackStats = getTapbackStatistics(chatId, participants);
    std::optional<PerfectScoreStats> perfectScoreStats = getPerfectScoreStats(chatId, participants, participantCount);
    std::optional<ActivityMetrics> activityMetrics = getActivityMetrics(chatId);
    const std::int64_t totalMessages = getMessageCount(chatId);
    // Sums received counts only over the entries getTapbackStatistics returns, which are the
    // listed members and the user.
    const std::int64_t totalTapbacks =
        std::accumulate(tapbackStats.begin(), tapbackStats.end(), std::int64_t{0},
                        [](std::int64_t sum, const TapbackStats& entry) { return sum + entry.tapbacksReceived; });

    log("✅ [DB] Comprehensive statistics complete in " + formatDuration(start, now()));
    return GroupChatStatistics{.tapbackStats = std::move(tapbackStats),
                               .perfectScoreStats = std::move(perfectScoreStats),
                               .activityMetrics = std::move(activityMetrics),
                               .totalMessages = totalMessages,
                               .totalTapbacks = totalTapbacks,
                               .participantCount = participantCount};
}

} // namespace data
