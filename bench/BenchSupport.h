#pragma once

// What the benchmark programs share: their command line, the large Messages database and a
// Contacts store beside it, the floor's way of running a statement through the SQLite C API,
// and the peak memory for the summary.
#include "fixtures/AddressBookBuilder.h"
#include "fixtures/LargeMessagesDb.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// ---- Command line.

// Removes flag from arguments; true when it was there.
inline bool takeFlag(std::vector<char*>& arguments, std::string_view flag)
{
    const auto kept = std::remove_if(arguments.begin(), arguments.end(), [&](const char* argument) {
        return flag == argument;
    });
    const bool found = kept != arguments.end();
    arguments.erase(kept, arguments.end());
    return found;
}

// The small database is asked for by --small (taken out of arguments) or MURMUREX_BENCH_SMALL=1.
inline bool takeSmall(std::vector<char*>& arguments)
{
    const bool flag = takeFlag(arguments, "--small");
    const char* environment = std::getenv("MURMUREX_BENCH_SMALL");
    return flag || (environment && std::string_view(environment) == "1");
}

// ---- The benchmark database, made under the build folder.

struct BenchDatabase {
    bool small = false;
    std::string path;
    fixtures::LargeMessagesDbShape shape;

    // "20,000-message" or "1,000,000-message", for the summaries.
    const char* label() const { return small ? "20,000-message" : "1,000,000-message"; }
};

inline BenchDatabase benchDatabase(bool small)
{
    const std::filesystem::path dataDir = MURMUREX_BENCH_DATA_DIR;
    return {.small = small,
            .path = (dataDir / (small ? "large-messages-small.db" : "large-messages-1m.db")).string(),
            .shape = small ? fixtures::LargeMessagesDbShape::small() : fixtures::LargeMessagesDbShape::full()};
}

// A home folder of one benchmark's own under the data folder, per database size.
inline std::filesystem::path benchHome(const std::string& name, bool small)
{
    return std::filesystem::path(MURMUREX_BENCH_DATA_DIR) / (small ? name + "-small" : name);
}

// Builds (or reuses) the database in a child process, so that the generator's memory never
// counts towards the benchmark's peak. program prefixes the child's error line.
inline void prepareDatabase(const BenchDatabase& database, const char* program)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        try {
            const auto started = std::chrono::steady_clock::now();
            const auto made = fixtures::ensureLargeMessagesDb(database.path, database.shape);
            if (!made.reused) {
                std::printf("Made %s in %.1f s\n", database.path.c_str(),
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            }
            std::fflush(stdout);
            _exit(0);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", program, error.what());
            _exit(1);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("could not make the benchmark database");
}

// ---- The floor: statements through the C API, every row stepped and every column read.

inline void check(sqlite3* db, int result, int expected)
{
    if (result != expected)
        throw std::runtime_error(std::string("floor: ") + sqlite3_errmsg(db));
}

// Reads every column of the current row by its type.
inline void readRow(sqlite3_stmt* statement)
{
    const int columns = sqlite3_column_count(statement);
    for (int column = 0; column < columns; ++column) {
        switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            benchmark::DoNotOptimize(sqlite3_column_int64(statement, column));
            break;
        case SQLITE_FLOAT:
            benchmark::DoNotOptimize(sqlite3_column_double(statement, column));
            break;
        case SQLITE_TEXT:
            benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
            benchmark::DoNotOptimize(sqlite3_column_bytes(statement, column));
            break;
        default:
            break;
        }
    }
}

// Runs one statement with integer bindings; onRow sees each row after it is read.
inline void run(sqlite3* db, const char* sql, std::initializer_list<std::int64_t> bindings,
                const std::function<void(sqlite3_stmt*)>& onRow = nullptr)
{
    sqlite3_stmt* statement = nullptr;
    check(db, sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK);
    int position = 1;
    for (const std::int64_t value : bindings)
        sqlite3_bind_int64(statement, position++, value);
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        readRow(statement);
        if (onRow)
            onRow(statement);
    }
    check(db, result, SQLITE_DONE);
    sqlite3_finalize(statement);
}

// ---- Contacts and memory.

// A Contacts store under home naming every other handle of the database, so that names cost
// what they cost on a real machine. Ours reads it through HOME.
inline void prepareContacts(const std::string& dbPath, const std::filesystem::path& home)
{
    fixtures::AddressBookBuilder book(fixtures::AddressBookBuilder::storePath(home));
    sqlite3* db = nullptr;
    check(db, sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    run(db, "SELECT ROWID, id FROM handle WHERE ROWID % 2 = 1", {}, [&](sqlite3_stmt* row) {
        const std::string address = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
        const std::string first = "Person" + std::to_string(sqlite3_column_int64(row, 0));
        if (address.find('@') != std::string::npos)
            book.addContact({.firstName = first, .lastName = "Example", .emailAddresses = {address}});
        else
            book.addContact({.firstName = first, .lastName = "Example", .phoneNumbers = {address}});
    });
    sqlite3_close(db);
}

// The line that closes every summary.
inline void printPeakMemory()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("  peak resident memory %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
}

} // namespace bench
