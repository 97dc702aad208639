#pragma once

// The statements behind the activity metrics. The benchmarks run these same constants as their
// floor.
#include "data/SqlText.h"

namespace data::sql {

// Grouped by position: the message_date alias would lose to chat_message_join.message_date,
// a real column, and group each row on its own timestamp.
inline constexpr SqlText kBusiestDay{
    "    SELECT DATE(m.date / 1000000000 + 978307200, 'unixepoch') as message_date, COUNT(*) as count\n"
    "    FROM message m\n"
    "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
    "    WHERE cmj.chat_id = ?\n"
    "        AND (m.associated_message_type IS NULL OR m.associated_message_type = 0)\n"
    "    GROUP BY 1\n"
    "    ORDER BY count DESC\n"
    "    LIMIT 1"};

inline constexpr SqlText kBusiestHour{
    "    SELECT\n"
    "        strftime('%Y-%m-%d %H:00:00', m.date / 1000000000 + 978307200, 'unixepoch') as hour_start,\n"
    "        COUNT(*) as count\n"
    "    FROM message m\n"
    "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
    "    WHERE cmj.chat_id = ?\n"
    "        AND (m.associated_message_type IS NULL OR m.associated_message_type = 0)\n"
    "    GROUP BY hour_start\n"
    "    ORDER BY count DESC\n"
    "    LIMIT 1"};

} // namespace data::sql
