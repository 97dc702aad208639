#include "data/iMessageDatabase.h"

#include "platform/Clock.h"
#include "platform/FixedDecimal.h"
#include "platform/HomeFolder.h"
#include "platform/LogSink.h"
#include "platform/PrivateDatabaseCopy.h"
#include "platform/ReadOnlyConnectionSettings.h"
#include "platform/SqliteFiles.h"
#include "platform/SqliteOpener.h"
#include "platform/XdgFolders.h"

#include <sqlite3.h>
#include <system_error>

namespace data {

namespace {

// A WAL database whose folder cannot be written: SQLite cannot create the -shm index it
// reads through, and the first statement fails, with "attempt to write a readonly
// database" or, when a -wal file is there, "unable to open database file".
bool readingNeedsWriteAccess(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &statement, nullptr);
    if (result == SQLITE_OK)
        result = sqlite3_step(statement);
    sqlite3_finalize(statement);
    const int primary = result & 0xFF;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN;
}

// Set by shared(), so that closeShared() never creates the instance.
iMessageDatabase* sharedInstance = nullptr;

} // namespace

DatabaseEnvironment DatabaseEnvironment::withDefaults() const
{
    DatabaseEnvironment filled = *this;
    // A given home keeps everything under it (tests, the demo home).
    if (filled.cacheFolder.empty())
        filled.cacheFolder = filled.home.empty() ? platform::cacheHomeFolder() : filled.home / ".cache";
    if (!filled.clock)
        filled.clock = platform::systemClock();
    if (!filled.log)
        filled.log = platform::stdoutLogSink();
    if (!filled.opener)
        filled.opener = platform::realSqliteOpener();
    if (!filled.fileProbe)
        filled.fileProbe = platform::realFileReadProbe();
    if (filled.home.empty())
        filled.home = platform::homeFolder();
    return filled;
}

std::filesystem::path messagesDatabasePath(const std::filesystem::path& home)
{
    return home / "Library/Messages/chat.db";
}

std::string formatDuration(double startSeconds, double endSeconds)
{
    return platform::formatFixed((endSeconds - startSeconds) * 1000.0, 2) + "ms";
}

iMessageDatabase& iMessageDatabase::shared()
{
    // Never destroyed: screens may still hold it while statics are torn down.
    static iMessageDatabase* const instance = sharedInstance = std::make_unique<iMessageDatabase>().release();
    return *instance;
}

void iMessageDatabase::closeShared()
{
    if (sharedInstance)
        sharedInstance->close();
}

iMessageDatabase::iMessageDatabase(std::optional<std::string> dbPath, DatabaseEnvironment environment)
    : environment_(environment.withDefaults())
{
    dbPath_ = dbPath ? *dbPath : messagesDatabasePath(environment_.home).string();
    log("📁 [DB] Database path: " + dbPath_);
    // Copies that an earlier run could not remove (it crashed or was killed).
    platform::PrivateDatabaseCopy::removeLeftovers(privateCopiesFolder());
}

iMessageDatabase::~iMessageDatabase()
{
    close();
}

void iMessageDatabase::close()
{
    closeConnection();
    privateCopy_.reset();
}

std::filesystem::path iMessageDatabase::privateCopiesFolder() const
{
    return environment_.cacheFolder / "app.murmurex" / "messages-copies";
}

void iMessageDatabase::closeConnection()
{
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

void iMessageDatabase::connect()
{
    log("📁 [DB] Attempting to connect to database at: " + dbPath_);
    // Only one connection is ever current; the replaced one is never used again.
    closeConnection();

    sqlite3* handle = nullptr;
    const int result = environment_.opener->open(dbPath_, &handle, SQLITE_OPEN_READONLY);
    if (result == SQLITE_OK) {
        db_ = handle;
        log("✅ [DB] Database connection opened successfully");
        if (readingNeedsWriteAccess(db_))
            reopenWithoutWriting();
        platform::applyReadOnlyConnectionSettings(db_);
        return;
    }

    log("❌ [DB] Failed to open database with error code: " + std::to_string(result));
    if (handle)
        sqlite3_close(handle);

    // Only "no such file" (or a path through a non-folder) says the file is absent; any
    // other failure to look, such as a folder the user may not enter, means it may be there.
    std::error_code error;
    const bool exists = std::filesystem::status(dbPath_, error).type() != std::filesystem::file_type::not_found;
    if (exists && result == SQLITE_CANTOPEN) {
        log("❌ [DB] Permission denied - Full Disk Access may not be granted");
        throw iMessageDatabaseError::permissionDenied();
    }
    if (exists)
        throw iMessageDatabaseError::connectionFailed();
    log("❌ [DB] Database file does not exist at path: " + dbPath_);
    throw iMessageDatabaseError::databaseNotFound();
}

void iMessageDatabase::reopenWithoutWriting()
{
    closeConnection();
    // Without a log to apply, the file alone is the database: immutable reads need no
    // locks and no -shm. A log with changes needs its index, which only a copy can get.
    std::string name = platform::sqliteFileUri(dbPath_) + "?immutable=1";
    if (platform::writeAheadLogHoldsData(dbPath_)) {
        if (!privateCopy_)
            privateCopy_ = std::make_unique<platform::PrivateDatabaseCopy>(privateCopiesFolder());
        if (const auto copy = privateCopy_->copyOf(dbPath_)) {
            log("🔒 [DB] Database folder is read-only: reading a private copy of the database and its log");
            name = platform::sqliteFileUri(*copy);
        } else {
            log("⚠️ [DB] Database folder is read-only and the database could not be copied: reading it without "
                "its latest changes");
        }
    } else {
        log("🔒 [DB] Database folder is read-only: reading the database as it stands");
    }

    sqlite3* handle = nullptr;
    const int result = environment_.opener->open(name, &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    if (result != SQLITE_OK) {
        log("❌ [DB] Failed to open database with error code: " + std::to_string(result));
        if (handle)
            sqlite3_close(handle);
        throw iMessageDatabaseError::connectionFailed();
    }
    db_ = handle;
}

bool iMessageDatabase::checkFullDiskAccess()
{
    return checkFullDiskAccess(DatabaseEnvironment{});
}

bool iMessageDatabase::checkFullDiskAccess(const DatabaseEnvironment& environment)
{
    const DatabaseEnvironment filled = environment.withDefaults();
    const std::string failure = filled.fileProbe->tryOpenForReading(messagesDatabasePath(filled.home));
    if (failure.empty()) {
        filled.log->writeLine("✅ [DB] Full Disk Access confirmed");
        return true;
    }
    filled.log->writeLine("❌ [DB] Full Disk Access not available: " + failure);
    return false;
}

Statement iMessageDatabase::prepare(std::string_view sql)
{
    if (!db_)
        connect();
    return Statement(db_, sql);
}

void iMessageDatabase::log(std::string_view line) const
{
    environment_.log->writeLine(line);
}

double iMessageDatabase::now() const
{
    return environment_.clock->absoluteTime();
}

} // namespace data
