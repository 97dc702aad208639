#pragma once

#include "data/iMessageRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace data {

// Reactions received or sent, split by the six reaction types (2000 to 2005, in field order).
struct ReactionBreakdown {
    std::int64_t loved = 0;
    std::int64_t liked = 0;
    std::int64_t disliked = 0;
    std::int64_t laughed = 0;
    std::int64_t emphasized = 0;
    std::int64_t questioned = 0;

    struct Reaction {
        std::string emoji;
        std::string name;
        std::int64_t count = 0;
        bool operator==(const Reaction&) const = default;
    };

    // A fresh random UUID on every read: lists of breakdowns are never diffed by identity.
    std::string id() const;
    // The types with a count above 0, always in field order.
    std::vector<Reaction> nonZeroReactions() const;

    bool operator==(const ReactionBreakdown&) const = default;
};

// One participant's reactions and messages in one group chat; participantId -1 is the user.
struct TapbackStats {
    std::int64_t participantId = 0;
    iMessageHandle participantHandle;
    std::int64_t tapbacksReceived = 0;
    std::int64_t tapbacksSent = 0;
    std::int64_t messagesSent = 0; // ordinary messages only
    ReactionBreakdown receivedBreakdown;
    ReactionBreakdown sentBreakdown;

    std::int64_t id() const { return participantId; }
    std::string displayName() const { return participantHandle.displayName(); }
    // Reactions received per ordinary message; 0 for someone who sent none.
    double averageReactionsPerMessage() const;
    double tapbackRatio() const { return averageReactionsPerMessage(); }

    bool operator==(const TapbackStats&) const = default;
};

// An ordinary message that drew a reaction from at least as many people as the chat has members.
struct PerfectScoreMessage {
    std::int64_t messageId = 0;
    std::optional<std::string> messageText;
    iMessageHandle senderHandle;
    std::int64_t reactionCount = 0; // distinct reactors
    std::int64_t totalParticipants = 0; // the threshold it was selected with
    Date messageDate;

    std::int64_t id() const { return messageId; }
    std::string senderName() const { return senderHandle.displayName(); }

    // Stands for a sender whose handle row cannot be read.
    static iMessageHandle placeholderSender(std::int64_t handleId);

    bool operator==(const PerfectScoreMessage&) const = default;
};

struct PerfectScoreStats {
    struct ParticipantScores {
        iMessageHandle handle;
        std::int64_t perfectScoreCount = 0;
        std::int64_t totalMessages = 0; // every row the participant sent, reactions included

        std::int64_t id() const { return handle.id; }
        bool operator==(const ParticipantScores&) const = default;
    };

    std::int64_t totalPerfectScores = 0;
    std::vector<ParticipantScores> scoresByParticipant; // largest count first, zeros included
    std::vector<PerfectScoreMessage> topMessages; // most reactors first, then newest first
    double perfectScoreRate = 0; // percent of all rows of the chat

    bool operator==(const PerfectScoreStats&) const = default;
};

struct ActivityMetrics {
    struct PeriodCount {
        Date date;
        std::int64_t count = 0;
        bool operator==(const PeriodCount&) const = default;
    };
    struct ParticipantCount {
        iMessageHandle handle;
        std::int64_t messageCount = 0;
        bool operator==(const ParticipantCount&) const = default;
    };

    PeriodCount mostMessagesInDay;
    PeriodCount mostMessagesInHour;
    ParticipantCount quietestParticipant;
    ParticipantCount mostActiveParticipant;

    bool operator==(const ActivityMetrics&) const = default;
};

// Everything the group chat screen shows beyond the per-participant message counts.
struct GroupChatStatistics {
    std::vector<TapbackStats> tapbackStats; // members in membership order, then the user
    std::optional<PerfectScoreStats> perfectScoreStats;
    std::optional<ActivityMetrics> activityMetrics;
    std::int64_t totalMessages = 0; // all rows of the chat, reactions included
    std::int64_t totalTapbacks = 0; // received reactions over every entry, the user's included
    std::int64_t participantCount = 0; // members, the user not counted

    struct Award {
        iMessageHandle handle;
        std::int64_t count = 0;
        bool operator==(const Award&) const = default;
    };

    // Each names whoever received the most reactions of one type; the earliest entry wins a tie,
    // and nobody wins with a count of 0.
    std::optional<Award> funniestParticipant() const;
    std::optional<Award> mostLovedParticipant() const;
    std::optional<Award> mostLikedParticipant() const;
    std::optional<Award> mostEmphasizedParticipant() const;

    bool operator==(const GroupChatStatistics&) const = default;
};

} // namespace data
