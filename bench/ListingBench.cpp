// The chat list's first load on a large Messages database: a fresh read-only
// connection, the group chat count and the first two pages of ten with their
// participants, plus the texts each row shows (chat name through Contacts, "Since").
// Beside it, its floor: the same statements with the same bindings run straight
// through the SQLite C API, stepping every row and reading every column, without
// records, logging or Contacts.
//
//   ListingBench            1,000,000 messages (made under the build folder on first run)
//   ListingBench --small    a 20,000-message database of the same proportions (CI smoke run)
//
// MURMUREX_BENCH_SMALL=1 has the same effect as --small.
#include "data/iMessageDatabase.h"

#include "fixtures/AddressBookBuilder.h"
#include "fixtures/LargeMessagesDb.h"
#include "platform/LogSink.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The statements of the listing, as the data layer runs them.
const char* const kCountSql = "    SELECT COUNT(*)\n"
                              "    FROM chat c\n"
                              "    LEFT JOIN (\n"
                              "        SELECT cmj.chat_id, COUNT(*) AS message_count\n"
                              "        FROM chat_message_join cmj\n"
                              "        JOIN message m ON m.ROWID = cmj.message_id\n"
                              "        GROUP BY cmj.chat_id\n"
                              "    ) agg ON c.ROWID = agg.chat_id\n"
                              "    WHERE c.style = 43 AND COALESCE(agg.message_count, 0) >= 10";
const char* const kPageSql =
    "    SELECT c.ROWID, c.guid, c.style, c.chat_identifier, c.group_id, c.display_name,\n"
    "           c.last_read_message_timestamp,\n"
    "           COALESCE(agg.message_count, 0) AS message_count,\n"
    "           agg.oldest_date,\n"
    "           agg.newest_date\n"
    "    FROM chat c\n"
    "    LEFT JOIN (\n"
    "        SELECT\n"
    "            cmj.chat_id,\n"
    "            COUNT(*) AS message_count,\n"
    "            MIN(CASE WHEN m.associated_message_type IS NULL OR m.associated_message_type = 0 THEN m.date END) AS "
    "oldest_date,\n"
    "            MAX(CASE WHEN m.associated_message_type IS NULL OR m.associated_message_type = 0 THEN m.date END) AS "
    "newest_date,\n"
    "            MAX(m.date) AS last_message_date\n"
    "        FROM chat_message_join cmj\n"
    "        JOIN message m ON m.ROWID = cmj.message_id\n"
    "        GROUP BY cmj.chat_id\n"
    "    ) agg ON c.ROWID = agg.chat_id\n"
    "    WHERE c.style = 43 AND COALESCE(agg.message_count, 0) >= 10\n"
    "    ORDER BY COALESCE(agg.last_message_date, 0) DESC\n"
    "    ";
const char* const kBatchSqlHead = "    SELECT\n"
                                  "        chj.chat_id,\n"
                                  "        h.ROWID, h.id, h.country, h.service, h.uncanonicalized_id\n"
                                  "    FROM chat_handle_join chj\n"
                                  "    JOIN handle h ON h.ROWID = chj.handle_id\n"
                                  "    WHERE chj.chat_id IN (";
const char* const kBatchSqlTail = ")\n    ORDER BY chj.chat_id";

struct Setup {
    bool small = false;
    std::string dbPath;
};

Setup& setup()
{
    static Setup instance;
    return instance;
}

// ---- Ours: what the chat list's first load runs, through the data layer.

void BM_ChatListFirstLoad(benchmark::State& state)
{
    const auto quiet = std::make_shared<platform::NullLogSink>();
    std::size_t chats = 0;
    for (auto _ : state) {
        data::iMessageDatabase database(setup().dbPath, {.log = quiet});
        database.connect();
        benchmark::DoNotOptimize(database.getGroupChatCount());
        for (std::int64_t offset : {0, 10}) {
            for (const auto& chat : database.getGroupChatsWithCounts(10, offset)) {
                benchmark::DoNotOptimize(chat.displayName());
                benchmark::DoNotOptimize(chat.sinceText());
                ++chats;
            }
        }
    }
    state.counters["chats"] = static_cast<double>(chats) / static_cast<double>(state.iterations());
}

// ---- The floor: the same statements through the C API, every row stepped and every column read.

void check(sqlite3* db, int result, int expected)
{
    if (result != expected)
        throw std::runtime_error(std::string("floor: ") + sqlite3_errmsg(db));
}

// Reads every column of the current row by its type; returns the first as an integer.
std::int64_t readRow(sqlite3_stmt* statement)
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
    return sqlite3_column_int64(statement, 0);
}

void floorPage(sqlite3* db, int offset)
{
    const std::string sql = std::string(kPageSql) + "LIMIT 10 OFFSET " + std::to_string(offset);
    sqlite3_stmt* page = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &page, nullptr), SQLITE_OK);
    std::vector<std::int64_t> ids;
    int result;
    while ((result = sqlite3_step(page)) == SQLITE_ROW)
        ids.push_back(readRow(page));
    check(db, result, SQLITE_DONE);
    sqlite3_finalize(page);
    if (ids.empty())
        return;

    std::string batchSql = kBatchSqlHead;
    for (std::size_t i = 0; i < ids.size(); ++i)
        batchSql += i ? ",?" : "?";
    batchSql += kBatchSqlTail;
    sqlite3_stmt* batch = nullptr;
    check(db, sqlite3_prepare_v2(db, batchSql.c_str(), -1, &batch, nullptr), SQLITE_OK);
    for (std::size_t i = 0; i < ids.size(); ++i)
        sqlite3_bind_int64(batch, static_cast<int>(i + 1), ids[i]);
    while ((result = sqlite3_step(batch)) == SQLITE_ROW)
        readRow(batch);
    check(db, result, SQLITE_DONE);
    sqlite3_finalize(batch);
}

void BM_ChatListFirstLoadFloor(benchmark::State& state)
{
    for (auto _ : state) {
        sqlite3* db = nullptr;
        check(db, sqlite3_open_v2(setup().dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* count = nullptr;
        check(db, sqlite3_prepare_v2(db, kCountSql, -1, &count, nullptr), SQLITE_OK);
        check(db, sqlite3_step(count), SQLITE_ROW);
        benchmark::DoNotOptimize(sqlite3_column_int64(count, 0));
        sqlite3_finalize(count);
        floorPage(db, 0);
        floorPage(db, 10);
        sqlite3_close(db);
    }
}

// ---- Reporting: the console table, then medians side by side with their ratio and the peak memory.

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }

    void printSummary() const
    {
        const auto ours = medians_.find("BM_ChatListFirstLoad");
        const auto floor = medians_.find("BM_ChatListFirstLoadFloor");
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("\nChat list first load (%s database), medians:\n", setup().small ? "20,000-message" : "1,000,000-message");
        if (ours != medians_.end() && floor != medians_.end()) {
            std::printf("  ours  %10.2f ms\n  floor %10.2f ms\n  ratio %10.2f\n", ours->second, floor->second,
                        ours->second / floor->second);
        }
        std::printf("  peak resident memory %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    }

private:
    std::map<std::string, double> medians_;
};

// Builds (or reuses) the database in a child process, so that the generator's memory
// never counts towards the benchmark's peak.
void prepareDatabase(const fixtures::LargeMessagesDbShape& shape)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        try {
            const auto started = std::chrono::steady_clock::now();
            const auto made = fixtures::ensureLargeMessagesDb(setup().dbPath, shape);
            if (!made.reused) {
                std::printf("Made %s in %.1f s\n", setup().dbPath.c_str(),
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            }
            std::fflush(stdout);
            _exit(0);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "ListingBench: %s\n", error.what());
            _exit(1);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("could not make the benchmark database");
}

// A Contacts store naming every other handle of the database, so that chat names
// cost what they cost on a real machine. Ours reads it through HOME.
void prepareContacts(const std::filesystem::path& home)
{
    fixtures::AddressBookBuilder book(fixtures::AddressBookBuilder::storePath(home));
    sqlite3* db = nullptr;
    sqlite3_open_v2(setup().dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT ROWID, id FROM handle WHERE ROWID % 2 = 1", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const std::string address = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        const std::string first = "Person" + std::to_string(sqlite3_column_int64(statement, 0));
        if (address.find('@') != std::string::npos)
            book.addContact({.firstName = first, .lastName = "Example", .emailAddresses = {address}});
        else
            book.addContact({.firstName = first, .lastName = "Example", .phoneNumbers = {address}});
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0)
            setup().small = true;
        else
            arguments.push_back(argv[i]);
    }
    if (const char* small = std::getenv("MURMUREX_BENCH_SMALL"); small && std::strcmp(small, "1") == 0)
        setup().small = true;

    const std::filesystem::path dataDir = MURMUREX_BENCH_DATA_DIR;
    const auto shape = setup().small ? fixtures::LargeMessagesDbShape::small() : fixtures::LargeMessagesDbShape::full();
    setup().dbPath = (dataDir / (setup().small ? "large-messages-small.db" : "large-messages-1m.db")).string();
    const std::filesystem::path home = dataDir / (setup().small ? "listing-home-small" : "listing-home");
    try {
        prepareDatabase(shape);
        prepareContacts(home);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ListingBench: %s\n", error.what());
        return 1;
    }
    setenv("HOME", home.c_str(), 1);

    // Each iteration is a whole first load; medians over repetitions smooth out the machine.
    const int repetitions = setup().small ? 3 : 7;
    const double minTime = setup().small ? 0.02 : 2.0;
    for (auto* bench : {benchmark::RegisterBenchmark("BM_ChatListFirstLoadFloor", BM_ChatListFirstLoadFloor),
                        benchmark::RegisterBenchmark("BM_ChatListFirstLoad", BM_ChatListFirstLoad)}) {
        bench->Unit(benchmark::kMillisecond)->Repetitions(repetitions)->MinTime(minTime)->ReportAggregatesOnly(true);
    }

    // Alternate the two benchmarks' repetitions, so that a busy moment of the machine
    // does not land on one side only.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave.data());

    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    SummaryReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                   : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
