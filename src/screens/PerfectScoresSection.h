#pragma once

#include "data/StatisticsRecords.h"

#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace screens {

// The "🎯 Perfect Scores" section of the group chat screen: the chat's total and rate,
// each participant's perfect scores, and every perfect-score message.
struct PerfectScoresSection {
    struct Row {
        QString name;
        double ratio = 0;
        QString count;
        QString share; // "(4.2%)"
        int participantIndex = -1; // into statistics.tapbackStats
        bool operator==(const Row&) const = default;
    };
    struct MessageCard {
        QString sender;
        int senderIndex = -1; // into statistics.tapbackStats; -1 shows the sender as plain text
        QString reactionCount;
        // The message's text; absent for a message without text, which shows as media.
        std::optional<QString> text;
        QString date; // medium date style
        bool operator==(const MessageCard&) const = default;
    };

    QString title;
    QString caption;
    QString total;
    QString totalLabel;
    QString rate; // "12.50%"
    QString rateLabel;
    QString byParticipantTitle;
    // Participants with at least one perfect score who have statistics, largest count first.
    std::vector<Row> rows;
    QString messagesTitle;
    std::vector<MessageCard> messages; // every one of topMessages, in order
    QString reactionsLabel;
    QString mediaGlyph;
    QString mediaText;

    bool operator==(const PerfectScoresSection&) const = default;
};

// Absent when the chat has no perfect-score statistics: the section is not shown then.
std::optional<PerfectScoresSection> buildPerfectScoresSection(const data::GroupChatStatistics& statistics);

QVariantMap toVariant(const PerfectScoresSection& section);

} // namespace screens
