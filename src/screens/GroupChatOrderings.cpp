/*
 * Orders and filters copies of participant statistics for the group chat screen. Three fixed sorts
 * each key on one count. The per-message lists first narrow the entries with
 * participantsWhoSentMessages, then pass one of the two ratio comparators to
 * sortTapbackStatsStably.
 */
#include "screens/GroupChatOrderings.h"

#include <algorithm>

namespace screens {

double sentPerMessage(const data::TapbackStats& stats)
{
    // Both counts are cast first so the ratio keeps its fraction: 3 reactions over 4 messages
    // gives 0.75, where integer division would give 0.
    return static_cast<double>(stats.tapbacksSent) / static_cast<double>(stats.messagesSent);
}

void sortByMessageCountDescending(std::vector<data::ParticipantMessageCount>& counts)
{
    // With counts 5, 9, 5 the result is 9, then the two fives in the order they came in.
    std::stable_sort(counts.begin(), counts.end(), [](const auto& first, const auto& second) {
        return first.messageCount > second.messageCount;
    });
}

void sortByReactionsReceivedDescending(std::vector<data::TapbackStats>& stats)
{
    std::stable_sort(stats.begin(), stats.end(), [](const auto& first, const auto& second) {
        return first.tapbacksReceived > second.tapbacksReceived;
    });
}

void sortByReactionsSentDescending(std::vector<data::TapbackStats>& stats)
{
    std::stable_sort(stats.begin(), stats.end(), [](const auto& first, const auto& second) {
        return first.tapbacksSent > second.tapbacksSent;
    });
}

bool receivedPerMessageDescending(const data::TapbackStats& first, const data::TapbackStats& second)
{
    return first.tapbackRatio() > second.tapbackRatio();
}

bool sentPerMessageDescending(const data::TapbackStats& first, const data::TapbackStats& second)
{
    return sentPerMessage(first) > sentPerMessage(second);
}

void sortTapbackStatsStably(std::vector<data::TapbackStats>& stats, TapbackStatsOrder goesBefore)
{
    std::stable_sort(stats.begin(), stats.end(), goesBefore);
}

std::vector<data::TapbackStats> participantsWhoSentMessages(const std::vector<data::TapbackStats>& stats)
{
    std::vector<data::TapbackStats> senders;
    // Filtering before a per-message sort keeps every divisor of sentPerMessage above zero.
    std::copy_if(stats.begin(), stats.end(), std::back_inserter(senders),
                 [](const data::TapbackStats& entry) { return entry.messagesSent > 0; });
    return senders;
}

} // namespace screens
