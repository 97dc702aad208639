/*
 * Finds a participant's reaction statistics by handle id with a linear search.
 */
#include "screens/ParticipantLookup.h"

#include <algorithm>

namespace screens {

const data::TapbackStats* findParticipantStats(const std::vector<data::TapbackStats>& stats, std::int64_t handleId)
{
    const auto found = std::find_if(stats.begin(), stats.end(), [handleId](const data::TapbackStats& entry) {
        return entry.participantHandle.id == handleId;
    });
    // The pointer points into stats, so it stays valid only while that vector is neither changed
    // nor destroyed.
    return found == stats.end() ? nullptr : &*found;
}

} // namespace screens
