/*
 * Collects one participant's perfect-score messages from the chat's list into a counting header
 * and at most kMaxCards cards, then flattens both into a map for QML.
 */
#include "screens/ParticipantPerfectScores.h"
#include "screens/ScreenText.h"

#include "data/CalendarDates.h"

#include <QVariantList>

namespace screens {

QString longDate(data::Date date)
{
    // The date text comes from data::longDateText as a std::string and is converted from UTF-8.
    return QString::fromStdString(data::longDateText(date));
}

ParticipantPerfectScores ParticipantPerfectScores::of(std::int64_t senderHandleId,
                                                      const std::vector<data::PerfectScoreMessage>& chatMessages)
{
    ParticipantPerfectScores section;
    for (const data::PerfectScoreMessage& message : chatMessages) {
        if (message.senderHandle.id != senderHandleId)
            continue;
        // Counted before the card limit is checked, so the caption reports every match: with 14
        // matches messageCount is 14 while cards holds 10.
        ++section.messageCount;
        if (section.cards.size() == kMaxCards)
            continue;
        std::optional<QString> text;
        // An empty text is treated like a missing one, so such a card counts as media.
        if (message.messageText && !message.messageText->empty())
            text = shownMessageText(*message.messageText);
        section.cards.push_back({message.messageId, std::move(text),
                                 QStringLiteral("%1 reactions").arg(message.reactionCount),
                                 longDate(message.messageDate)});
    }
    section.caption = QStringLiteral("%1 messages that got reactions from everyone").arg(section.messageCount);
    return section;
}

QVariantMap ParticipantPerfectScores::toVariant() const
{
    QVariantList cardList;
    for (const PerfectScoreCard& card : cards) {
        // An absent text is sent as an empty string; hasText tells the screen which of the two
        // cases it is.
        cardList.append(QVariantMap{{QStringLiteral("hasText"), card.text.has_value()},
                                    {QStringLiteral("text"), card.text.value_or(QString())},
                                    {QStringLiteral("reactionsCaption"), card.reactionsCaption},
                                    {QStringLiteral("date"), card.date}});
    }
    return {{QStringLiteral("isEmpty"), isEmpty()},
            {QStringLiteral("caption"), caption},
            {QStringLiteral("cards"), cardList}};
}

} // namespace screens
