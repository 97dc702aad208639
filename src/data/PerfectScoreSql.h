#pragma once

// The statements behind the perfect scores. The benchmarks run these same constants as their
// floor.
#include "data/ReactionSql.h"

#include <cstddef>

namespace data::sql {

namespace part {

// The chat's ordinary messages m joined to their reactions r; every line starts with indent.
template <std::size_t Size>
consteval auto ordinaryMessagesWithReactions(const char (&indent)[Size])
{
    const SqlText<Size - 1> in(indent);
    return messagesWithReactions(indent) + in + "WHERE cmj.chat_id = ?\n" + in +
           "    AND (m.associated_message_type IS NULL OR m.associated_message_type = 0)\n";
}

} // namespace part

// Bound to the chat and the least number of distinct reactors.
inline constexpr auto kQualifyingMessages = "    SELECT m.ROWID, m.text, m.handle_id, m.is_from_me, m.date,\n"
                                            "           COUNT(DISTINCT r.handle_id) as reaction_count\n" +
                                            part::ordinaryMessagesWithReactions("    ") +
                                            "    GROUP BY m.ROWID\n"
                                            "    HAVING reaction_count >= ?\n"
                                            "    ORDER BY reaction_count DESC, m.date DESC";

inline constexpr SqlText kPerfectScoreSender{
    "SELECT ROWID, id, country, service, uncanonicalized_id FROM handle WHERE ROWID = ?"};

inline constexpr auto kTotalPerfectScores = "    SELECT COUNT(*) as total_perfect_scores\n"
                                            "    FROM (\n"
                                            "        SELECT m.ROWID,\n"
                                            "               COUNT(DISTINCT r.handle_id) as reaction_count\n" +
                                            part::ordinaryMessagesWithReactions("        ") +
                                            "        GROUP BY m.ROWID\n"
                                            "        HAVING reaction_count >= ?\n"
                                            "    )";

inline constexpr auto kPerfectScoresPerSender = "    SELECT m.handle_id, m.is_from_me,\n"
                                                "           COUNT(*) as perfect_score_count\n" +
                                                part::ordinaryMessagesWithReactions("    ") +
                                                "    GROUP BY m.ROWID, m.handle_id, m.is_from_me\n"
                                                "    HAVING COUNT(DISTINCT r.handle_id) >= ?";

} // namespace data::sql
