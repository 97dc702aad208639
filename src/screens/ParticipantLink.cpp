/*
 * Maps participants to the index of their entry in the tapback statistics, either by handle id or
 * by matching copied entries.
 */
#include "screens/ParticipantLink.h"

#include "screens/ParticipantLookup.h"

namespace screens {

int participantLinkIndex(const std::vector<data::TapbackStats>& tapbackStats, std::int64_t handleId)
{
    const data::TapbackStats* found = findParticipantStats(tapbackStats, handleId);
    // The pointer difference against data() turns the found element into its index; no match gives
    // -1.
    return found ? static_cast<int>(found - tapbackStats.data()) : -1;
}

std::vector<int> participantLinkIndices(const std::vector<data::TapbackStats>& rows,
                                        const std::vector<data::TapbackStats>& tapbackStats)
{
    // taken marks indices already handed out, so two equal rows get two different indices in
    // order, and a row left with no unused equal entry gets -1.
    std::vector<bool> taken(tapbackStats.size(), false);
    std::vector<int> indices;
    indices.reserve(rows.size());
    for (const auto& row : rows) {
        int index = -1;
        for (std::size_t i = 0; i < tapbackStats.size(); ++i) {
            if (!taken[i] && tapbackStats[i] == row) {
                taken[i] = true;
                index = static_cast<int>(i);
                break;
            }
        }
        indices.push_back(index);
    }
    return indices;
}

} // namespace screens
