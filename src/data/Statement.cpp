/*
 * Wraps one SQLite prepared statement. Binding, stepping and column reads all go through
 * statement_, and each non-OK result code is routed to fail(), which throws with the connection's
 * current error message. Column readers are meaningful only after step() has returned true.
 */
#include "data/Statement.h"

#include "data/iMessageDatabaseError.h"

#include <sqlite3.h>

namespace data {

Statement::Statement(sqlite3* db, std::string_view sql)
    : db_(db)
{
    // The text is passed with its byte length, so it need not be NUL-terminated. Only its first
    // statement is compiled, because the tail is ignored.
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) != SQLITE_OK) {
        // sqlite3_finalize accepts null, so this releases any partly prepared handle without a
        // check.
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        fail();
    }
}

Statement::~Statement()
{
    sqlite3_finalize(statement_);
}

void Statement::fail() const
{
    // Read right away, while it still describes the failed call, with a fallback when SQLite gives
    // no text.
    const char* message = sqlite3_errmsg(db_);
    throw iMessageDatabaseError::queryFailed(message ? message : "unknown error");
}

Statement& Statement::bind(int position, std::int64_t value)
{
    if (sqlite3_bind_int64(statement_, position, value) != SQLITE_OK)
        fail();
    return *this;
}

Statement& Statement::bind(int position, double value)
{
    if (sqlite3_bind_double(statement_, position, value) != SQLITE_OK)
        fail();
    return *this;
}

Statement& Statement::bind(int position, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so the viewed characters need not outlive this
    // call.
    if (sqlite3_bind_text(statement_, position, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail();
    return *this;
}

bool Statement::step()
{
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    // Any other code throws. fail() is noreturn, so no return value is needed after it.
    fail();
}

std::int64_t Statement::int64(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

std::optional<std::string> Statement::optionalText(int column) const
{
    const auto* text = sqlite3_column_text(statement_, column);
    if (!text)
        return std::nullopt;
    // The length comes from sqlite3_column_bytes, called after the text pointer, so embedded NUL
    // bytes are kept.
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

std::string Statement::text(int column) const
{
    // NULL and empty text both become "".
    return optionalText(column).value_or(std::string{});
}

std::optional<double> Statement::optionalReal(int column) const
{
    // Checked first because SQLite reads NULL as 0.0, which would look like a stored zero.
    if (isNull(column))
        return std::nullopt;
    return sqlite3_column_double(statement_, column);
}

std::optional<std::int64_t> Statement::optionalInt64(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return sqlite3_column_int64(statement_, column);
}

std::optional<std::vector<std::uint8_t>> Statement::optionalBlob(int column) const
{
    if (isNull(column))
        return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    // A zero-length blob may come back as a null pointer, yet it still reads as a present, empty
    // value.
    if (!bytes || size <= 0)
        return std::vector<std::uint8_t>{};
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t countOf(Statement& statement)
{
    // A statement with no row yields 0 rather than failing, and only the first row is read.
    return statement.step() ? statement.int64(0) : 0;
}

} // namespace data
