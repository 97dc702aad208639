#pragma once

#include "data/StatisticsRecords.h"
#include "data/iMessageRecords.h"

#include <vector>

namespace screens {

// The orderings of the group chat screen's participant lists. Each is stable and puts
// the larger key first: an element moves ahead of another only when its key is strictly
// greater, so equal keys keep the order they were handed in (for statistics, the order
// of GroupChatStatistics::tapbackStats). Each sorts the caller's own copy in place.

void sortByMessageCountDescending(std::vector<data::ParticipantMessageCount>& counts);
void sortByReactionsReceivedDescending(std::vector<data::TapbackStats>& stats);
void sortByReactionsSentDescending(std::vector<data::TapbackStats>& stats);

// Comparators for sortTapbackStatsStably: true when the first goes before the second.
// Reactions received per message sent; someone who sent nothing counts 0.
bool receivedPerMessageDescending(const data::TapbackStats& first, const data::TapbackStats& second);
// Reactions sent per message sent; only for lists from participantsWhoSentMessages().
// Reactions sent per message sent; only for entries that sent at least one message.
double sentPerMessage(const data::TapbackStats& stats);

bool sentPerMessageDescending(const data::TapbackStats& first, const data::TapbackStats& second);

using TapbackStatsOrder = bool (*)(const data::TapbackStats&, const data::TapbackStats&);
void sortTapbackStatsStably(std::vector<data::TapbackStats>& stats, TapbackStatsOrder goesBefore);

// The per-message lists' members: those with at least one message sent, in the given order.
std::vector<data::TapbackStats> participantsWhoSentMessages(const std::vector<data::TapbackStats>& stats);

} // namespace screens
