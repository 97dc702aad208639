#include "data/StatisticsRecords.h"

#include "platform/Uuid.h"

namespace data {

namespace {

// The pointer-to-member lets one scan serve every reaction type; the caller picks the column, such
// as &ReactionBreakdown::laughed.
std::optional<GroupChatStatistics::Award> pickAward(const std::vector<TapbackStats>& stats,
                                                    std::int64_t ReactionBreakdown::*field)
{
    if (stats.empty())
        return std::nullopt;
    const TapbackStats* best = &stats.front();
    for (const TapbackStats& entry : stats) {
        // Strict > keeps the earlier entry on a tie: for counts {3, 5, 5} the second entry wins.
        if (entry.receivedBreakdown.*field > best->receivedBreakdown.*field)
            best = &entry;
    }
    const std::int64_t count = best->receivedBreakdown.*field;
    // This also covers a list where every count is 0, since best then stays at the front entry.
    if (count <= 0)
        return std::nullopt;
    return GroupChatStatistics::Award{best->participantHandle, count};
}

} // namespace

std::string ReactionBreakdown::id() const
{
    return platform::Uuid::random().uuidString();
}

std::vector<ReactionBreakdown::Reaction> ReactionBreakdown::nonZeroReactions() const
{
    const Reaction all[] = {
        {"❤️", "Loved", loved},
        {"👍", "Liked", liked},
        {"👎", "Disliked", disliked},
        {"😂", "Laughed", laughed},
        {"!!", "Emphasized", emphasized},
        {"❓", "Questioned", questioned},
    };
    std::vector<Reaction> present;
    // With loved 2 and laughed 1, the result is Loved then Laughed, because the array above fixes
    // the order.
    for (const Reaction& reaction : all) {
        if (reaction.count > 0)
            present.push_back(reaction);
    }
    return present;
}

double TapbackStats::averageReactionsPerMessage() const
{
    // A negative count also returns 0 rather than dividing. Otherwise, for example, 6 received
    // over 4 messages gives 1.5.
    if (messagesSent <= 0)
        return 0.0;
    return static_cast<double>(tapbacksReceived) / static_cast<double>(messagesSent);
}

iMessageHandle PerfectScoreMessage::placeholderSender(std::int64_t handleId)
{
    // Both text fields read "Unknown" and the optional fields stay empty, so the display name has
    // text to show.
    return iMessageHandle{.id = handleId,
                          .phoneNumber = "Unknown",
                          .countryCode = std::nullopt,
                          .service = std::nullopt,
                          .uncanonicalized_id = "Unknown"};
}

std::optional<GroupChatStatistics::Award> GroupChatStatistics::funniestParticipant() const
{
    return pickAward(tapbackStats, &ReactionBreakdown::laughed);
}

std::optional<GroupChatStatistics::Award> GroupChatStatistics::mostLovedParticipant() const
{
    return pickAward(tapbackStats, &ReactionBreakdown::loved);
}

std::optional<GroupChatStatistics::Award> GroupChatStatistics::mostLikedParticipant() const
{
    return pickAward(tapbackStats, &ReactionBreakdown::liked);
}

std::optional<GroupChatStatistics::Award> GroupChatStatistics::mostEmphasizedParticipant() const
{
    return pickAward(tapbackStats, &ReactionBreakdown::emphasized);
}

} // namespace data
