#pragma once

#include "data/StatisticsRecords.h"

#include <cstdint>
#include <vector>

namespace screens {

// The reaction statistics behind a link to a participant: the first entry whose handle
// has the given id, in statistics order; null when the participant has none.
const data::TapbackStats* findParticipantStats(const std::vector<data::TapbackStats>& stats, std::int64_t handleId);

} // namespace screens
