/*
 * Tests how iMessageDatabase finds, opens and reports on its SQLite file. ConnectionTest gives
 * every test a temporary home, a capturing log and an environment with a manual clock, plus an
 * opener only when a case wants the open refused; the database path is derived from that home.
 * Tests create the file with MessagesDbBuilder, construct the database, then drive connect(),
 * prepare() or the static Full Disk Access check. They compare the error kinds, the connection
 * handle and the exact log lines. The folder permission case runs in an unprivileged child, and a
 * last test covers formatDuration.
 */
#include "data/iMessageDatabase.h"

#include "fixtures/CommaDecimalLocale.h"
#include "fixtures/MessagesDbBuilder.h"
#include "fixtures/TempDir.h"
#include "fixtures/UnprivilegedChild.h"
#include "platform/Clock.h"
#include "platform/LogSink.h"
#include "platform/SqliteOpener.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

using data::iMessageDatabase;
using data::iMessageDatabaseError;
using testing::ElementsAre;

namespace {

// Answers every open with a fixed result code, as a refused open would.
class RefusingOpener final : public platform::SqliteOpener {
public:
    // Stores the result code that every open returns.
    explicit RefusingOpener(int code) : code_(code) {}
    // Sets *db to null so the caller sees no connection handle alongside the failure code.
    int open(const std::string&, sqlite3** db, int) override
    {
        *db = nullptr;
        return code_;
    }

private:
    int code_;
};

class ConnectionTest : public testing::Test {
protected:
    // Without an opener the environment carries null, which the failure cases use to mean the real
    // opener.
    data::DatabaseEnvironment environment(std::shared_ptr<platform::SqliteOpener> opener = nullptr)
    {
        return {.clock = std::make_shared<platform::ManualClock>(), .log = log, .opener = std::move(opener),
                .home = home.path()};
    }
    // The default location, Library/Messages/chat.db under the temporary home, which the database
    // uses when given no explicit path.
    std::string chatDbPath() const { return (home / "Library/Messages/chat.db").string(); }

    fixtures::TempDir home;
    std::shared_ptr<platform::CapturingLogSink> log = std::make_shared<platform::CapturingLogSink>();
};

// Returns the kind of the error that connect() throws. If it does not throw, the test is marked
// failed and queryFailed is returned so the caller's comparison can still run.
iMessageDatabaseError::Kind connectError(iMessageDatabase& database)
{
    try {
        database.connect();
    } catch (const iMessageDatabaseError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "connect() did not throw";
    return iMessageDatabaseError::Kind::queryFailed;
}

TEST_F(ConnectionTest, DefaultPathIsUnderTheHomeFolderAndPrintedOnce)
{
    // Constructing with no path prints the derived path once and opens nothing, so db() stays null
    // until connect().
    iMessageDatabase database(std::nullopt, environment());
    EXPECT_EQ(database.dbPath(), chatDbPath());
    EXPECT_THAT(log->lines(), ElementsAre("📁 [DB] Database path: " + chatDbPath()));
    EXPECT_EQ(database.db(), nullptr);
}

TEST_F(ConnectionTest, OpensAnExistingDatabaseAndReplacesTheConnectionOnEachConnect)
{
    { fixtures::MessagesDbBuilder builder(chatDbPath()); }
    iMessageDatabase database(std::nullopt, environment());
    database.connect();
    ASSERT_NE(database.db(), nullptr);
    // A second connect opens again and logs the attempt again, and the handle stays usable.
    database.connect();
    ASSERT_NE(database.db(), nullptr);
    // sqlite3_db_readonly returns 1 when the main database was opened read-only.
    EXPECT_TRUE(sqlite3_db_readonly(database.db(), "main"));
    EXPECT_THAT(log->lines(),
                ElementsAre("📁 [DB] Database path: " + chatDbPath(),
                            "📁 [DB] Attempting to connect to database at: " + chatDbPath(),
                            "✅ [DB] Database connection opened successfully",
                            "📁 [DB] Attempting to connect to database at: " + chatDbPath(),
                            "✅ [DB] Database connection opened successfully"));
}

std::int64_t pragmaValue(sqlite3* db, const std::string& name)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, ("PRAGMA " + name).c_str(), -1, &statement, nullptr);
    const std::int64_t value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    return value;
}

// Settings that only change how the connection reads: a larger page cache, memory-mapped
// reads, temporary b-trees in memory.
TEST_F(ConnectionTest, EachConnectionReadsWithTheFasterReadOnlySettings)
{
    { fixtures::MessagesDbBuilder builder(chatDbPath()); }
    iMessageDatabase database(std::nullopt, environment());
    // Checked on two successive connections, so the settings must be applied on every connect, not
    // only the first.
    for (int connection = 0; connection < 2; ++connection) {
        database.connect();
        // A negative cache_size is in KiB, so -65536 asks for 64 MiB of page cache.
        EXPECT_EQ(pragmaValue(database.db(), "cache_size"), -65536);
        EXPECT_EQ(pragmaValue(database.db(), "mmap_size"), 2147418112);
        EXPECT_EQ(pragmaValue(database.db(), "temp_store"), 2);
        EXPECT_TRUE(sqlite3_db_readonly(database.db(), "main"));
    }
}

struct OpenFailureCase {
    const char* name;
    bool createFile;
    bool createDirectory;
    int refuseWith; // 0: use the real opener
    iMessageDatabaseError::Kind expected;
    std::vector<std::string> lines; // after the path and attempt lines; {path} is replaced
};

class OpenFailureTest : public ConnectionTest, public testing::WithParamInterface<OpenFailureCase> {};

// A worked example from the cases: a missing file and a refused open of an existing file both log
// code 14 (SQLITE_CANTOPEN). The first maps to databaseNotFound and the second to
// permissionDenied, so the kind depends on whether the file exists. Code 10 (SQLITE_IOERR) maps to
// connectionFailed.
TEST_P(OpenFailureTest, MapsTheFailureAndLeavesNoConnection)
{
    const auto& c = GetParam();
    if (c.createFile) {
        fixtures::MessagesDbBuilder builder(chatDbPath());
    }
    if (c.createDirectory)
        std::filesystem::create_directories(chatDbPath());
    std::shared_ptr<platform::SqliteOpener> opener;
    // A non-zero refuseWith replaces the real opener; zero leaves the pointer null.
    if (c.refuseWith)
        opener = std::make_shared<RefusingOpener>(c.refuseWith);
    iMessageDatabase database(std::nullopt, environment(opener));
    // Drops the "Database path" line printed by the constructor, so the expected lines start at
    // the connect attempt.
    log->clear();

    EXPECT_EQ(connectError(database), c.expected);
    // A failed connect leaves db() null.
    EXPECT_EQ(database.db(), nullptr);

    std::vector<std::string> expected{"📁 [DB] Attempting to connect to database at: " + chatDbPath()};
    // Each line is copied so that its placeholder can be replaced.
    for (auto line : c.lines) {
        if (auto at = line.find("{path}"); at != std::string::npos)
            line.replace(at, 6, chatDbPath());
        expected.push_back(line);
    }
    EXPECT_EQ(log->lines(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFailureTest,
    testing::Values(
        OpenFailureCase{"MissingFile", false, false, 0, iMessageDatabaseError::Kind::databaseNotFound,
                        {"❌ [DB] Failed to open database with error code: 14",
                         "❌ [DB] Database file does not exist at path: {path}"}},
        OpenFailureCase{"DirectoryAtThePath", false, true, 0, iMessageDatabaseError::Kind::connectionFailed,
                        {"❌ [DB] Failed to open database with error code: 10"}},
        OpenFailureCase{"UnreadableFile", true, false, SQLITE_CANTOPEN, iMessageDatabaseError::Kind::permissionDenied,
                        {"❌ [DB] Failed to open database with error code: 14",
                         "❌ [DB] Permission denied - Full Disk Access may not be granted"}},
        OpenFailureCase{"OtherCodeOnAnExistingFile", true, false, SQLITE_IOERR,
                        iMessageDatabaseError::Kind::connectionFailed,
                        {"❌ [DB] Failed to open database with error code: 10"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A Messages folder the user may not enter hides whether the file is there: that is a
// permission problem (grant access), not a missing database (use Messages first).
TEST_F(ConnectionTest, AFolderThatCannotBeEnteredIsAPermissionFailure)
{
    { fixtures::MessagesDbBuilder builder(chatDbPath()); }
    const auto messagesFolder = home / "Library/Messages";
    namespace fs = std::filesystem;
    // Home and Library keep execute for group and others so the unprivileged child can reach
    // Library; only Messages is closed to it.
    fs::permissions(home.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(home / "Library", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(messagesFolder, fs::perms::none);

    // The child's error kind number and log lines are joined into one string, which comes back as
    // the outcome.
    const auto outcome = fixtures::runUnprivileged([&] {
        iMessageDatabase database(std::nullopt, environment());
        log->clear();
        std::string report = std::to_string(static_cast<int>(connectError(database)));
        for (const auto& line : log->lines())
            report += "\n" + line;
        return report;
    });
    // Permissions are restored before any assertion, since ASSERT_TRUE below may end the test
    // early.
    fs::permissions(messagesFolder, fs::perms::owner_all);

    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, std::to_string(static_cast<int>(iMessageDatabaseError::Kind::permissionDenied)) + "\n" +
                            "📁 [DB] Attempting to connect to database at: " + chatDbPath() + "\n" +
                            "❌ [DB] Failed to open database with error code: 14\n" +
                            "❌ [DB] Permission denied - Full Disk Access may not be granted");
}

TEST_F(ConnectionTest, AQueryWithoutAConnectionConnectsFirstAndPropagatesTheOpenError)
{
    iMessageDatabase database(std::nullopt, environment());
    try {
        // prepare() without a prior connect() connects first; with no file there, the open error
        // propagates unchanged.
        database.prepare("SELECT 1");
        FAIL() << "prepare() did not throw";
    } catch (const iMessageDatabaseError& error) {
        EXPECT_EQ(error.kind(), iMessageDatabaseError::Kind::databaseNotFound);
    }
}

TEST_F(ConnectionTest, MalformedStatementThrowsQueryFailedWithSqlitesMessage)
{
    { fixtures::MessagesDbBuilder builder(chatDbPath()); }
    iMessageDatabase database(std::nullopt, environment());
    database.connect();
    try {
        database.prepare("SELEC nothing");
        FAIL() << "prepare() did not throw";
    } catch (const iMessageDatabaseError& error) {
        EXPECT_EQ(error.kind(), iMessageDatabaseError::Kind::queryFailed);
        // The message is SQLite's own text for the failing prepare, read back from the connection
        // that stays open.
        EXPECT_EQ(error.message(), sqlite3_errmsg(database.db()));
        // describe() renders the kind followed by the quoted message.
        EXPECT_EQ(error.describe(), "queryFailed(\"" + error.message() + "\")");
    }
}

TEST_F(ConnectionTest, FullDiskAccessCheckUsesTheDefaultLocation)
{
    auto env = environment();
    // Static and given only the environment, so it checks the default path under the home; with no
    // file it logs the reason and returns false.
    EXPECT_FALSE(iMessageDatabase::checkFullDiskAccess(env));
    EXPECT_THAT(log->lines(),
                ElementsAre("❌ [DB] Full Disk Access not available: The file \"chat.db\" couldn't be opened "
                            "because there is no such file."));
    { fixtures::MessagesDbBuilder builder(chatDbPath()); }
    log->clear();
    EXPECT_TRUE(iMessageDatabase::checkFullDiskAccess(env));
    EXPECT_THAT(log->lines(), ElementsAre("✅ [DB] Full Disk Access confirmed"));
}

TEST(DurationFormat, MillisecondsWithTwoDecimalsAndNoSpace)
{
    // The arguments are start and end times in seconds: 1.0125 - 1.0 = 0.0125 s, shown as 12.50ms.
    EXPECT_EQ(data::formatDuration(1.0, 1.0125), "12.50ms");
    EXPECT_EQ(data::formatDuration(5.0, 5.0), "0.00ms");
    // While this object lives the locale uses a comma as its decimal separator, yet the output
    // keeps the point: 3.3 - 1.0 gives 2300.00ms.
    fixtures::CommaDecimalLocale german;
    EXPECT_EQ(data::formatDuration(1.0, 3.3), "2300.00ms");
}

} // namespace
