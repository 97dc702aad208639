// The messages of a chat that surround one message in time.
#include "data/iMessageDatabase.h"

#include "data/SoftQuery.h"

#include <algorithm>
#include <string>

namespace data {

namespace {

// Reads only the anchor's raw date. It runs through readRowsSoftly, so a failing statement ends in
// an empty result just as a missing row does.
constexpr const char* kAnchorDateSql = "    SELECT m.date\n"
                                       "    FROM message m\n"
                                       "    WHERE m.ROWID = ?";

// Chooses the window by dates, not rows. The lower bound is the date of the count-th earlier
// message (offset count - 1 in descending order), and the upper bound is the date of the count-th
// later one. Parameters 1, 2 and 5 take the chat id, 3 and 6 the anchor date, and 4 and 7 the
// offset. If either subquery finds no row it yields NULL, no comparison holds, and the result is
// empty. Every message sharing a bound's date is included, so more than 2 * count + 1 rows can
// come back.
constexpr const char* kMessagesAroundSql = "    SELECT m.ROWID, m.guid, m.text, m.handle_id, m.date, m.date_read,\n"
                                           "           m.date_delivered, m.is_from_me, m.is_read, m.is_emote,\n"
                                           "           m.is_audio_message, m.attributedBody, m.associated_message_guid,\n"
                                           "           m.associated_message_type\n"
                                           "    FROM message m\n"
                                           "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
                                           "    WHERE cmj.chat_id = ?\n"
                                           "      AND m.date >= (\n"
                                           "          SELECT m2.date\n"
                                           "          FROM message m2\n"
                                           "          INNER JOIN chat_message_join cmj2 ON m2.ROWID = cmj2.message_id\n"
                                           "          WHERE cmj2.chat_id = ? AND m2.date < ?\n"
                                           "          ORDER BY m2.date DESC\n"
                                           "          LIMIT 1 OFFSET ?\n"
                                           "      )\n"
                                           "      AND m.date <= (\n"
                                           "          SELECT m3.date\n"
                                           "          FROM message m3\n"
                                           "          INNER JOIN chat_message_join cmj3 ON m3.ROWID = cmj3.message_id\n"
                                           "          WHERE cmj3.chat_id = ? AND m3.date > ?\n"
                                           "          ORDER BY m3.date ASC\n"
                                           "          LIMIT 1 OFFSET ?\n"
                                           "      )\n"
                                           "    ORDER BY m.date ASC";

// Messages dates are integer nanoseconds, beyond what a double holds exactly: an integer
// anchor is bound as one, so the anchor's neighbours are told apart from the anchor itself.
struct AnchorDate {
    // The date column read as an int64.
    std::int64_t integer = 0;
    // The same column read as a double.
    double real = 0;
    // Set when both readings agree, so the exact integer can be bound.
    bool isInteger = false;

    // A date of zero or below counts as no anchor, and getMessagesAround then returns an empty
    // list.
    bool positive() const { return isInteger ? integer > 0 : real > 0; }
    // Binds the anchor in the form it was stored in, so the strict < and > in the subqueries
    // compare exactly against the anchor's own date.
    void bindTo(Statement& statement, int position) const
    {
        if (isInteger)
            statement.bind(position, integer);
        else
            statement.bind(position, real);
    }
};

// Column indices follow the SELECT list of kMessagesAroundSql. A NULL date becomes 0.0, and each
// flag is true only for the value 1.
iMessage readMessage(const Statement& row)
{
    return iMessage{.id = row.int64(0),
                    .guid = row.text(1),
                    .text = row.optionalText(2),
                    .handleId = row.int64(3),
                    .date = row.optionalReal(4).value_or(0.0),
                    .dateRead = row.optionalReal(5),
                    .dateDelivered = row.optionalReal(6),
                    .isFromMe = row.int64(7) == 1,
                    .isRead = row.int64(8) == 1,
                    .isEmote = row.int64(9) == 1,
                    .isAudioMessage = row.int64(10) == 1,
                    .attributedBody = row.optionalBlob(11),
                    .associatedMessageGuid = row.optionalText(12),
                    .associatedMessageType = row.optionalInt64(13)};
}

} // namespace

std::vector<iMessage> iMessageDatabase::getMessagesAround(std::int64_t chatId, std::int64_t messageId,
                                                          std::int64_t count)
{
    if (!db())
        connect();
    log("💬 [DB] Fetching " + std::to_string(count) + " messages before and after message " +
        std::to_string(messageId) + " in chat " + std::to_string(chatId));

    // For an integer column, the double reading equals the cast of the int64 reading, so isInteger
    // is set. A fractional value gives two readings that differ, so the real form is kept.
    const auto anchor = readRowsSoftly(*this, kAnchorDateSql, {messageId}, [](const Statement& row) {
        const std::int64_t integer = row.int64(0);
        const double real = row.optionalReal(0).value_or(0.0);
        return AnchorDate{integer, real, static_cast<double>(integer) == real};
    });
    if (anchor.rows.empty() || !anchor.rows.front().positive()) {
        log("❌ [DB] Could not find message with ID " + std::to_string(messageId));
        return {};
    }
    const AnchorDate& date = anchor.rows.front();

    // A count below 1 binds a negative offset, which SQLite reads as 0; clamping first keeps the
    // subtraction from overflowing.
    const std::int64_t offset = std::max<std::int64_t>(count, 0) - 1;

    // The window query is prepared only after the anchor check, so an unknown message never runs
    // it. For example, a count of 5 gives offset 4, the fifth nearest neighbour on each side.
    Statement statement = prepare(kMessagesAroundSql);
    // Binds follow the placeholders' order in kMessagesAroundSql; date.bindTo fills both anchor
    // slots, so both compare in the same type.
    statement.bind(1, chatId).bind(2, chatId);
    date.bindTo(statement, 3);
    statement.bind(4, offset).bind(5, chatId);
    date.bindTo(statement, 6);
    statement.bind(7, offset);

    std::vector<iMessage> messages;
    while (statement.step())
        messages.push_back(readMessage(statement));
    log("✅ [DB] Fetched " + std::to_string(messages.size()) + " messages in context");
    return messages;
}

} // namespace data
