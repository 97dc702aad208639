#pragma once

#include <filesystem>
#include <string>

namespace platform {

// A "file:" URI for an SQLite open with SQLITE_OPEN_URI; '%', '?' and '#' and every
// other character that is not a plain path character are percent-escaped.
std::string sqliteFileUri(const std::filesystem::path& path);

// The write-ahead log that SQLite keeps beside a database in WAL mode.
std::filesystem::path writeAheadLogPath(const std::filesystem::path& database);

// True when the database's write-ahead log exists and is not empty: its changes are only
// seen through an -shm index that SQLite must be able to create.
bool writeAheadLogHoldsData(const std::filesystem::path& database);

} // namespace platform
