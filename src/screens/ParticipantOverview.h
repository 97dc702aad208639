#pragma once

#include "data/StatisticsRecords.h"

#include <QString>
#include <QVariantMap>

#include <vector>

namespace screens {

struct StatCard {
    QString value;
    QString label;
    QString color;

    bool operator==(const StatCard&) const = default;
};

// The participant's header card and their share of the chat's messages.
struct ParticipantOverview {
    QString name;
    QString chatLine; // "in " + the chat's name
    std::vector<StatCard> statCards; // messages, reactions received, reactions sent
    bool showsAverage = false; // only for someone who sent a message
    QString averageText; // reactions received per message, "%.2f"
    QString messagesSentText; // grouped
    QString shareText; // of everyone's messages, "%.1f%%"; 0.0% when nobody sent any

    static ParticipantOverview of(const data::TapbackStats& participant, const QString& chatName,
                                  const std::vector<data::TapbackStats>& allParticipants);
    QVariantMap toVariant() const;

    bool operator==(const ParticipantOverview&) const = default;
};

} // namespace screens
