#pragma once

// What the benchmark programs share: their command line, the large Messages database and a
// Contacts store beside it, the connection settings compared, the floor's way of opening a
// connection and running a statement through the SQLite C API, and the memory figures.
#include "fixtures/AddressBookBuilder.h"
#include "fixtures/LargeMessagesDb.h"
#include "platform/ReadOnlyConnectionSettings.h"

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
#include <fstream>
#include <initializer_list>
#include <map>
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

// The floor's connection: read-only, with the settings the data layer gives its own.
inline sqlite3* openFloorConnection(const std::string& path)
{
    sqlite3* db = nullptr;
    check(db, sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    platform::applyReadOnlyConnectionSettings(db);
    return db;
}

// ---- Connection settings compared: each variant's statements run right after the open
// (and the data layer's own settings), on ours and on the floor alike.

struct SettingsVariant {
    std::string name;
    std::vector<std::string> pragmas;
};

// "defaults": SQLite's own settings, as the data layer read before it chose any (today's
// figures); with eachSetting, "+<setting>": the defaults and that one setting; "app": the
// data layer's settings as it applies them.
inline std::vector<SettingsVariant> settingsVariants(bool eachSetting)
{
    const std::vector<std::string> defaults = {"PRAGMA cache_size = -2000", "PRAGMA mmap_size = 0",
                                               "PRAGMA temp_store = DEFAULT"};
    std::vector<SettingsVariant> variants{{"defaults", defaults}};
    if (eachSetting) {
        for (const auto& setting : platform::readOnlyConnectionSettings()) {
            SettingsVariant variant{std::string("+") + setting.name, defaults};
            variant.pragmas.emplace_back(setting.pragma);
            variants.push_back(std::move(variant));
        }
    }
    variants.push_back({"app", {}});
    return variants;
}

inline void applyPragmas(sqlite3* db, const std::vector<std::string>& pragmas)
{
    for (const auto& pragma : pragmas) {
        if (sqlite3_exec(db, pragma.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(pragma + ": " + sqlite3_errmsg(db));
    }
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

// ---- Memory. The process's peak resident set counts every page of the database that a
// memory-mapped read touched, although those are the kernel's file cache rather than memory
// of our own; so each load also samples, while its connection is still open, its resident
// anonymous memory (heap: SQLite's page cache, records) and its resident file-backed memory
// (the mapped database pages, plus the program's own code), and the summary gives both peaks.

struct MemoryPeak {
    double anonymousMB = 0;
    double fileBackedMB = 0;
};

inline std::map<std::string, MemoryPeak>& memoryPeaks()
{
    static std::map<std::string, MemoryPeak> peaks;
    return peaks;
}

inline MemoryPeak residentMemoryNow()
{
    MemoryPeak now;
    std::ifstream status("/proc/self/status");
    std::string key;
    double kilobytes = 0;
    std::string unit;
    while (status >> key) {
        if (key == "RssAnon:" && status >> kilobytes >> unit)
            now.anonymousMB = kilobytes / 1024.0;
        else if (key == "RssFile:" && status >> kilobytes >> unit)
            now.fileBackedMB = kilobytes / 1024.0;
        else
            status.ignore(1 << 12, '\n');
    }
    return now;
}

// Call at the end of a load, before its connection closes.
inline void sampleMemory(const std::string& label)
{
    const MemoryPeak now = residentMemoryNow();
    MemoryPeak& peak = memoryPeaks()[label];
    peak.anonymousMB = std::max(peak.anonymousMB, now.anonymousMB);
    peak.fileBackedMB = std::max(peak.fileBackedMB, now.fileBackedMB);
}

// The lines that close every summary.
inline void printPeakMemory()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("  peak resident memory %.1f MB (mapped database pages included)\n",
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    if (memoryPeaks().empty())
        return;
    std::printf("  at the end of a load, largest:   %14s %16s\n", "anonymous MB", "file-backed MB");
    for (const auto& [label, peak] : memoryPeaks())
        std::printf("    %-30s %14.1f %16.1f\n", label.c_str(), peak.anonymousMB, peak.fileBackedMB);
}

} // namespace bench
