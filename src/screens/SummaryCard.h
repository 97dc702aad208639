#pragma once

#include "data/StatisticsRecords.h"
#include "data/iMessageRecords.h"
#include "screens/Tint.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <vector>

namespace screens {

// Everything the summary card at the top of the group chat screen shows, worked out
// from the screen's loaded state; the view only lays it out.
struct SummaryCard {
    struct Pill {
        QString value;
        QString label;
        QString color;
        bool operator==(const Pill&) const = default;
    };

    // An activity or award card: always a link to its participant.
    struct ParticipantCard {
        QString emoji;
        QString title; // upper-cased in the current locale
        QString name;
        QString countText; // "1,234 messages", "3 reactions"
        Tint gradientStart;
        Tint gradientEnd;
        Tint stroke;
        int participantIndex = -1; // into statistics.tapbackStats
        bool operator==(const ParticipantCard&) const = default;
    };

    QString title;
    QString totalMessages;
    QString totalMessagesLabel;
    std::vector<Pill> pills;
    // Only when the chat has both a first and a last message date.
    std::optional<QString> dailyRate;
    QString dailyRateGlyph;
    QString dailyRateGlyphColor;
    QString activePeriodLabel; // upper-cased
    QString activePeriod;
    // The activity row exists when the statistics carry activity metrics; a card whose
    // participant has no statistics entry is left out.
    bool showsActivityCards = false;
    std::vector<ParticipantCard> activityCards;
    // Two rows (funniest, most loved; most liked, most emphasized) whenever statistics
    // exist; a row may hold fewer cards, or none.
    std::vector<std::vector<ParticipantCard>> awardRows;

    bool operator==(const SummaryCard&) const = default;
};

// The calendar's whole days from the first to the last message: absent without both dates.
std::optional<std::int64_t> chatDaySpan(const data::iMessageChatWithCount& chat);

SummaryCard buildSummaryCard(const data::iMessageChatWithCount& chat,
                             const std::vector<data::ParticipantMessageCount>& participantCounts,
                             const std::optional<data::GroupChatStatistics>& statistics);

QVariantMap toVariant(const SummaryCard& card);

} // namespace screens
