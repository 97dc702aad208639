#pragma once

#include "data/StatisticsRecords.h"

#include <QString>
#include <QVariantList>

#include <cstdint>
#include <vector>

namespace screens {

// Whether the first participant goes before the second when ranking by the count.
bool isRankedHigher(const data::TapbackStats& first, const data::TapbackStats& second,
                    std::int64_t data::TapbackStats::*byInt);

// "🥇", "🥈", "🥉", then "🏅" from rank 4 on.
QString medalForRank(int rank);

// One measure on which the participant is ranked among everyone in the chat.
struct RankingRow {
    QString icon;
    QString title;
    QString color;
    int rank = 1;
    QString caption; // "Rank r of total", plain digits
    QString medal;

    bool operator==(const RankingRow&) const = default;
};

// Messages sent, reactions received, reactions sent and, for someone who sent a message,
// reactions per message. Each rank is the participant's place in a stably sorted copy of
// everyone (earlier in the list wins a tie); someone not in the list ranks first.
std::vector<RankingRow> rankingRows(const data::TapbackStats& participant,
                                    const std::vector<data::TapbackStats>& allParticipants,
                                    std::int64_t totalParticipants);

QVariantList toVariant(const std::vector<RankingRow>& rows);

} // namespace screens
