#include "data/StatisticsRecords.h"

#include <array>
#include <cstdio>
#include <random>

namespace data {

namespace {

// A version 4 UUID in its standard upper-case text form.
std::string randomUuidText()
{
    std::random_device source;
    std::array<unsigned char, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t word = source();
        for (std::size_t j = 0; j < 4; ++j)
            bytes[i + j] = static_cast<unsigned char>(word >> (8 * j));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::optional<GroupChatStatistics::Award> pickAward(const std::vector<TapbackStats>& stats,
                                                    std::int64_t ReactionBreakdown::*field)
{
    if (stats.empty())
        return std::nullopt;
    const TapbackStats* best = &stats.front();
    for (const TapbackStats& entry : stats) {
        if (entry.receivedBreakdown.*field > best->receivedBreakdown.*field)
            best = &entry;
    }
    const std::int64_t count = best->receivedBreakdown.*field;
    if (count <= 0)
        return std::nullopt;
    return GroupChatStatistics::Award{best->participantHandle, count};
}

} // namespace

std::string ReactionBreakdown::id() const
{
    return randomUuidText();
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
    for (const Reaction& reaction : all) {
        if (reaction.count > 0)
            present.push_back(reaction);
    }
    return present;
}

double TapbackStats::averageReactionsPerMessage() const
{
    if (messagesSent <= 0)
        return 0.0;
    return static_cast<double>(tapbacksReceived) / static_cast<double>(messagesSent);
}

iMessageHandle PerfectScoreMessage::placeholderSender(std::int64_t handleId)
{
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
