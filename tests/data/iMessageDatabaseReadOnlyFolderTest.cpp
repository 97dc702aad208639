// A Messages database in a folder the app cannot write (read-only media, a copied home
// owned by someone else) is still read, and nothing beside it changes. The tests run as
// root, who may write anywhere, so the reading happens in a child without privileges.
#include "data/iMessageDatabase.h"

#include "fixtures/MessagesDbBuilder.h"
#include "fixtures/TempDir.h"
#include "fixtures/UnprivilegedChild.h"
#include "platform/Clock.h"
#include "platform/LogSink.h"
#include "platform/WholeFile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

namespace fs = std::filesystem;
using data::iMessageDatabase;
using fixtures::messagesDate;

namespace {

// The read-only folder mode is r-x for owner, group and others; the open folder mode adds only
// owner write.
constexpr fs::perms kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
constexpr fs::perms kOpenFolder = kReadOnlyFolder | fs::perms::owner_write;

// Adds one qualifying chat: a member handle and ten texts one unit apart from date. The handle
// number is the chat id padded with zeros to four digits, so chat 1 gives "+15550101000".
void addChat(fixtures::MessagesDbBuilder& builder, const std::string& name, std::int64_t date)
{
    const auto chat = builder.addGroupChat(name);
    const auto handle = builder.addHandle("+1555010" + std::to_string(chat).append(4 - std::to_string(chat).size(), '0'));
    builder.addMember(chat, handle);
    for (int i = 0; i < 10; ++i)
        builder.addText(chat, handle, "message " + std::to_string(i), date + i);
}

// Maps each file name to its full bytes, or "?" when unreadable, so comparing before and after
// catches added, removed or changed files, -wal and -shm included.
std::map<std::string, std::string> contentsOf(const fs::path& folder)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::error_code error;
        contents[entry.path().filename().string()] = platform::readWholeFile(entry.path(), error).value_or("?");
    }
    return contents;
}

// Gives the permission bits as four octal digits, or "missing" when stat fails, so absence and
// mode share one report line.
std::string modeText(const fs::path& path)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0)
        return "missing";
    char text[8];
    std::snprintf(text, sizeof text, "%04o", info.st_mode & 07777);
    return text;
}

struct ReadOnlyCase {
    const char* name;
    bool changesInTheLog;
    std::vector<std::string> expected; // the child's report; {path} is the database path
};

void PrintTo(const ReadOnlyCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadOnlyFolderTest : public testing::TestWithParam<ReadOnlyCase> {
protected:
    // The database is built and checkpointed, the second chat optionally lands only in the log,
    // and the -shm file is removed. The folder is locked last, because every earlier step writes
    // inside it.
    void SetUp() override
    {
        fs::create_directories(messagesFolder);
        {
            fixtures::MessagesDbBuilder builder(chatDb);
            addChat(builder, "Checkpointed", messagesDate(2025, 1, 1));
            // TRUNCATE folds everything so far into chat.db and empties the log, so in the first
            // case the log holds nothing.
            builder.exec("PRAGMA wal_checkpoint(TRUNCATE)");
            if (GetParam().changesInTheLog) {
                // A reader from before the next chat keeps the builder's checkpoint from
                // folding it in, and closes last without a checkpoint of its own: the
                // chat then lives only in chat.db-wal, as with Messages still running.
                ASSERT_EQ(sqlite3_open(chatDb.c_str(), &reader), SQLITE_OK);
                sqlite3_db_config(reader, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
                ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM chat;", nullptr, nullptr, nullptr), SQLITE_OK);
                addChat(builder, "Only in the log", messagesDate(2025, 6, 1));
            }
        }
        // The reader is closed only after the builder's scope ends. The size check then shows that
        // the second chat really remains in chat.db-wal.
        if (reader) {
            sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(reader);
            ASSERT_GT(fs::file_size(chatDb.string() + "-wal"), 0u);
        }
        // The -shm index is what SQLite cannot create here.
        fs::remove(chatDb.string() + "-shm");

        // Home and Library get owner write and read-plus-traverse for all, so the unprivileged
        // child can reach the Messages folder; the cache is made writable for it.
        for (const auto& folder : {home.path(), home / "Library"})
            fs::permissions(folder, kOpenFolder);
        fs::create_directories(cache);
        fixtures::letUnprivilegedWrite(cache);
        fs::permissions(messagesFolder, kReadOnlyFolder);
    }
    // Write access is restored so that the temporary directory can be removed.
    void TearDown() override { fs::permissions(messagesFolder, kOpenFolder); }

    // Stays null in the case without log changes, which skips the commit and the size check in
    // SetUp.
    sqlite3* reader = nullptr;
    fixtures::TempDir home;
    const fs::path messagesFolder = home / "Library/Messages";
    const fs::path chatDb = messagesFolder / "chat.db";
    const fs::path cache = home / ".cache";
};

TEST_P(ReadOnlyFolderTest, ReadsTheDatabaseWithoutWritingBesideIt)
{
    const auto before = contentsOf(messagesFolder);
    const fs::path copies = cache / "app.murmurex/messages-copies";

    // The body runs in the unprivileged child, which reports back one line per finding as a single
    // string.
    const auto report = fixtures::runUnprivileged([&] {
        std::vector<std::string> lines;
        auto log = std::make_shared<platform::CapturingLogSink>();
        {
            iMessageDatabase database(std::nullopt, {.clock = std::make_shared<platform::ManualClock>(), .log = log,
                                                     .home = home.path()});
            try {
                database.connect();
                std::string names = "chats:";
                for (const auto& chat : database.getGroupChatsWithCounts(0, 0))
                    names += " " + chat.chat.displayName.value_or("-") + " (" + std::to_string(chat.messageCount) + ")";
                lines.push_back(names);
            } catch (const data::iMessageDatabaseError& error) {
                lines.push_back("error: " + error.describe());
            }
            // Only [DB] lines that are not step, page or fetch progress are kept, leaving the
            // path, connection and read-only mode lines.
            for (const auto& line : log->lines())
                if (line.find("[DB]") != std::string::npos && line.find("Step") == std::string::npos &&
                    line.find("getGroupChatsWithCounts") == std::string::npos && line.find("Fetch") == std::string::npos)
                    lines.push_back(line);

            if (database.db()) {
                std::string settings = "settings:";
                for (const char* name : {"cache_size", "mmap_size", "temp_store"}) {
                    sqlite3_stmt* statement = nullptr;
                    sqlite3_prepare_v2(database.db(), (std::string("PRAGMA ") + name).c_str(), -1, &statement, nullptr);
                    if (sqlite3_step(statement) == SQLITE_ROW)
                        settings += " " + std::to_string(sqlite3_column_int64(statement, 0));
                    sqlite3_finalize(statement);
                }
                lines.push_back(settings);
            }
            // This process's copy folder: "<pid>-" and a unique suffix.
            fs::path copy = copies / "none" / "chat.db";
            std::error_code ignored;
            for (fs::directory_iterator entry(copies, ignored), end; !ignored && entry != end; entry.increment(ignored))
                if (entry->path().filename().string().starts_with(std::to_string(getpid()) + "-"))
                    copy = entry->path() / "chat.db";
            struct stat first{};
            // The inode is recorded before reconnecting; the same inode afterwards means connect()
            // reused the existing copy.
            const bool copied = ::stat(copy.c_str(), &first) == 0;
            lines.push_back("copy: " + modeText(copies) + " " + modeText(copy.parent_path()) + " " + modeText(copy));
            if (copied) {
                database.connect();
                struct stat second{};
                ::stat(copy.c_str(), &second);
                lines.push_back(first.st_ino == second.st_ino ? "reconnect: same copy" : "reconnect: copied again");
            }
            database.close();
            // The expected reports show that the copy folder is gone after close() in both cases.
            lines.push_back("after close: " + modeText(copy.parent_path()));
        }
        std::string joined;
        for (const auto& line : lines)
            joined += line + "\n";
        return joined;
    });
    ASSERT_TRUE(report.has_value());

    std::string expected;
    for (auto line : GetParam().expected) {
        if (auto at = line.find("{path}"); at != std::string::npos)
            line.replace(at, 6, chatDb.string());
        expected += line + "\n";
    }
    EXPECT_EQ(*report, expected);
    // Byte-for-byte equality of the folder shows the reading left nothing beside the database.
    EXPECT_EQ(contentsOf(messagesFolder), before);
}

// With nothing in the log, the file is read in place and no copy appears. With log changes, a copy
// in 0700 folders with a 0600 file is read, and the chat found only in the log is listed first
// because it is newer.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOnlyFolderTest,
    testing::Values(
        ReadOnlyCase{"NothingInTheLog",
                     false,
                     {"chats: Checkpointed (10)", "📁 [DB] Database path: {path}",
                      "📁 [DB] Attempting to connect to database at: {path}",
                      "✅ [DB] Database connection opened successfully",
                      "🔒 [DB] Database folder is read-only: reading the database as it stands",
                      "settings: -65536 2147418112 2", "copy: missing missing missing", "after close: missing"}},
        ReadOnlyCase{"ChangesInTheLog",
                     true,
                     {"chats: Only in the log (10) Checkpointed (10)", "📁 [DB] Database path: {path}",
                      "📁 [DB] Attempting to connect to database at: {path}",
                      "✅ [DB] Database connection opened successfully",
                      "🔒 [DB] Database folder is read-only: reading a private copy of the database and its log",
                      "settings: -65536 2147418112 2", "copy: 0700 0700 0600", "reconnect: same copy",
                      "after close: missing"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
