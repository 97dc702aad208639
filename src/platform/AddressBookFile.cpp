/*
 * Reads contacts, phone numbers and e-mail addresses from an address-book SQLite store into
 * AddressBookContents without writing to the store. readAddressBookFile first checks that the path
 * is a regular file. If the write-ahead log holds data, the file and its log are copied into a
 * temporary folder, and the copy is opened read-write so the log's changes are seen. Otherwise the
 * file is opened read-only with immutable=1. Either way, readTables runs three queries in order
 * and gives nullopt if any of them fails, while unique_ptr wrappers close connections and finalize
 * statements on every exit path.
 */
#include "platform/AddressBookFile.h"

#include "platform/ReadOnlyConnectionSettings.h"
#include "platform/SqliteFiles.h"
#include "platform/SqliteOpener.h"

#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <system_error>

namespace platform {

namespace {

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// A private folder for a copy of a store file; removed with its contents.
class PrivateCopyFolder {
public:
    // mkdtemp replaces the XXXXXX in place and creates the folder. On any failure path_ stays
    // empty, which readWithPendingLog checks.
    PrivateCopyFolder()
    {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "murmurex-contacts-XXXXXX").string();
        if (!error && mkdtemp(pattern.data()))
            path_ = pattern;
    }
    // Removes the folder and everything in it, including any side files SQLite made beside the
    // copy; errors are ignored.
    ~PrivateCopyFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    PrivateCopyFolder(const PrivateCopyFolder&) = delete;
    PrivateCopyFolder& operator=(const PrivateCopyFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The handle is wrapped before the result is checked, so a handle returned alongside an error is
// still closed. A result other than SQLITE_OK gives null.
Connection open(SqliteOpener& opener, const std::string& name, int flags)
{
    sqlite3* raw = nullptr;
    const int result = opener.open(name, &raw, flags);
    Connection db(raw);
    if (result != SQLITE_OK || !db)
        return nullptr;
    applyReadOnlyConnectionSettings(db.get());
    return db;
}

// Copies exactly sqlite3_column_bytes bytes, so embedded NUL bytes survive; a NULL column reads as
// an empty string.
std::string text(sqlite3_stmt* statement, int column)
{
    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return value ? std::string(value, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

// Runs a statement and hands each row to onRow; false on any error.
template <typename OnRow>
bool forEachRow(sqlite3* db, const char* sql, OnRow onRow)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        return false;
    Statement statement(raw);
    // Stops at the first step result that is neither a row nor SQLITE_DONE and reports false, even
    // after some rows were already handed to onRow.
    for (;;) {
        const int result = sqlite3_step(statement.get());
        if (result == SQLITE_DONE)
            return true;
        if (result != SQLITE_ROW)
            return false;
        onRow(statement.get());
    }
}

// Entity numbers differ between releases, so contacts are found through the entity
// table, sub-entities of the contact entity included.
constexpr const char* kPeopleSql =
    "WITH RECURSIVE contact_entity(ent) AS ("
    " SELECT Z_ENT FROM Z_PRIMARYKEY WHERE Z_NAME = 'ABCDContact'"
    " UNION SELECT p.Z_ENT FROM Z_PRIMARYKEY p JOIN contact_entity e ON p.Z_SUPER = e.ent) "
    "SELECT Z_PK, ZFIRSTNAME, ZLASTNAME, ZNICKNAME FROM ZABCDRECORD "
    "WHERE Z_ENT IN (SELECT ent FROM contact_entity) ORDER BY Z_PK";
constexpr const char* kPhoneNumbersSql = "SELECT ZOWNER, ZFULLNUMBER FROM ZABCDPHONENUMBER ORDER BY Z_PK";
constexpr const char* kEmailAddressesSql = "SELECT ZOWNER, ZADDRESS FROM ZABCDEMAILADDRESS ORDER BY Z_PK";

// The && chain runs the three statements in order and stops at the first failure, so partly filled
// contents are discarded as nullopt.
std::optional<AddressBookContents> readTables(sqlite3* db)
{
    AddressBookContents contents;
    const bool read =
        forEachRow(db, kPeopleSql,
                   [&](sqlite3_stmt* row) {
                       contents.people.push_back({.key = sqlite3_column_int64(row, 0),
                                                  .givenName = text(row, 1),
                                                  .familyName = text(row, 2),
                                                  .nickname = text(row, 3)});
                   }) &&
        forEachRow(db, kPhoneNumbersSql,
                   [&](sqlite3_stmt* row) {
                       contents.phoneNumbers.push_back({sqlite3_column_int64(row, 0), text(row, 1)});
                   }) &&
        forEachRow(db, kEmailAddressesSql, [&](sqlite3_stmt* row) {
            contents.emailAddresses.push_back({sqlite3_column_int64(row, 0), text(row, 1)});
        });
    if (!read)
        return std::nullopt;
    return contents;
}

std::optional<AddressBookContents> readWithPendingLog(const std::filesystem::path& file, SqliteOpener& opener)
{
    // The log's changes only become visible through a writable -shm beside the file;
    // a private copy lets SQLite rebuild that index without touching the store.
    PrivateCopyFolder folder;
    if (folder.path().empty())
        return std::nullopt;
    // The copy keeps the original file name, so writeAheadLogPath derives the matching log name
    // beside it.
    const std::filesystem::path copy = folder.path() / file.filename();
    std::error_code error;
    std::filesystem::copy_file(file, copy, error);
    if (error)
        return std::nullopt;
    std::filesystem::copy_file(writeAheadLogPath(file), writeAheadLogPath(copy), error);
    if (error)
        return std::nullopt;
    // db is declared after folder, so the connection closes before the folder's destructor deletes
    // the copy.
    Connection db = open(opener, copy.string(), SQLITE_OPEN_READWRITE);
    if (!db)
        return std::nullopt;
    return readTables(db.get());
}

} // namespace

std::optional<AddressBookContents> readAddressBookFile(const std::filesystem::path& file, SqliteOpener& opener)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    // Only a log that holds data takes the copying path; otherwise the file is opened in place.
    if (writeAheadLogHoldsData(file))
        return readWithPendingLog(file, opener);
    // immutable=1 tells SQLite the file cannot change, so it takes no locks and writes nothing
    // beside the store.
    Connection db = open(opener, sqliteFileUri(file) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    if (!db)
        return std::nullopt;
    return readTables(db.get());
}

} // namespace platform
