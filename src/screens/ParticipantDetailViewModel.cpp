#include "screens/ParticipantDetailViewModel.h"

#include <utility>

namespace screens {

ParticipantDetailViewModel::ParticipantDetailViewModel(data::TapbackStats participant, QString chatName,
    int totalParticipants, std::vector<data::PerfectScoreMessage> perfectScoreMessages,
    std::vector<data::TapbackStats> allParticipants, QObject* parent)
    : QObject(parent)
    , participant_(std::move(participant))
    , chatName_(std::move(chatName))
    , totalParticipants_(totalParticipants)
    , perfectScoreMessages_(std::move(perfectScoreMessages))
    , allParticipants_(std::move(allParticipants))
{
}

QString ParticipantDetailViewModel::navigationTitle() const
{
    return QString::fromStdString(participant_.displayName());
}

} // namespace screens
