/*
 * Builds each SQL statement at compile time by joining literal text with shared fragments from
 * ReactionSql.h. The statements come in pairs. One groups by handle_id for rows with is_from_me =
 * 0, giving one row per other participant. Its "My" twin filters is_from_me = 1 with no GROUP BY,
 * giving a single row for the user. The sent and message statements append "AND" conditions, so
 * the fragments they join must end inside a WHERE clause.
 */
#pragma once

// The ten statements behind the tapback statistics, in the order they run. The benchmarks run
// these same constants as their floor.
#include "data/ReactionSql.h"

namespace data::sql {

// Here m is the reacted-to message, so is_from_me on m makes these reactions received by the
// message's sender. COUNT(r.ROWID) skips rows where no reaction r was joined.
inline constexpr auto kTapbacksReceived = "    SELECT m.handle_id, COUNT(r.ROWID) as tapbacks_received\n" +
                                          part::messagesWithReactions("    ") +
                                          "    WHERE cmj.chat_id = ? AND m.is_from_me = 0\n"
                                          "    GROUP BY m.handle_id";

// Each row is counted under the reactor's own handle_id, because the reaction row itself is
// counted.
inline constexpr auto kTapbacksSent = "    SELECT handle_id, COUNT(*) as tapbacks_sent\n" + part::kChatReactions +
                                      "    AND is_from_me = 0\n"
                                      "    GROUP BY handle_id";

// A NULL or 0 associated_message_type marks an ordinary message, so reactions are left out of this
// count.
inline constexpr auto kMessagesSent = "    SELECT handle_id, COUNT(*) as messages_sent\n" + part::kChatRows +
                                      "    AND is_from_me = 0\n"
                                      "    AND (associated_message_type IS NULL OR associated_message_type = 0)\n"
                                      "    GROUP BY handle_id";

inline constexpr auto kMyTapbacksReceived = "    SELECT COUNT(r.ROWID) as tapbacks_received\n" +
                                            part::messagesWithReactions("    ") +
                                            "    WHERE cmj.chat_id = ? AND m.is_from_me = 1";

inline constexpr auto kMyTapbacksSent = "    SELECT COUNT(*) as tapbacks_sent\n" + part::kChatReactions +
                                        "    AND is_from_me = 1";

inline constexpr auto kMyMessagesSent = "    SELECT COUNT(*) as messages_sent\n" + part::kChatRows +
                                        "    AND is_from_me = 1\n"
                                        "    AND (associated_message_type IS NULL OR associated_message_type = 0)";

// The "r." prefix makes the sums read reaction columns from the joined reaction rows. The
// sent-by-type statements pass "" because they read the reaction rows directly.
inline constexpr auto kTapbacksReceivedByType = "    SELECT m.handle_id,\n"
                                                "           " +
                                                part::sumsByReactionType("r.") + part::messagesWithReactions("    ") +
                                                "    WHERE cmj.chat_id = ? AND m.is_from_me = 0\n"
                                                "    GROUP BY m.handle_id";

inline constexpr auto kTapbacksSentByType = "    SELECT handle_id,\n"
                                            "           " +
                                            part::sumsByReactionType("") + part::kChatReactions +
                                            "    AND is_from_me = 0\n"
                                            "    GROUP BY handle_id";

// No handle_id is selected here; the sums follow "SELECT " directly, and the statement yields one
// row for the user.
inline constexpr auto kMyTapbacksReceivedByType = "    SELECT " + part::sumsByReactionType("r.") +
                                                  part::messagesWithReactions("    ") +
                                                  "    WHERE cmj.chat_id = ? AND m.is_from_me = 1";

inline constexpr auto kMyTapbacksSentByType = "    SELECT " + part::sumsByReactionType("") + part::kChatReactions +
                                              "    AND is_from_me = 1";

} // namespace data::sql
