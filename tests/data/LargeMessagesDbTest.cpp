// The benchmark database has the promised shape, is listed like any other, and is
// reused only when it was made for the same shape.
#include "ScalarQuery.h"

#include "data/iMessageDatabase.h"

#include "fixtures/LargeMessagesDb.h"
#include "fixtures/MessagesDbBuilder.h"
#include "fixtures/TempDir.h"
#include "platform/LogSink.h"

#include <gtest/gtest.h>

using data_test::scalar;

namespace {

const fixtures::LargeMessagesDbShape kShape{
    .totalMessages = 3'000, .bigChatRows = 1'200, .smallChats = 10, .handles = 40};

TEST(LargeMessagesDbTest, HasTheShapeAndIsReusedOnlyForTheSameShape)
{
    fixtures::TempDir folder;
    const auto file = folder / "bench/large.db";
    const auto made = fixtures::ensureLargeMessagesDb(file, kShape);
    EXPECT_FALSE(made.reused);

    EXPECT_EQ(scalar(file, "SELECT COUNT(*) FROM message"), 3'000);
    EXPECT_EQ(scalar(file, "SELECT COUNT(*) FROM chat_message_join"), 3'000);
    EXPECT_EQ(scalar(file, "SELECT COUNT(*) FROM chat_message_join WHERE chat_id = " + std::to_string(made.bigChatId)),
              1'200);
    EXPECT_EQ(scalar(file, "SELECT COUNT(*) FROM chat_message_join j JOIN message m ON m.ROWID = j.message_id "
                           "WHERE j.chat_id = 1 AND m.associated_message_type BETWEEN 2000 AND 2005"),
              300);
    EXPECT_EQ(scalar(file, "SELECT COUNT(*) FROM chat_handle_join WHERE chat_id = 1"), 10);
    // Every reaction aims at a message of its own chat.
    EXPECT_EQ(scalar(file, "SELECT COUNT(*) FROM message r JOIN chat_message_join rj ON rj.message_id = r.ROWID "
                           "WHERE r.associated_message_type >= 2000 AND NOT EXISTS (SELECT 1 FROM message m "
                           "JOIN chat_message_join mj ON mj.message_id = m.ROWID WHERE mj.chat_id = rj.chat_id "
                           "AND r.associated_message_guid IN (m.guid, 'p:0/' || m.guid, 'p:1/' || m.guid))"),
              0);
    // The real schema's indexes are all there, and the file is in WAL mode as on a Mac.
    std::int64_t schemaIndexes = 0;
    const std::string schema = fixtures::messagesSchemaSql();
    for (auto at = schema.find("CREATE INDEX"); at != std::string::npos; at = schema.find("CREATE INDEX", at + 1))
        ++schemaIndexes;
    EXPECT_EQ(scalar(file, "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL"), schemaIndexes);
    EXPECT_EQ(scalar(file, "SELECT COUNT(*) FROM pragma_journal_mode WHERE journal_mode = 'wal'"), 1);

    data::iMessageDatabase database(file.string(), {.log = std::make_shared<platform::NullLogSink>()});
    const auto first = database.getGroupChatsWithCounts(10, 0);
    // The big chat and the four small group chats of ten rows or more; a fifth of the
    // small chats are too small and two fifths are one-to-one.
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(database.getGroupChatCount(), 5);

    EXPECT_TRUE(fixtures::ensureLargeMessagesDb(file, kShape).reused);
    auto other = kShape;
    other.totalMessages = 3'100;
    EXPECT_FALSE(fixtures::ensureLargeMessagesDb(file, other).reused);
    EXPECT_EQ(scalar(file, "SELECT COUNT(*) FROM message"), 3'100);
}

} // namespace
