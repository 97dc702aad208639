#pragma once

#include "data/StatisticsRecords.h"

#include <cstdint>
#include <vector>

namespace screens {

// Rows and cards of the group chat screen link to a participant by the index of its entry
// in statistics.tapbackStats (what GroupChatDetailViewModel::participantDetailForStats
// takes); -1 stands for no link.

// The index of the first entry whose handle has the given id, or -1.
int participantLinkIndex(const std::vector<data::TapbackStats>& tapbackStats, std::int64_t handleId);

// For each element of a reordered (or filtered) copy of tapbackStats, the index of the
// entry it was copied from. Identical entries are told apart by taking each index once.
std::vector<int> participantLinkIndices(const std::vector<data::TapbackStats>& rows,
                                        const std::vector<data::TapbackStats>& tapbackStats);

} // namespace screens
