#pragma once

// The statements behind the per-participant message counts. The benchmarks run these same
// constants as their floor.
#include "data/SqlText.h"

namespace data::sql {

inline constexpr SqlText kMessageCountsBySender{
    "    SELECT h.ROWID, h.id, h.country, h.service, h.uncanonicalized_id, COUNT(m.ROWID) as message_count\n"
    "    FROM handle h\n"
    "    INNER JOIN message m ON m.handle_id = h.ROWID\n"
    "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
    "    WHERE cmj.chat_id = ? AND m.is_from_me = 0\n"
    "    GROUP BY h.ROWID\n"
    "    ORDER BY message_count DESC"};

inline constexpr SqlText kMyMessageCount{"    SELECT COUNT(m.ROWID) as message_count\n"
                                         "    FROM message m\n"
                                         "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
                                         "    WHERE cmj.chat_id = ? AND m.is_from_me = 1"};

} // namespace data::sql
