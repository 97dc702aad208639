#pragma once

#include "fixtures/RepeatedText.h"

#include <string>

namespace testing_support {

// Chat names wider than the smallest window: one as people write them (122 characters),
// and one of 500, the most of a name that a screen shows.
inline const std::string kCommitteeChatName =
    "Smith–Johnson Family Reunion Planning Committee (Lake Tahoe, July 2025) — RSVPs, carpools, cabins and who "
    "brings the grill";

inline std::string fiveHundredCharacterChatName()
{
    return fixtures::repeated("Reunion planning ", 30).substr(0, 500);
}

} // namespace testing_support
