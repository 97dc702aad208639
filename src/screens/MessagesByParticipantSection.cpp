/*
 * Turns per-participant message counts, already sorted largest first, into display rows. Each
 * row's bar is measured against the first count, and each row is marked as a link when the
 * statistics hold reactions for that handle. The rows are then flattened into variant maps for the
 * view.
 */
#include "screens/MessagesByParticipantSection.h"
#include "screens/ScreenText.h"

#include "screens/BarRatio.h"
#include "screens/FormatNumber.h"
#include "screens/ParticipantLookup.h"

#include <QVariantMap>

namespace screens {

std::vector<ParticipantMessageRow> messagesByParticipantRows(const std::vector<data::ParticipantMessageCount>& counts,
                                                            const std::optional<data::GroupChatStatistics>& statistics)
{
    // The list is sorted, so the first count is the largest and its bar is full.
    const double largest = counts.empty() ? 1.0 : static_cast<double>(counts.front().messageCount);
    std::vector<ParticipantMessageRow> rows;
    rows.reserve(counts.size());
    for (const data::ParticipantMessageCount& count : counts) {
        ParticipantMessageRow row;
        row.id = count.id;
        row.handleId = count.handle.id;
        row.name = count.handle.displayName();
        row.messageCount = count.messageCount;
        row.countText = formatNumber(count.messageCount);
        row.ratio = barRatio(static_cast<double>(count.messageCount), largest);
        // Without statistics no row is a link. With them, only handles that findParticipantStats
        // finds in tapbackStats are links.
        row.isLink = statistics && findParticipantStats(statistics->tapbackStats, count.handle.id) != nullptr;
        rows.push_back(std::move(row));
    }
    return rows;
}

QVariantList toVariantList(const std::vector<ParticipantMessageRow>& rows)
{
    QVariantList list;
    list.reserve(static_cast<qsizetype>(rows.size()));
    for (const ParticipantMessageRow& row : rows) {
        // The row keeps the raw name; only the map passes it through shownName.
        list.push_back(QVariantMap{
            {QStringLiteral("id"), QVariant::fromValue<qint64>(row.id)},
            {QStringLiteral("handleId"), QVariant::fromValue<qint64>(row.handleId)},
            {QStringLiteral("name"), shownName(row.name)},
            {QStringLiteral("countText"), row.countText},
            {QStringLiteral("ratio"), row.ratio},
            {QStringLiteral("isLink"), row.isLink},
        });
    }
    return list;
}

} // namespace screens
