/*
 * Ranks one participant among all of a chat's participants on several measures and turns each rank
 * into a row with a caption and a medal. rankingRows chooses the measures, and rankIn sorts a
 * fresh copy of everyone with each measure's ordering and reads the participant's position in it.
 * Received and sent reactions reuse the chat screen's orderings, while two local ones cover
 * messages sent and reactions per message.
 */
#include "screens/ParticipantRankings.h"

#include "screens/GroupChatOrderings.h"

#include <QVariantMap>

#include <algorithm>

namespace screens {
namespace {

using Ordering = void (*)(std::vector<data::TapbackStats>&);

// The chat screen's orderings rank received, sent and per-message reactions; only the
// count of messages sent has none over whole statistics.
void sortByMessagesSentDescending(std::vector<data::TapbackStats>& stats)
{
    // A stable sort keeps equal counts in their given order, so on a tie the participant listed
    // earlier ranks higher.
    std::stable_sort(stats.begin(), stats.end(), [](const auto& first, const auto& second) {
        return isRankedHigher(first, second, &data::TapbackStats::messagesSent);
    });
}

void sortByReceivedPerMessageDescending(std::vector<data::TapbackStats>& stats)
{
    sortTapbackStatsStably(stats, receivedPerMessageDescending);
}

// everyone is taken by value because each ordering sorts in place and the caller's list must keep
// its order.
int rankIn(std::vector<data::TapbackStats> everyone, std::int64_t participantId, Ordering order)
{
    order(everyone);
    const auto found = std::find_if(everyone.begin(), everyone.end(),
                                    [&](const data::TapbackStats& stats) { return stats.participantId == participantId; });
    // Ranks count from 1: the third entry of the sorted copy has rank 3; a participant not found
    // gets rank 1.
    return found == everyone.end() ? 1 : static_cast<int>(found - everyone.begin()) + 1;
}

} // namespace

bool isRankedHigher(const data::TapbackStats& first, const data::TapbackStats& second,
                    std::int64_t data::TapbackStats::*byInt)
{
    // Strictly greater, so equal counts never rank higher, which is the strict ordering
    // std::stable_sort requires.
    return first.*byInt > second.*byInt;
}

QString medalForRank(int rank)
{
    switch (rank) {
    case 1:
        return QStringLiteral("🥇");
    case 2:
        return QStringLiteral("🥈");
    case 3:
        return QStringLiteral("🥉");
    default:
        return QStringLiteral("🏅");
    }
}

std::vector<RankingRow> rankingRows(const data::TapbackStats& participant,
                                    const std::vector<data::TapbackStats>& allParticipants,
                                    std::int64_t totalParticipants)
{
    struct Measure {
        const char* icon;
        const char* title;
        const char* color;
        Ordering order;
    };
    std::vector<Measure> measures = {
        {"💬", "Messages Sent", "blue", sortByMessagesSentDescending},
        {"⭐", "Reactions Received", "orange", sortByReactionsReceivedDescending},
        {"📤", "Reactions Sent", "green", sortByReactionsSentDescending},
    };
    // The per-message measure is left out for someone with no messages, leaving three rows.
    if (participant.messagesSent > 0)
        measures.push_back({"📊", "Avg Reactions Per Message", "purple", sortByReceivedPerMessageDescending});

    std::vector<RankingRow> rows;
    for (const Measure& measure : measures) {
        // Each measure copies and sorts allParticipants anew, so a participant with messages costs
        // four sorts of the whole list.
        const int rank = rankIn(allParticipants, participant.participantId, measure.order);
        // The caption's total is totalParticipants as passed in, not the size of allParticipants.
        rows.push_back({QString::fromUtf8(measure.icon), QString::fromUtf8(measure.title),
                        QString::fromUtf8(measure.color), rank,
                        QStringLiteral("Rank %1 of %2").arg(rank).arg(totalParticipants), medalForRank(rank)});
    }
    return rows;
}

QVariantList toVariant(const std::vector<RankingRow>& rows)
{
    QVariantList list;
    for (const RankingRow& row : rows) {
        // The numeric rank is not put in the map; QML gets it only through the caption and the
        // medal.
        list.append(QVariantMap{{QStringLiteral("icon"), row.icon},
                                {QStringLiteral("title"), row.title},
                                {QStringLiteral("color"), row.color},
                                {QStringLiteral("caption"), row.caption},
                                {QStringLiteral("medal"), row.medal}});
    }
    return list;
}

} // namespace screens
