#pragma once

#include "data/StatisticsRecords.h"

#include <QString>
#include <QVariantMap>

#include <vector>

namespace screens {

// The "Reaction Statistics" section of the group chat screen: four ranked lists of the
// participants and the reaction type breakdown, worked out from the loaded statistics.
struct ReactionStatisticsSection {
    struct Row {
        QString name;
        QString value;
        double ratio = 0; // share of the bar to fill; 0 when the list's largest value is 0
        int participantIndex = -1; // into statistics.tapbackStats; every row is a link
        bool operator==(const Row&) const = default;
    };
    struct RankedList {
        QString title;
        QString color;
        std::vector<Row> rows;
        bool operator==(const RankedList&) const = default;
    };
    struct Tile {
        QString emoji;
        QString count;
        QString label;
        bool operator==(const Tile&) const = default;
    };

    QString title;
    QString caption;
    // Reactions received, reactions sent, average received and average sent per message.
    std::vector<RankedList> lists;
    QString breakdownTitle;
    // One per reaction type somebody received, in the fixed type order.
    std::vector<Tile> tiles;
    // The divider and the perfect scores below the section.
    bool showsPerfectScores = false;

    bool operator==(const ReactionStatisticsSection&) const = default;
};

ReactionStatisticsSection buildReactionStatisticsSection(const data::GroupChatStatistics& statistics);

QVariantMap toVariant(const ReactionStatisticsSection& section);

} // namespace screens
