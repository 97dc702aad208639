#pragma once

// Clauses that the reaction statements (tapbacks, perfect scores) share. A reaction row's
// associated_message_guid names the message it reacts to, bare or behind "p:0/" or "p:1/", and
// its associated_message_type is 2000 (loved) to 2005 (questioned).
#include "data/SqlText.h"

#include <cstddef>

namespace data::sql::part {

// The chat's messages m, each joined to its reactions r (none gives one row with r NULL).
// Every line starts with indent.
template <std::size_t Size>
consteval auto messagesWithReactions(const char (&indent)[Size])
{
    const SqlText<Size - 1> in(indent);
    return in + "FROM message m\n" + in + "INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n" + in +
           "LEFT JOIN message r ON (r.associated_message_guid = m.guid\n" + in +
           "    OR r.associated_message_guid = 'p:0/' || m.guid\n" + in +
           "    OR r.associated_message_guid = 'p:1/' || m.guid)\n" + in +
           "    AND r.associated_message_type IN (2000, 2001, 2002, 2003, 2004, 2005)\n";
}

// The chat's rows, unjoined.
inline constexpr SqlText kChatRows{"    FROM message\n"
                                   "    WHERE ROWID IN (\n"
                                   "        SELECT message_id FROM chat_message_join WHERE chat_id = ?\n"
                                   "    )\n"};

// The chat's reaction rows, unjoined.
inline constexpr auto kChatReactions =
    kChatRows + "    AND associated_message_type IN (2000, 2001, 2002, 2003, 2004, 2005)\n";

// One sum per reaction type, of the rows whose type column is prefix + associated_message_type.
// The first line has no indent, so that it can follow SELECT.
template <std::size_t Size>
consteval auto sumsByReactionType(const char (&prefix)[Size])
{
    const SqlText<Size - 1> of(prefix);
    return "SUM(CASE WHEN " + of + "associated_message_type = 2000 THEN 1 ELSE 0 END) as loved,\n" +
           "           SUM(CASE WHEN " + of + "associated_message_type = 2001 THEN 1 ELSE 0 END) as liked,\n" +
           "           SUM(CASE WHEN " + of + "associated_message_type = 2002 THEN 1 ELSE 0 END) as disliked,\n" +
           "           SUM(CASE WHEN " + of + "associated_message_type = 2003 THEN 1 ELSE 0 END) as laughed,\n" +
           "           SUM(CASE WHEN " + of + "associated_message_type = 2004 THEN 1 ELSE 0 END) as emphasized,\n" +
           "           SUM(CASE WHEN " + of + "associated_message_type = 2005 THEN 1 ELSE 0 END) as questioned\n";
}

} // namespace data::sql::part
