// The statistics statements are part of the app's contract with the Messages
// database: their texts (and so their query plans) stay exactly as written here.
// This copy is independent of the data layer's constants on purpose. The busiest
// day groups by its day expression: "GROUP BY message_date" would bind to the
// table column chat_message_join.message_date, not to the alias.
#include "data/ActivitySql.h"
#include "data/ParticipantCountsSql.h"
#include "data/PerfectScoreSql.h"
#include "data/TapbackSql.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// One row of the table below: it pairs a data-layer constant with the literal text it must equal,
// plus a label that identifies the row when the two differ.
struct PinnedStatement {
    // Streamed after a failed comparison so the report names the row. It is a hand-written
    // literal, not derived from the constant, so it has to be kept in step with the entry's second
    // field by hand.
    const char* name;
    // Views the data layer's constant directly, so the comparison sees its exact characters. That
    // includes the leading four-space indents and the embedded newlines.
    std::string_view actual;
    // Views a string literal whose terminating null is not part of the view. A single extra space,
    // a missing "\n" or a reordered clause makes the row fail.
    std::string_view expected;
};

// Each row is checked with EXPECT_EQ rather than ASSERT_EQ, so one run reports every statement
// that drifted instead of stopping at the first.
TEST(StatisticsStatementTexts, AreExactlyThePinnedTexts)
{
    // Rows are compared independently, so their order here does not matter. Many texts share one
    // reaction join: a reaction row matches a message when its associated_message_guid is the bare
    // guid or the guid behind "p:0/" or "p:1/". It must also have a type from 2000 to 2005, which
    // the by-type statements split into the loved, liked, disliked, laughed, emphasized and
    // questioned columns in that order. Each "?" is a positional parameter. The chat id always
    // comes first, and in kQualifyingMessages, kTotalPerfectScores and kPerfectScoresPerSender the
    // reaction threshold comes second. kPerfectScoreSender has no leading indent and must stay
    // that way.
    const PinnedStatement statements[] = {
        {"kMessageCountsBySender", data::sql::kMessageCountsBySender,
         "    SELECT h.ROWID, h.id, h.country, h.service, h.uncanonicalized_id, COUNT(m.ROWID) as message_count\n"
         "    FROM handle h\n"
         "    INNER JOIN message m ON m.handle_id = h.ROWID\n"
         "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
         "    WHERE cmj.chat_id = ? AND m.is_from_me = 0\n"
         "    GROUP BY h.ROWID\n"
         "    ORDER BY message_count DESC"},
        {"kMyMessageCount", data::sql::kMyMessageCount,
         "    SELECT COUNT(m.ROWID) as message_count\n"
         "    FROM message m\n"
         "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
         "    WHERE cmj.chat_id = ? AND m.is_from_me = 1"},
        {"kTapbacksReceived", data::sql::kTapbacksReceived,
         "    SELECT m.handle_id, COUNT(r.ROWID) as tapbacks_received\n"
         "    FROM message m\n"
         "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
         "    LEFT JOIN message r ON (r.associated_message_guid = m.guid\n"
         "        OR r.associated_message_guid = 'p:0/' || m.guid\n"
         "        OR r.associated_message_guid = 'p:1/' || m.guid)\n"
         "        AND r.associated_message_type IN (2000, 2001, 2002, 2003, 2004, 2005)\n"
         "    WHERE cmj.chat_id = ? AND m.is_from_me = 0\n"
         "    GROUP BY m.handle_id"},
        {"kTapbacksSent", data::sql::kTapbacksSent,
         "    SELECT handle_id, COUNT(*) as tapbacks_sent\n"
         "    FROM message\n"
         "    WHERE ROWID IN (\n"
         "        SELECT message_id FROM chat_message_join WHERE chat_id = ?\n"
         "    )\n"
         "    AND associated_message_type IN (2000, 2001, 2002, 2003, 2004, 2005)\n"
         "    AND is_from_me = 0\n"
         "    GROUP BY handle_id"},
        {"kMessagesSent", data::sql::kMessagesSent,
         "    SELECT handle_id, COUNT(*) as messages_sent\n"
         "    FROM message\n"
         "    WHERE ROWID IN (\n"
         "        SELECT message_id FROM chat_message_join WHERE chat_id = ?\n"
         "    )\n"
         "    AND is_from_me = 0\n"
         "    AND (associated_message_type IS NULL OR associated_message_type = 0)\n"
         "    GROUP BY handle_id"},
        {"kMyTapbacksReceived", data::sql::kMyTapbacksReceived,
         "    SELECT COUNT(r.ROWID) as tapbacks_received\n"
         "    FROM message m\n"
         "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
         "    LEFT JOIN message r ON (r.associated_message_guid = m.guid\n"
         "        OR r.associated_message_guid = 'p:0/' || m.guid\n"
         "        OR r.associated_message_guid = 'p:1/' || m.guid)\n"
         "        AND r.associated_message_type IN (2000, 2001, 2002, 2003, 2004, 2005)\n"
         "    WHERE cmj.chat_id = ? AND m.is_from_me = 1"},
        {"kMyTapbacksSent", data::sql::kMyTapbacksSent,
         "    SELECT COUNT(*) as tapbacks_sent\n"
         "    FROM message\n"
         "    WHERE ROWID IN (\n"
         "        SELECT message_id FROM chat_message_join WHERE chat_id = ?\n"
         "    )\n"
         "    AND associated_message_type IN (2000, 2001, 2002, 2003, 2004, 2005)\n"
         "    AND is_from_me = 1"},
        {"kMyMessagesSent", data::sql::kMyMessagesSent,
         "    SELECT COUNT(*) as messages_sent\n"
         "    FROM message\n"
         "    WHERE ROWID IN (\n"
         "        SELECT message_id FROM chat_message_join WHERE chat_id = ?\n"
         "    )\n"
         "    AND is_from_me = 1\n"
         "    AND (associated_message_type IS NULL OR associated_message_type = 0)"},
        {"kTapbacksReceivedByType", data::sql::kTapbacksReceivedByType,
         "    SELECT m.handle_id,\n"
         "           SUM(CASE WHEN r.associated_message_type = 2000 THEN 1 ELSE 0 END) as loved,\n"
         "           SUM(CASE WHEN r.associated_message_type = 2001 THEN 1 ELSE 0 END) as liked,\n"
         "           SUM(CASE WHEN r.associated_message_type = 2002 THEN 1 ELSE 0 END) as disliked,\n"
         "           SUM(CASE WHEN r.associated_message_type = 2003 THEN 1 ELSE 0 END) as laughed,\n"
         "           SUM(CASE WHEN r.associated_message_type = 2004 THEN 1 ELSE 0 END) as emphasized,\n"
         "           SUM(CASE WHEN r.associated_message_type = 2005 THEN 1 ELSE 0 END) as questioned\n"
         "    FROM message m\n"
         "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
         "    LEFT JOIN message r ON (r.associated_message_guid = m.guid\n"
         "        OR r.associated_message_guid = 'p:0/' || m.guid\n"
         "        OR r.associated_message_guid = 'p:1/' || m.guid)\n"
         "        AND r.associated_message_type IN (2000, 2001, 2002, 2003, 2004, 2005)\n"
         "    WHERE cmj.chat_id = ? AND m.is_from_me = 0\n"
         "    GROUP BY m.handle_id"},
        {"kTapbacksSentByType", data::sql::kTapbacksSentByType,
         "    SELECT handle_id,\n"
         "           SUM(CASE WHEN associated_message_type = 2000 THEN 1 ELSE 0 END) as loved,\n"
         "           SUM(CASE WHEN associated_message_type = 2001 THEN 1 ELSE 0 END) as liked,\n"
         "           SUM(CASE WHEN associated_message_type = 2002 THEN 1 ELSE 0 END) as disliked,\n"
         "           SUM(CASE WHEN associated_message_type = 2003 THEN 1 ELSE 0 END) as laughed,\n"
         "           SUM(CASE WHEN associated_message_type = 2004 THEN 1 ELSE 0 END) as emphasized,\n"
         "           SUM(CASE WHEN associated_message_type = 2005 THEN 1 ELSE 0 END) as questioned\n"
         "    FROM message\n"
         "    WHERE ROWID IN (\n"
         "        SELECT message_id FROM chat_message_join WHERE chat_id = ?\n"
         "    )\n"
         "    AND associated_message_type IN (2000, 2001, 2002, 2003, 2004, 2005)\n"
         "    AND is_from_me = 0\n"
         "    GROUP BY handle_id"},
        {"kMyTapbacksReceivedByType", data::sql::kMyTapbacksReceivedByType,
         "    SELECT SUM(CASE WHEN r.associated_message_type = 2000 THEN 1 ELSE 0 END) as loved,\n"
         "           SUM(CASE WHEN r.associated_message_type = 2001 THEN 1 ELSE 0 END) as liked,\n"
         "           SUM(CASE WHEN r.associated_message_type = 2002 THEN 1 ELSE 0 END) as disliked,\n"
         "           SUM(CASE WHEN r.associated_message_type = 2003 THEN 1 ELSE 0 END) as laughed,\n"
         "           SUM(CASE WHEN r.associated_message_type = 2004 THEN 1 ELSE 0 END) as emphasized,\n"
         "           SUM(CASE WHEN r.associated_message_type = 2005 THEN 1 ELSE 0 END) as questioned\n"
         "    FROM message m\n"
         "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
         "    LEFT JOIN message r ON (r.associated_message_guid = m.guid\n"
         "        OR r.associated_message_guid = 'p:0/' || m.guid\n"
         "        OR r.associated_message_guid = 'p:1/' || m.guid)\n"
         "        AND r.associated_message_type IN (2000, 2001, 2002, 2003, 2004, 2005)\n"
         "    WHERE cmj.chat_id = ? AND m.is_from_me = 1"},
        {"kMyTapbacksSentByType", data::sql::kMyTapbacksSentByType,
         "    SELECT SUM(CASE WHEN associated_message_type = 2000 THEN 1 ELSE 0 END) as loved,\n"
         "           SUM(CASE WHEN associated_message_type = 2001 THEN 1 ELSE 0 END) as liked,\n"
         "           SUM(CASE WHEN associated_message_type = 2002 THEN 1 ELSE 0 END) as disliked,\n"
         "           SUM(CASE WHEN associated_message_type = 2003 THEN 1 ELSE 0 END) as laughed,\n"
         "           SUM(CASE WHEN associated_message_type = 2004 THEN 1 ELSE 0 END) as emphasized,\n"
         "           SUM(CASE WHEN associated_message_type = 2005 THEN 1 ELSE 0 END) as questioned\n"
         "    FROM message\n"
         "    WHERE ROWID IN (\n"
         "        SELECT message_id FROM chat_message_join WHERE chat_id = ?\n"
         "    )\n"
         "    AND associated_message_type IN (2000, 2001, 2002, 2003, 2004, 2005)\n"
         "    AND is_from_me = 1"},
        {"kQualifyingMessages", data::sql::kQualifyingMessages,
         "    SELECT m.ROWID, m.text, m.handle_id, m.is_from_me, m.date,\n"
         "           COUNT(DISTINCT r.handle_id) as reaction_count\n"
         "    FROM message m\n"
         "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
         "    LEFT JOIN message r ON (r.associated_message_guid = m.guid\n"
         "        OR r.associated_message_guid = 'p:0/' || m.guid\n"
         "        OR r.associated_message_guid = 'p:1/' || m.guid)\n"
         "        AND r.associated_message_type IN (2000, 2001, 2002, 2003, 2004, 2005)\n"
         "    WHERE cmj.chat_id = ?\n"
         "        AND (m.associated_message_type IS NULL OR m.associated_message_type = 0)\n"
         "    GROUP BY m.ROWID\n"
         "    HAVING reaction_count >= ?\n"
         "    ORDER BY reaction_count DESC, m.date DESC"},
        {"kPerfectScoreSender", data::sql::kPerfectScoreSender,
         "SELECT ROWID, id, country, service, uncanonicalized_id FROM handle WHERE ROWID = ?"},
        {"kTotalPerfectScores", data::sql::kTotalPerfectScores,
         "    SELECT COUNT(*) as total_perfect_scores\n"
         "    FROM (\n"
         "        SELECT m.ROWID,\n"
         "               COUNT(DISTINCT r.handle_id) as reaction_count\n"
         "        FROM message m\n"
         "        INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
         "        LEFT JOIN message r ON (r.associated_message_guid = m.guid\n"
         "            OR r.associated_message_guid = 'p:0/' || m.guid\n"
         "            OR r.associated_message_guid = 'p:1/' || m.guid)\n"
         "            AND r.associated_message_type IN (2000, 2001, 2002, 2003, 2004, 2005)\n"
         "        WHERE cmj.chat_id = ?\n"
         "            AND (m.associated_message_type IS NULL OR m.associated_message_type = 0)\n"
         "        GROUP BY m.ROWID\n"
         "        HAVING reaction_count >= ?\n"
         "    )"},
        {"kPerfectScoresPerSender", data::sql::kPerfectScoresPerSender,
         "    SELECT m.handle_id, m.is_from_me,\n"
         "           COUNT(*) as perfect_score_count\n"
         "    FROM message m\n"
         "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
         "    LEFT JOIN message r ON (r.associated_message_guid = m.guid\n"
         "        OR r.associated_message_guid = 'p:0/' || m.guid\n"
         "        OR r.associated_message_guid = 'p:1/' || m.guid)\n"
         "        AND r.associated_message_type IN (2000, 2001, 2002, 2003, 2004, 2005)\n"
         "    WHERE cmj.chat_id = ?\n"
         "        AND (m.associated_message_type IS NULL OR m.associated_message_type = 0)\n"
         "    GROUP BY m.ROWID, m.handle_id, m.is_from_me\n"
         "    HAVING COUNT(DISTINCT r.handle_id) >= ?"},
        {"kBusiestDay", data::sql::kBusiestDay,
         "    SELECT DATE(m.date / 1000000000 + 978307200, 'unixepoch') as message_date, COUNT(*) as count\n"
         "    FROM message m\n"
         "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
         "    WHERE cmj.chat_id = ?\n"
         "        AND (m.associated_message_type IS NULL OR m.associated_message_type = 0)\n"
         "    GROUP BY 1\n"
         "    ORDER BY count DESC\n"
         "    LIMIT 1"},
        {"kBusiestHour", data::sql::kBusiestHour,
         "    SELECT\n"
         "        strftime('%Y-%m-%d %H:00:00', m.date / 1000000000 + 978307200, 'unixepoch') as hour_start,\n"
         "        COUNT(*) as count\n"
         "    FROM message m\n"
         "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
         "    WHERE cmj.chat_id = ?\n"
         "        AND (m.associated_message_type IS NULL OR m.associated_message_type = 0)\n"
         "    GROUP BY hour_start\n"
         "    ORDER BY count DESC\n"
         "    LIMIT 1"},
    };
    // std::string_view equality compares length and then characters, so a length difference alone
    // fails the row. On failure, gtest prints both texts, followed by the row's name.
    for (const auto& statement : statements)
        EXPECT_EQ(statement.actual, statement.expected) << statement.name;
}

} // namespace
