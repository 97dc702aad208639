// The messages of a chat around one message in time.
#include "StatisticsTestSupport.h"

#include <gmock/gmock.h>

#include <algorithm>

using data::iMessage;
using data::iMessageDatabaseError;
using statistics_test::messagesDate;
using statistics_test::Reaction;
using statistics_test::StatisticsTest;
using testing::ElementsAre;

namespace {

class MessagesAroundTest : public StatisticsTest {
protected:
    // Ten messages one minute apart (m[0]..m[9], ann and the user in turn), an extra one sharing
    // m[3]'s date, a reaction at m[8]'s date and, in another chat, a message at the anchor's date.
    void SetUp() override
    {
        build([this](fixtures::MessagesDbBuilder& b) {
            chatId = b.addGroupChat("around");
            const auto other = b.addGroupChat("elsewhere");
            ann = b.addHandle("ann@example.com");
            for (int i = 0; i < 10; ++i) {
                m.push_back(i % 2 == 0 ? b.addText(chatId, ann, "text " + std::to_string(i), at(i))
                                       : b.addTextFromMe(chatId, "mine " + std::to_string(i), at(i)));
            }
            sameDateAsM3 = b.addText(chatId, ann, "same time", at(3));
            reaction = b.addReaction(chatId, ann, m[5], Reaction::laughed, at(8));
            b.addText(other, ann, "not here", at(5));
            // The anchor carries every optional column.
            b.exec("UPDATE message SET date_read = " + std::to_string(at(5) + 2000) +
                   ", date_delivered = " + std::to_string(at(5) + 1000) +
                   ", is_read = 1, is_audio_message = 1, attributedBody = X'0102' WHERE ROWID = " +
                   std::to_string(m[5]));
            b.exec("UPDATE message SET attributedBody = X'' WHERE ROWID = " + std::to_string(m[4]));
            // Not in the chat: an anchor need not belong to it.
            zeroDate = b.addText(other, ann, "undated", 0);
        });
    }

    static std::int64_t at(int minute) { return messagesDate(2024, 7, 1, 12, minute); }

    iMessage message(std::int64_t id) const
    {
        const auto index = static_cast<std::size_t>(std::find(m.begin(), m.end(), id) - m.begin());
        // Ordinary rows carry associated_message_type 0, as Messages writes them.
        iMessage row{.id = id, .guid = "MSG-" + std::to_string(guidNumber(id)), .handleId = ann, .associatedMessageType = 0};
        if (id == sameDateAsM3) {
            row.text = "same time";
            row.date = static_cast<double>(at(3));
            return row;
        }
        if (id == reaction) {
            row.date = static_cast<double>(at(8));
            row.associatedMessageGuid = "p:0/" + message(m[5]).guid;
            row.associatedMessageType = 2003;
            return row;
        }
        const bool mine = index % 2 == 1;
        row.text = (mine ? "mine " : "text ") + std::to_string(index);
        row.handleId = mine ? 0 : ann;
        row.isFromMe = mine;
        row.date = static_cast<double>(at(static_cast<int>(index)));
        if (index == 4)
            row.attributedBody = std::vector<std::uint8_t>{};
        if (index == 5) {
            row.dateRead = static_cast<double>(at(5) + 2000);
            row.dateDelivered = static_cast<double>(at(5) + 1000);
            row.isRead = true;
            row.isAudioMessage = true;
            row.attributedBody = std::vector<std::uint8_t>{1, 2};
        }
        return row;
    }

    // The builder numbers guids in creation order, chats and messages alike ("MSG-n").
    static std::int64_t guidNumber(std::int64_t messageId) { return messageId + 2; }

    std::vector<iMessage> messages(std::initializer_list<std::int64_t> ids) const
    {
        std::vector<iMessage> rows;
        for (const auto id : ids)
            rows.push_back(message(id));
        return rows;
    }

    std::int64_t chatId = 0, ann = 0, sameDateAsM3 = 0, reaction = 0, zeroDate = 0;
    std::vector<std::int64_t> m;
};

TEST_F(MessagesAroundTest, TheWindowReachesTheCountthMessageOnEachSide)
{
    const auto byDate = [](const iMessage& a, const iMessage& b) { return a.date < b.date; };
    const auto byDateThenId = [](const iMessage& a, const iMessage& b) {
        return std::pair(a.date, a.id) < std::pair(b.date, b.id);
    };
    const struct {
        std::int64_t anchor;
        std::int64_t count;
        std::vector<iMessage> expected;
    } cases[] = {
        // Both messages at m[3]'s date are in; the reaction at m[8]'s date is a row like any other.
        {m[5], 2, messages({m[3], sameDateAsM3, m[4], m[5], m[6], m[7]})},
        // The third message before the anchor is the second one at m[3]'s date.
        {m[5], 3, messages({m[3], sameDateAsM3, m[4], m[5], m[6], m[7], m[8], reaction})},
        // A count of 0 behaves as 1.
        {m[5], 0, messages({m[4], m[5], m[6]})},
        {m[5], -4, messages({m[4], m[5], m[6]})},
        // Fewer than count messages on one side: nothing.
        {m[5], 6, {}},
        {m[0], 1, {}},
        {m[9], 1, {}},
    };
    for (const auto& c : cases) {
        log->clear();
        auto rows = database().getMessagesAround(chatId, c.anchor, c.count);
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), byDate));
        // Rows that share a date come in no particular order.
        std::stable_sort(rows.begin(), rows.end(), byDateThenId);
        EXPECT_EQ(rows, c.expected) << "anchor " << c.anchor << " count " << c.count;
        EXPECT_THAT(log->lines(), ElementsAre("💬 [DB] Fetching " + std::to_string(c.count) +
                                                  " messages before and after message " + std::to_string(c.anchor) +
                                                  " in chat " + std::to_string(chatId),
                                              "✅ [DB] Fetched " + std::to_string(c.expected.size()) +
                                                  " messages in context"));
    }
}

TEST_F(MessagesAroundTest, AnUnknownOrUndatedAnchorIsNotFound)
{
    for (const std::int64_t anchor : {std::int64_t{999}, zeroDate}) {
        log->clear();
        EXPECT_TRUE(database().getMessagesAround(chatId, anchor, 2).empty());
        EXPECT_THAT(log->lines(),
                    ElementsAre("💬 [DB] Fetching 2 messages before and after message " + std::to_string(anchor) +
                                    " in chat " + std::to_string(chatId),
                                "❌ [DB] Could not find message with ID " + std::to_string(anchor)));
    }
}

TEST_F(MessagesAroundTest, AFailingMainStatementThrows)
{
    build([](fixtures::MessagesDbBuilder& b) {
        const auto chat = b.addGroupChat("broken");
        b.addTextFromMe(chat, "one", messagesDate(2024, 7, 1));
        b.exec("ALTER TABLE message RENAME COLUMN date_delivered TO delivered_at");
    });
    try {
        database().getMessagesAround(1, 1, 1);
        FAIL() << "no error";
    } catch (const iMessageDatabaseError& error) {
        EXPECT_EQ(error, iMessageDatabaseError::queryFailed("no such column: m.date_delivered"));
    }
}

TEST_F(StatisticsTest, TheAnchorDateIsComparedAsTheWholeInteger)
{
    // Nanosecond dates this large are beyond a double's precision: bound as a real, the anchor
    // would equal its neighbour one nanosecond earlier.
    const std::int64_t base = messagesDate(2024, 8, 1, 9);
    std::int64_t chatId = 0, earlier = 0, sameSecond = 0, anchor = 0, next = 0, later = 0;
    build([&](fixtures::MessagesDbBuilder& b) {
        chatId = b.addGroupChat("precise");
        earlier = b.addTextFromMe(chatId, "earlier", base - 1'000'000'000);
        sameSecond = b.addTextFromMe(chatId, "same second", base);
        anchor = b.addTextFromMe(chatId, "anchor", base + 1);
        next = b.addTextFromMe(chatId, "next", base + 2);
        later = b.addTextFromMe(chatId, "later", base + 1'000'000'000);
    });
    std::vector<std::int64_t> ids;
    for (const iMessage& row : database().getMessagesAround(chatId, anchor, 1))
        ids.push_back(row.id);
    EXPECT_THAT(ids, ElementsAre(sameSecond, anchor, next));
    (void)earlier;
    (void)later;
}

} // namespace
