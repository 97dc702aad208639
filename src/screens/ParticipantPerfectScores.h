#pragma once

#include "data/StatisticsRecords.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <vector>

namespace screens {

// A date in ICU's long date style ("June 3, 2024"), in the user's locale and time zone.
QString longDate(data::Date date);

// One card: a message of the participant that drew a reaction from everyone.
struct PerfectScoreCard {
    std::int64_t messageId = 0;
    std::optional<QString> text; // absent for a message without text (media)
    QString reactionsCaption;
    QString date;

    bool operator==(const PerfectScoreCard&) const = default;
};

// The participant's own perfect-score messages: a header counting all of them and a
// card for each of the first ten, in the order given.
struct ParticipantPerfectScores {
    static constexpr std::size_t kMaxCards = 10;

    std::int64_t messageCount = 0;
    QString caption;
    std::vector<PerfectScoreCard> cards;

    bool isEmpty() const { return messageCount == 0; }

    static ParticipantPerfectScores of(std::int64_t senderHandleId,
                                       const std::vector<data::PerfectScoreMessage>& chatMessages);
    QVariantMap toVariant() const;

    bool operator==(const ParticipantPerfectScores&) const = default;
};

} // namespace screens
