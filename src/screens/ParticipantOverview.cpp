/*
 * Builds the texts of a participant's header card from their statistics and the whole chat's, and
 * flattens them into a map for QML.
 */
#include "screens/ParticipantOverview.h"

#include "screens/FormatNumber.h"
#include "screens/ScreenText.h"

#include <QVariantList>

#include <cstdint>

namespace screens {

ParticipantOverview ParticipantOverview::of(const data::TapbackStats& participant, const QString& chatName,
                                            const std::vector<data::TapbackStats>& allParticipants)
{
    // Summed in 64 bits over everyone in the chat, the participant included.
    std::int64_t total = 0;
    for (const data::TapbackStats& stats : allParticipants)
        total += stats.messagesSent;
    // The share in percent: 25 of 200 messages gives 12.5; when nobody sent a message it is 0
    // instead of a division by zero.
    const double share =
        total > 0 ? static_cast<double>(participant.messagesSent) / static_cast<double>(total) * 100 : 0.0;

    ParticipantOverview overview;
    overview.name = shownName(participant.displayName());
    overview.chatLine = QStringLiteral("in ") + insertedText(chatName);
    overview.statCards = {
        {formatNumber(participant.messagesSent), QStringLiteral("Messages"), QStringLiteral("blue")},
        {formatNumber(participant.tapbacksReceived), QStringLiteral("Reactions Received"), QStringLiteral("orange")},
        {formatNumber(participant.tapbacksSent), QStringLiteral("Reactions Sent"), QStringLiteral("green")},
    };
    overview.showsAverage = participant.messagesSent > 0;
    // averageText is set either way; showsAverage is what tells the screen whether to show it.
    overview.averageText = formatFixed(participant.tapbackRatio(), 2);
    overview.messagesSentText = formatNumber(participant.messagesSent);
    // One decimal and a percent sign, so a share of 12.5 reads 12.5%.
    overview.shareText = formatFixed(share, 1) + QLatin1Char('%');
    return overview;
}

QVariantMap ParticipantOverview::toVariant() const
{
    // Each card becomes a map with value, label and color keys, kept in the order messages,
    // received, sent.
    QVariantList cards;
    for (const StatCard& card : statCards) {
        cards.append(QVariantMap{{QStringLiteral("value"), card.value},
                                 {QStringLiteral("label"), card.label},
                                 {QStringLiteral("color"), card.color}});
    }
    return {{QStringLiteral("name"), name},
            {QStringLiteral("chatLine"), chatLine},
            {QStringLiteral("statCards"), cards},
            {QStringLiteral("showsAverage"), showsAverage},
            {QStringLiteral("averageText"), averageText},
            {QStringLiteral("messagesSentText"), messagesSentText},
            {QStringLiteral("shareText"), shareText}};
}

} // namespace screens
