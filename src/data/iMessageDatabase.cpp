#include "data/iMessageDatabase.h"

#include "platform/Clock.h"
#include "platform/HomeFolder.h"
#include "platform/LogSink.h"
#include "platform/SqliteOpener.h"

#include <cstdio>
#include <sqlite3.h>
#include <system_error>

namespace data {

DatabaseEnvironment DatabaseEnvironment::withDefaults() const
{
    DatabaseEnvironment filled = *this;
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
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2fms", (endSeconds - startSeconds) * 1000.0);
    return buffer;
}

iMessageDatabase& iMessageDatabase::shared()
{
    // Never destroyed: screens may still hold it while statics are torn down.
    static iMessageDatabase* const instance = std::make_unique<iMessageDatabase>().release();
    return *instance;
}

iMessageDatabase::iMessageDatabase(std::optional<std::string> dbPath, DatabaseEnvironment environment)
    : environment_(environment.withDefaults())
{
    dbPath_ = dbPath ? *dbPath : messagesDatabasePath(environment_.home).string();
    log("📁 [DB] Database path: " + dbPath_);
}

iMessageDatabase::~iMessageDatabase()
{
    closeConnection();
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
