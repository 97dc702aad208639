#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace data {

// One prepared statement, finalized when it goes out of scope. Every failure
// (prepare or step) throws iMessageDatabaseError::queryFailed with SQLite's message,
// so a broken read is never mistaken for a short result.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Positions count from 1. Integers are bound as 64-bit values.
    Statement& bind(int position, std::int64_t value);
    Statement& bind(int position, double value);
    Statement& bind(int position, std::string_view text);

    // True while a row is available; false once the statement is done.
    bool step();

    std::int64_t int64(int column) const;
    std::optional<std::string> optionalText(int column) const;
    // A text column the record requires; NULL reads as "".
    std::string text(int column) const;
    std::optional<double> optionalReal(int column) const;
    std::optional<std::int64_t> optionalInt64(int column) const;
    std::optional<std::vector<std::uint8_t>> optionalBlob(int column) const;
    bool isNull(int column) const;

private:
    [[noreturn]] void fail() const;

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// Runs a count statement: column 0 of the first row, or 0 without a row.
std::int64_t countOf(Statement& statement);

} // namespace data
