// Bad databases give a clear error with the lines the listing prints up to the
// failure, and reading never changes the file.
#include "ListingTestSupport.h"

#include "fixtures/AddressBookBuilder.h"

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>

using data::iMessageDatabase;
using data::iMessageDatabaseError;
using fixtures::messagesDate;
using fixtures::Reaction;
using listing_test::addTexts;
using listing_test::ListingTest;
using testing::ElementsAreArray;

namespace {

// One listing operation, with the lines it prints before its first statement runs
// ({path} stands for the database path).
struct Operation {
    // Also becomes the instance's test name through the lambda given to INSTANTIATE_TEST_SUITE_P.
    const char* name;
    // Runs the operation and discards its result; only a throw and the log lines matter.
    std::function<void(iMessageDatabase&)> run;
    std::vector<std::string> linesBeforeTheStatement;
};

// Makes failure output show the operation's name rather than the struct's bytes.
void PrintTo(const Operation& operation, std::ostream* out)
{
    *out << operation.name;
}

// Printed whenever an operation connects; {path} is filled in later by withPath.
const std::vector<std::string> kConnectLines = {"📁 [DB] Attempting to connect to database at: {path}",
                                                "✅ [DB] Database connection opened successfully"};

// Both suites run over these five operations. For getGroupChatsWithCounts the expected lines are
// its start line, then the connect lines, then its Step 1 line.
std::vector<Operation> operations()
{
    // Takes both lists by value and returns the first with the second appended, so kConnectLines
    // is copied and never changed.
    auto with = [](std::vector<std::string> before, std::vector<std::string> after) {
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    return {
        {"getGroupChatCount", [](iMessageDatabase& d) { d.getGroupChatCount(); }, kConnectLines},
        {"getGroupChatsWithCounts", [](iMessageDatabase& d) { d.getGroupChatsWithCounts(10, 0); },
         with({"🔍 [DB] Starting getGroupChatsWithCounts(limit: 10, offset: 0)"},
              with(kConnectLines, {"📊 [DB] Step 1: Fetching group chats with aggregated stats..."}))},
        {"getChatParticipants", [](iMessageDatabase& d) { d.getChatParticipants(1); }, kConnectLines},
        {"getHandlesForChats", [](iMessageDatabase& d) { d.getHandlesForChats({1, 2}); },
         with(kConnectLines, {"   📞 [DB] Fetching handles for 2 chats in batch..."})},
        {"getMessageCount", [](iMessageDatabase& d) { d.getMessageCount(1); }, kConnectLines},
    };
}

// Substitutes the first "{path}" in each line, where 6 is the length of "{path}"; lines without it
// pass through unchanged.
std::vector<std::string> withPath(std::vector<std::string> lines, const std::string& path)
{
    for (auto& line : lines)
        if (auto at = line.find("{path}"); at != std::string::npos)
            line.replace(at, 6, path);
    return lines;
}

// Returns the caught iMessageDatabaseError, or nullopt if the call returned normally; any other
// exception passes through to the test.
std::optional<iMessageDatabaseError> errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const iMessageDatabaseError& error) {
        return error;
    }
    return std::nullopt;
}

// Reads the whole file as raw bytes; a file that cannot be opened reads as an empty string.
std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Overwrites the root page of every b-tree of the given tables (the tables and their
// indexes) so that reading them fails while the schema still parses.
void damageTables(const std::filesystem::path& file, const std::vector<std::string>& tables)
{
    // Opened read-only only to look up root pages and the page size, and closed again before the
    // raw writes below.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::vector<std::int64_t> pages;
    for (const auto& table : tables) {
        sqlite3_stmt* statement = nullptr;
        // sqlite_schema lists a table and its indexes under the table's tbl_name. rootpage > 0
        // leaves out entries with no b-tree of their own, such as views and triggers.
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE tbl_name = ? AND rootpage > 0", -1, &statement,
                           nullptr);
        sqlite3_bind_text(statement, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(statement) == SQLITE_ROW)
            pages.push_back(sqlite3_column_int64(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &statement, nullptr);
    sqlite3_step(statement);
    const std::int64_t pageSize = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    // The connection is closed before the file is written through an ordinary stream.
    sqlite3_close(db);

    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    const std::string garbage(static_cast<std::size_t>(pageSize), '\xA5');
    for (auto page : pages) {
        // Pages are numbered from 1, so page 3 with a 4096-byte page size starts at byte 8192.
        out.seekp((page - 1) * pageSize);
        out.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
}

// Opens the database through ListingTest and checks that the operation fails with queryFailed,
// printing exactly the lines that come before its statement.
class BadInputTest : public ListingTest, public testing::WithParamInterface<Operation> {
protected:
    void expectQueryFailed(const std::string& message, const std::vector<std::string>& linesBefore)
    {
        auto database = openDatabase();
        const auto error = errorOf([&] { GetParam().run(*database); });
        // The ASSERT ends the test here, so *error below is never read from an empty optional.
        ASSERT_TRUE(error.has_value()) << "no error";
        // describe() is streamed so that a mismatch shows the error's kind and message.
        EXPECT_EQ(*error, iMessageDatabaseError::queryFailed(message)) << error->describe();
        EXPECT_THAT(log->lines(), ElementsAreArray(withPath(linesBefore, chatDbPath().string())));
    }
};

TEST_P(BadInputTest, AFileThatIsNotADatabaseOpensAndThenFailsItsFirstStatement)
{
    // The Messages folder must exist before ofstream can create the file inside it.
    std::filesystem::create_directories(chatDbPath().parent_path());
    // The text is a readable file, so connecting succeeds and the failure only comes when the
    // first statement runs.
    std::ofstream(chatDbPath()) << "These are not the bytes of an SQLite database, whatever the name says.\n";
    expectQueryFailed("file is not a database", GetParam().linesBeforeTheStatement);
}

TEST_P(BadInputTest, ADatabaseWithoutTheMessagesTablesNamesTheMissingTable)
{
    // A real SQLite file, but a Contacts store rather than a Messages database.
    { fixtures::AddressBookBuilder notMessages(chatDbPath()); }
    const std::string name = GetParam().name;
    // The first table each operation's statement reads; both group chat operations hit chat first.
    const std::string table = name == "getChatParticipants" ? "handle"
                              : name == "getHandlesForChats" ? "chat_handle_join"
                              : name == "getMessageCount"    ? "message"
                                                             : "chat";
    expectQueryFailed("no such table: " + table, GetParam().linesBeforeTheStatement);
}

// A read that fails part-way is an error, never a shorter list.
TEST_P(BadInputTest, AStepErrorIsAQueryFailureNotAShortResult)
{
    // Three chats, each with one member and twelve texts, so both join tables hold rows when their
    // root pages are overwritten.
    build([](fixtures::MessagesDbBuilder& b) {
        for (int c = 0; c < 3; ++c) {
            const auto chat = b.addGroupChat("Chat " + std::to_string(c));
            const auto h = b.addHandle("+1555010000" + std::to_string(c));
            b.addMember(chat, h);
            addTexts(b, chat, h, 12, messagesDate(2025, 1, 1 + c));
        }
    });
    // The damage comes after the build, so the schema still parses and only reading the join
    // tables fails.
    damageTables(chatDbPath(), {"chat_message_join", "chat_handle_join"});
    expectQueryFailed("database disk image is malformed", GetParam().linesBeforeTheStatement);
}

INSTANTIATE_TEST_SUITE_P(EachOperation, BadInputTest, testing::ValuesIn(operations()),
                         [](const auto& info) { return std::string(info.param.name); });

class ReadOnlyTest : public ListingTest, public testing::WithParamInterface<Operation> {};

// The database is only ever read: its bytes and modification time stay as they were.
// SQLite may add the -shm index beside a WAL database, but writes nothing to the WAL.
TEST_P(ReadOnlyTest, TheDatabaseFileIsUnchangedAfterTheOperation)
{
    build([](fixtures::MessagesDbBuilder& b) {
        const auto chat = b.addGroupChat("Unchanged");
        const auto h = b.addHandle("+15550100001");
        b.addMember(chat, h);
        const auto texts = addTexts(b, chat, h, 12, messagesDate(2025, 1, 1));
        b.addReaction(chat, 0, texts[0], Reaction::loved, messagesDate(2025, 1, 2));
    });
    const std::string before = fileBytes(chatDbPath());
    const auto modifiedBefore = std::filesystem::last_write_time(chatDbPath());
    {
        auto database = openDatabase();
        GetParam().run(*database);
        // Run twice so that a second use of the same connection is checked too.
        GetParam().run(*database);
    }
    // EXPECT_TRUE rather than EXPECT_EQ keeps the whole file's bytes out of a failure message.
    EXPECT_TRUE(fileBytes(chatDbPath()) == before);
    EXPECT_EQ(std::filesystem::last_write_time(chatDbPath()), modifiedBefore);
    const std::filesystem::path wal = chatDbPath().string() + "-wal";
    // The WAL file need not exist, but when it does it must be empty.
    if (std::filesystem::exists(wal)) {
        EXPECT_EQ(std::filesystem::file_size(wal), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(EachOperation, ReadOnlyTest, testing::ValuesIn(operations()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
