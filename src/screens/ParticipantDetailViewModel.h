#pragma once

#include "data/StatisticsRecords.h"

#include <QObject>
#include <QString>

#include <vector>

namespace screens {

// The screen of one participant of one group chat, built from what the chat's screen
// already holds. It queries nothing: every value it shows derives from the five inputs.
class ParticipantDetailViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString navigationTitle READ navigationTitle CONSTANT)

public:
    ParticipantDetailViewModel(data::TapbackStats participant, QString chatName, int totalParticipants,
        std::vector<data::PerfectScoreMessage> perfectScoreMessages,
        std::vector<data::TapbackStats> allParticipants, QObject* parent = nullptr);

    QString navigationTitle() const;

private:
    data::TapbackStats participant_;
    QString chatName_;
    int totalParticipants_;
    std::vector<data::PerfectScoreMessage> perfectScoreMessages_;
    std::vector<data::TapbackStats> allParticipants_;
};

} // namespace screens
