/*
 * Builds the chat screen's perfect scores section from the statistics: summary figures, a bar row
 * for each participant with a perfect score, and a card for each top message, each linked by the
 * participant's index in tapbackStats. toVariant then flattens the section into nested maps and
 * lists for QML. Statistics without perfect score data give no section at all.
 */
#include "screens/PerfectScoresSection.h"
#include "screens/ScreenText.h"

#include "data/CalendarDates.h"
#include "screens/BarRatio.h"
#include "screens/FormatNumber.h"
#include "screens/ParticipantLink.h"
#include "screens/SymbolTable.h"

#include <QVariantList>

#include <algorithm>

namespace screens {

std::optional<PerfectScoresSection> buildPerfectScoresSection(const data::GroupChatStatistics& statistics)
{
    // Absent data yields no section rather than one filled with zeros.
    if (!statistics.perfectScoreStats)
        return std::nullopt;
    const data::PerfectScoreStats& scores = *statistics.perfectScoreStats;

    PerfectScoresSection section;
    section.title = QStringLiteral("🎯 Perfect Scores");
    section.caption = QStringLiteral("Messages that got reactions from everyone in the group");
    section.total = formatNumber(scores.totalPerfectScores);
    section.totalLabel = QStringLiteral("Total Perfect Scores");
    // perfectScoreRate is shown as stored, with two decimals and a percent sign appended.
    section.rate = formatFixed(scores.perfectScoreRate, 2) + QLatin1Char('%');
    section.rateLabel = QStringLiteral("Perfect Score Rate");

    section.byParticipantTitle = QStringLiteral("Perfect Scores by Participant");
    // The largest count sets the full bar; it is taken over every entry, including those skipped
    // below.
    std::int64_t largest = 0;
    for (const auto& entry : scores.scoresByParticipant)
        largest = std::max(largest, entry.perfectScoreCount);
    for (const auto& entry : scores.scoresByParticipant) {
        // Participants without a perfect score get no row.
        if (entry.perfectScoreCount <= 0)
            continue;
        const int index = participantLinkIndex(statistics.tapbackStats, entry.handle.id);
        // A participant missing from tapbackStats gets no row either, so every row carries a valid
        // link index.
        if (index < 0)
            continue;
        // The share of the participant's own messages: 3 perfect scores out of 60 messages gives
        // 5.0, shown as (5.0%); zero messages give 0.
        const double share = entry.totalMessages > 0 ? static_cast<double>(entry.perfectScoreCount) /
                                                           static_cast<double>(entry.totalMessages) * 100.0
                                                     : 0.0;
        // The bar is sized by barRatio from this count and the largest count found above.
        section.rows.push_back({.name = shownName(entry.handle.displayName()),
                                .ratio = barRatio(static_cast<double>(entry.perfectScoreCount),
                                                  static_cast<double>(largest)),
                                .count = formatNumber(entry.perfectScoreCount),
                                .share = QLatin1Char('(') + formatFixed(share, 1) + QStringLiteral("%)"),
                                .participantIndex = index});
    }

    section.messagesTitle = QStringLiteral("All Perfect Score Messages");
    // Every top message gets a card in the given order, even when its sender has no entry in
    // tapbackStats; senderIndex is then -1 and the card links nowhere.
    for (const auto& message : scores.topMessages) {
        std::optional<QString> text;
        // An empty text counts as no text, so hasText is false for that message.
        if (message.messageText && !message.messageText->empty())
            text = shownMessageText(*message.messageText);
        // Cards here use the medium date style, while the participant screen uses the long one.
        section.messages.push_back({.sender = shownName(message.senderName()),
                                    .senderIndex = participantLinkIndex(statistics.tapbackStats, message.senderHandle.id),
                                    .reactionCount = formatNumber(message.reactionCount),
                                    .text = std::move(text),
                                    .date = QString::fromStdString(data::mediumDateText(message.messageDate))});
    }
    section.reactionsLabel = QStringLiteral("reactions");
    // The media glyph is looked up by the same symbol name the participant screen's labels use.
    section.mediaGlyph = symbolGlyph(QStringLiteral("photo.fill")).text;
    section.mediaText = QStringLiteral("Image or media");
    return section;
}

QVariantMap toVariant(const PerfectScoresSection& section)
{
    QVariantList rows;
    for (const auto& row : section.rows) {
        rows.append(QVariantMap{{QStringLiteral("name"), row.name},
                                {QStringLiteral("ratio"), row.ratio},
                                {QStringLiteral("count"), row.count},
                                {QStringLiteral("share"), row.share},
                                {QStringLiteral("participantIndex"), row.participantIndex}});
    }
    QVariantList messages;
    for (const auto& message : section.messages) {
        // An absent text is sent as an empty string with hasText false, so QML can always read the
        // same keys.
        messages.append(QVariantMap{{QStringLiteral("sender"), message.sender},
                                    {QStringLiteral("senderIndex"), message.senderIndex},
                                    {QStringLiteral("reactionCount"), message.reactionCount},
                                    {QStringLiteral("hasText"), message.text.has_value()},
                                    {QStringLiteral("text"), message.text.value_or(QString())},
                                    {QStringLiteral("date"), message.date}});
    }
    return {{QStringLiteral("title"), section.title},
            {QStringLiteral("caption"), section.caption},
            {QStringLiteral("total"), section.total},
            {QStringLiteral("totalLabel"), section.totalLabel},
            {QStringLiteral("rate"), section.rate},
            {QStringLiteral("rateLabel"), section.rateLabel},
            {QStringLiteral("byParticipantTitle"), section.byParticipantTitle},
            {QStringLiteral("rows"), rows},
            {QStringLiteral("messagesTitle"), section.messagesTitle},
            {QStringLiteral("messages"), messages},
            {QStringLiteral("reactionsLabel"), section.reactionsLabel},
            {QStringLiteral("mediaGlyph"), section.mediaGlyph},
            {QStringLiteral("mediaText"), section.mediaText}};
}

} // namespace screens
