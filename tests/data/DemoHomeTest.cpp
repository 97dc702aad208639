// The demo home folder holds what the chat list needs to show every case, and is the
// same on every run.
#include "ScalarQuery.h"

#include "data/iMessageDatabase.h"

#include "fixtures/AddressBookBuilder.h"
#include "fixtures/DemoHome.h"
#include "fixtures/MessagesDbBuilder.h"
#include "fixtures/TempDir.h"
#include "platform/Clock.h"
#include "platform/LogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

using testing::Contains;
using testing::Not;

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened reads as the empty string.
std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DemoHomeTest : public testing::Test {
protected:
    // The demo home is written once for the whole suite and shared by every test, so tests here
    // only read it. It exists before any fixture is constructed, which the database member needs.
    static void SetUpTestSuite()
    {
        home_ = std::make_unique<fixtures::TempDir>();
        fixtures::writeDemoHome(home_->path());
    }
    static void TearDownTestSuite() { home_.reset(); }

    static std::filesystem::path chatDb() { return home_->path() / "Library/Messages/chat.db"; }

    // Given no explicit path, the database finds chat.db through the environment's home, which is
    // the demo home here.
    data::iMessageDatabase database{std::nullopt,
                                    {.clock = std::make_shared<platform::ManualClock>(),
                                     .log = std::make_shared<platform::CapturingLogSink>(),
                                     .home = home_->path()}};

    // One number from the demo database, read outside the data layer.
    static std::int64_t scalar(const std::string& sql) { return data_test::scalar(chatDb(), sql); }

    static std::unique_ptr<fixtures::TempDir> home_;
};

std::unique_ptr<fixtures::TempDir> DemoHomeTest::home_;

// Pages of ten are read until an empty one. With 24 chats, offsets 0, 10 and 20 give 10, 10 and 4
// rows, and offset 30 ends the loop.
TEST_F(DemoHomeTest, ListsMoreThanTwoPagesOfGroupChatsNewestFirst)
{
    EXPECT_EQ(database.getGroupChatCount(), 24);
    std::vector<data::iMessageChatWithCount> all;
    for (int offset = 0;; offset += 10) {
        const auto page = database.getGroupChatsWithCounts(10, offset);
        if (page.empty())
            break;
        all.insert(all.end(), page.begin(), page.end());
    }
    ASSERT_EQ(all.size(), 24u);
    EXPECT_EQ(all.front().chat.displayName, "Family 🏡");
    // Newest first means non-increasing dates; dereferencing assumes every listed chat has a
    // newest message date.
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_GE(*all[i - 1].newestMessageDate, *all[i].newestMessageDate) << i;

    std::vector<std::string> names;
    std::set<std::size_t> sizes;
    int unnamed = 0;
    for (const auto& chat : all) {
        // Every listed chat has style 43; the three style-45 chats counted in the next test stay
        // out of the list.
        EXPECT_EQ(chat.chat.style, 43);
        // The two name checks below pin the ten-message cut: a chat with exactly ten rows is
        // listed, and one with nine is not.
        EXPECT_GE(chat.messageCount, 10);
        sizes.insert(chat.participants.size());
        // A missing display name and an empty one both count as unnamed.
        if (chat.chat.displayName.value_or("").empty())
            ++unnamed;
        else
            names.push_back(*chat.chat.displayName);
    }
    // The set is ordered, so its first and last elements are the smallest and largest participant
    // counts, 3 and 12.
    EXPECT_EQ(*sizes.begin(), 3u);
    EXPECT_EQ(*sizes.rbegin(), 12u);
    EXPECT_EQ(unnamed, 5);
    EXPECT_THAT(names, Contains("Chess Club ♟️")); // exactly ten rows
    EXPECT_THAT(names, Not(Contains("Movie Night 🍿"))); // nine rows
}

// Reads the demo database with plain SQL, so these checks do not depend on the data layer being
// right.
TEST_F(DemoHomeTest, HoldsEveryCaseTheScreensShow)
{
    // One-to-one chats exist but are not group chats.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM chat WHERE style = 45"), 3);
    // Every reaction type, aimed with a bare guid and with both prefixes.
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT associated_message_type) FROM message "
                     "WHERE associated_message_type BETWEEN 2000 AND 2005"),
              6);
    for (const char* like : {"p:0/%", "p:1/%"})
        EXPECT_GT(scalar(std::string("SELECT COUNT(*) FROM message WHERE associated_message_guid LIKE '") + like + "'"),
                  0)
            << like;
    // A reaction whose target guid has no p: prefix.
    EXPECT_GT(scalar("SELECT COUNT(*) FROM message WHERE associated_message_type >= 2000 "
                     "AND associated_message_guid NOT LIKE 'p:%'"),
              0);
    EXPECT_GT(scalar("SELECT COUNT(*) FROM message WHERE is_from_me = 1 AND associated_message_type = 0"), 0);
    // People who left: they wrote in a chat they are no longer a member of.
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT m.handle_id) FROM message m JOIN chat_message_join cmj "
                     "ON cmj.message_id = m.ROWID JOIN chat c ON c.ROWID = cmj.chat_id WHERE c.style = 43 "
                     "AND m.handle_id <> 0 AND NOT EXISTS (SELECT 1 FROM chat_handle_join chj "
                     "WHERE chj.chat_id = cmj.chat_id AND chj.handle_id = m.handle_id)"),
              2);
    // Perfect scores: ordinary messages with as many distinct reactors as the chat has members.
    EXPECT_GE(scalar("SELECT COUNT(*) FROM (SELECT m.ROWID FROM message m "
                     "JOIN chat_message_join cmj ON cmj.message_id = m.ROWID "
                     "JOIN message r ON r.associated_message_guid IN (m.guid, 'p:0/' || m.guid, 'p:1/' || m.guid) "
                     "AND r.associated_message_type BETWEEN 2000 AND 2005 "
                     "WHERE m.associated_message_type = 0 GROUP BY m.ROWID, cmj.chat_id "
                     "HAVING COUNT(DISTINCT r.handle_id) >= "
                     "(SELECT COUNT(*) FROM chat_handle_join chj WHERE chj.chat_id = cmj.chat_id))"),
              26); // the planned ones, at least
    // Dates within 2024 to early 2026.
    EXPECT_GE(scalar("SELECT MIN(date) FROM message"), fixtures::messagesDate(2024, 1, 1));
    // The upper bound is exclusive.
    EXPECT_LT(scalar("SELECT MAX(date) FROM message"), fixtures::messagesDate(2026, 3, 1));
}

// A second demo home written into a fresh folder must match the first byte for byte, both the
// Messages database and the address book.
TEST_F(DemoHomeTest, WritesTheSameBytesEveryTime)
{
    fixtures::TempDir again;
    fixtures::writeDemoHome(again.path());
    // EXPECT_TRUE on == keeps a failure from printing both files' bytes, as EXPECT_EQ would.
    EXPECT_TRUE(fileBytes(again / "Library/Messages/chat.db") == fileBytes(chatDb()));
    EXPECT_TRUE(fileBytes(fixtures::AddressBookBuilder::storePath(again.path())) ==
                fileBytes(fixtures::AddressBookBuilder::storePath(home_->path())));
}

} // namespace
