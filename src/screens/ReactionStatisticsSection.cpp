/*
 * Builds the reaction statistics section from the loaded group chat statistics and turns it into
 * the map QML reads. buildReactionStatisticsSection sorts copies of the participants' tapback
 * entries four ways and passes each copy to rankedList. rankedList measures the bars against the
 * largest value and links every row back to its index in the full tapbackStats. The received
 * breakdowns, summed over all participants, become the type tiles, and a flag records whether
 * perfect-score statistics exist. toVariant sends each list's colour at full strength along with
 * two lighter tints of it.
 */
#include "screens/ReactionStatisticsSection.h"
#include "screens/ScreenText.h"

#include "screens/BarRatio.h"
#include "screens/FormatNumber.h"
#include "screens/GroupChatOrderings.h"
#include "screens/ParticipantLink.h"
#include "screens/Tint.h"

#include <QVariantList>

#include <algorithm>
#include <functional>

namespace screens {
namespace {

using Stats = std::vector<data::TapbackStats>;

// The per-message average of reactions received, as the TapbackStats entry computes it; it has a
// name so it can serve both as the bar value and as the source of the text.
double averageReceived(const data::TapbackStats& entry)
{
    return entry.averageReactionsPerMessage();
}

// One ranked list: rows in the given order, each bar measured against the list's
// largest value (taken over `measured`).
ReactionStatisticsSection::RankedList rankedList(const char* title, const char* color, const Stats& rows,
                                                 const Stats& measured, const Stats& tapbackStats,
                                                 const std::function<double(const data::TapbackStats&)>& valueOf,
                                                 const std::function<QString(const data::TapbackStats&)>& textOf)
{
    // Starts at 0, so an empty measured list, or one whose values are all zero, leaves largest at
    // 0 for barRatio.
    double largest = 0;
    for (const auto& entry : measured)
        largest = std::max(largest, valueOf(entry));
    // Links are looked up in the full tapbackStats, not in rows, so a row's index stays valid
    // after the sorting and after the filtering to writers.
    const std::vector<int> links = participantLinkIndices(rows, tapbackStats);

    ReactionStatisticsSection::RankedList list{QString::fromUtf8(title), QString::fromUtf8(color), {}};
    // Each row's name is cut to the shown-name bound, and its value text and bar ratio come from
    // the same entry through the two callbacks.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        list.rows.push_back({.name = shownName(rows[i].displayName()),
                             .value = textOf(rows[i]),
                             .ratio = barRatio(valueOf(rows[i]), largest),
                             .participantIndex = links[i]});
    }
    return list;
}

QString averageText(double average)
{
    return formatFixed(average, 2);
}

// Adds up each of the six received counts over all participants to give the chat-wide breakdown
// behind the tiles.
data::ReactionBreakdown receivedTotals(const Stats& tapbackStats)
{
    data::ReactionBreakdown total;
    for (const auto& entry : tapbackStats) {
        const auto& received = entry.receivedBreakdown;
        total.loved += received.loved;
        total.liked += received.liked;
        total.disliked += received.disliked;
        total.laughed += received.laughed;
        total.emphasized += received.emphasized;
        total.questioned += received.questioned;
    }
    return total;
}

QVariantList toVariant(const ReactionStatisticsSection::RankedList& list)
{
    QVariantList rows;
    for (const auto& row : list.rows) {
        rows.append(QVariantMap{{QStringLiteral("name"), row.name},
                                {QStringLiteral("value"), row.value},
                                {QStringLiteral("ratio"), row.ratio},
                                {QStringLiteral("participantIndex"), row.participantIndex}});
    }
    return rows;
}

} // namespace

ReactionStatisticsSection buildReactionStatisticsSection(const data::GroupChatStatistics& statistics)
{
    const Stats& all = statistics.tapbackStats;
    ReactionStatisticsSection section;
    section.title = QStringLiteral("Reaction Statistics");
    section.caption = QStringLiteral("How participants react to others and how their messages are received");

    // The two count lists rank and measure every participant, so a participant with no reactions
    // still gets a row.
    const auto received = [](const data::TapbackStats& entry) { return static_cast<double>(entry.tapbacksReceived); };
    const auto sent = [](const data::TapbackStats& entry) { return static_cast<double>(entry.tapbacksSent); };
    const auto receivedText = [](const data::TapbackStats& entry) { return formatNumber(entry.tapbacksReceived); };
    const auto sentText = [](const data::TapbackStats& entry) { return formatNumber(entry.tapbacksSent); };

    Stats byReceived = all;
    sortByReactionsReceivedDescending(byReceived);
    section.lists.push_back(rankedList("Reactions Received", "blue", byReceived, all, all, received, receivedText));

    Stats bySent = all;
    sortByReactionsSentDescending(bySent);
    section.lists.push_back(rankedList("Reactions Sent", "green", bySent, all, all, sent, sentText));

    // The two average lists hold only the entries that participantsWhoSentMessages keeps, and
    // their bars are measured against those same entries; the full list is still passed so the
    // links index into it.
    const Stats writers = participantsWhoSentMessages(all);
    Stats byAverageReceived = writers;
    sortTapbackStatsStably(byAverageReceived, receivedPerMessageDescending);
    section.lists.push_back(rankedList("Average Reactions Received Per Message", "purple", byAverageReceived, writers,
                                       all, averageReceived,
                                       [](const data::TapbackStats& entry) { return averageText(averageReceived(entry)); }));

    Stats byAverageSent = writers;
    sortTapbackStatsStably(byAverageSent, sentPerMessageDescending);
    // Average sent uses sentPerMessage for both the bar and the two-decimal text, just as the
    // received list above uses averageReceived.
    section.lists.push_back(rankedList("Average Reactions Sent Per Message", "orange", byAverageSent, writers, all,
                                       sentPerMessage,
                                       [](const data::TapbackStats& entry) { return averageText(sentPerMessage(entry)); }));

    section.breakdownTitle = QStringLiteral("Reaction Type Breakdown");
    // Only types with a non-zero total get a tile, in the order nonZeroReactions gives them; a
    // chat with no reactions has no tiles.
    for (const auto& reaction : receivedTotals(all).nonZeroReactions()) {
        // The data layer's "!!" stands for the emphasis tapback, which the screen draws as its emoji.
        const std::string emoji = reaction.name == "Emphasized" ? "‼️" : reaction.emoji;
        section.tiles.push_back({QString::fromStdString(emoji), formatNumber(reaction.count),
                                 QString::fromStdString(reaction.name)});
    }
    // Only records whether perfect scores exist; the perfect scores themselves come from
    // buildPerfectScoresSection.
    section.showsPerfectScores = statistics.perfectScoreStats.has_value();
    return section;
}

QVariantMap toVariant(const ReactionStatisticsSection& section)
{
    QVariantList lists;
    for (const auto& list : section.lists) {
        // The list's colour goes out as it is, and as tints at 0.1 and 0.05 for the backgrounds of
        // the list and of each row.
        lists.append(QVariantMap{{QStringLiteral("title"), list.title},
                                 {QStringLiteral("color"), Tint{list.color}.toColor()},
                                 {QStringLiteral("background"), Tint{list.color, 0.1}.toColor()},
                                 {QStringLiteral("rowBackground"), Tint{list.color, 0.05}.toColor()},
                                 {QStringLiteral("rows"), toVariant(list)}});
    }
    QVariantList tiles;
    for (const auto& tile : section.tiles) {
        tiles.append(QVariantMap{{QStringLiteral("emoji"), tile.emoji},
                                 {QStringLiteral("count"), tile.count},
                                 {QStringLiteral("label"), tile.label}});
    }
    return {{QStringLiteral("title"), section.title},
            {QStringLiteral("caption"), section.caption},
            {QStringLiteral("lists"), lists},
            {QStringLiteral("breakdownTitle"), section.breakdownTitle},
            {QStringLiteral("tiles"), tiles},
            {QStringLiteral("showsPerfectScores"), section.showsPerfectScores}};
}

} // namespace screens
