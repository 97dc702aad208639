#pragma once

#include "data/StatisticsRecords.h"
#include "data/iMessageRecords.h"

#include <QString>
#include <QVariantList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace screens {

// One row of "Messages by Participant": who, how many, and how much of the bar.
struct ParticipantMessageRow {
    std::int64_t id = 0; // the count's id, the row's identity
    std::int64_t handleId = 0;
    std::string name;
    std::int64_t messageCount = 0;
    QString countText; // grouped by the current locale
    double ratio = 0; // of the largest count
    // The row opens the participant screen: the statistics hold this handle's reactions.
    bool isLink = false;

    bool operator==(const ParticipantMessageRow&) const = default;
};

// The rows in the order of counts (already sorted, largest first).
std::vector<ParticipantMessageRow> messagesByParticipantRows(const std::vector<data::ParticipantMessageCount>& counts,
                                                            const std::optional<data::GroupChatStatistics>& statistics);

// For the view: maps with id, handleId, name, countText, ratio and isLink.
QVariantList toVariantList(const std::vector<ParticipantMessageRow>& rows);

} // namespace screens
