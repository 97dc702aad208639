// The group chat screen's load on a large Messages database: a fresh read-only connection,
// the per-participant message counts and the comprehensive statistics, for the big chat
// (about 400,000 rows, 10 members, a quarter reactions) and for a chat of about 1,000 rows.
// Beside each, its floor: the same statements with the same bindings run straight through
// the SQLite C API, stepping every row and reading every column, without records, logging
// or Contacts. Before measuring, the floor's statements are checked against a trace of what
// the data layer runs.
//
//   StatisticsBench              1,000,000 messages (made under the build folder on first run)
//   StatisticsBench --small      a 20,000-message database of the same proportions (CI smoke run)
//   StatisticsBench --settings   also the floor and ours under connection settings (page cache,
//                                memory-mapped reads, temp store in memory), one at a time and all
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
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---- The statements of one load, in the order the data layer runs them.

const char* const kCountsBySenderSql =
    "    SELECT h.ROWID, h.id, h.country, h.service, h.uncanonicalized_id, COUNT(m.ROWID) as message_count\n"
    "    FROM handle h\n"
    "    INNER JOIN message m ON m.handle_id = h.ROWID\n"
    "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
    "    WHERE cmj.chat_id = ? AND m.is_from_me = 0\n"
    "    GROUP BY h.ROWID\n"
    "    ORDER BY message_count DESC";
const char* const kMyCountSql = "    SELECT COUNT(m.ROWID) as message_count\n"
                                "    FROM message m\n"
                                "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
                                "    WHERE cmj.chat_id = ? AND m.is_from_me = 1";
const char* const kParticipantsSql = "    SELECT h.ROWID, h.id, h.country, h.service, h.uncanonicalized_id\n"
                                     "    FROM handle h\n"
                                     "    INNER JOIN chat_handle_join chj ON h.ROWID = chj.handle_id\n"
                                     "    WHERE chj.chat_id = ?";
const char* const kMessageCountSql = "    SELECT COUNT(*)\n"
                                     "    FROM message m\n"
                                     "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
                                     "    WHERE cmj.chat_id = ?";

#define REACTION_JOIN(indent)                                                                                        \
    indent "LEFT JOIN message r ON (r.associated_message_guid = m.guid\n" indent                                    \
           "    OR r.associated_message_guid = 'p:0/' || m.guid\n" indent                                           \
           "    OR r.associated_message_guid = 'p:1/' || m.guid)\n" indent                                          \
           "    AND r.associated_message_type IN (2000, 2001, 2002, 2003, 2004, 2005)\n"
#define BY_TYPE(prefix)                                                                                              \
    "SUM(CASE WHEN " prefix "associated_message_type = 2000 THEN 1 ELSE 0 END) as loved,\n"                         \
    "           SUM(CASE WHEN " prefix "associated_message_type = 2001 THEN 1 ELSE 0 END) as liked,\n"              \
    "           SUM(CASE WHEN " prefix "associated_message_type = 2002 THEN 1 ELSE 0 END) as disliked,\n"           \
    "           SUM(CASE WHEN " prefix "associated_message_type = 2003 THEN 1 ELSE 0 END) as laughed,\n"            \
    "           SUM(CASE WHEN " prefix "associated_message_type = 2004 THEN 1 ELSE 0 END) as emphasized,\n"         \
    "           SUM(CASE WHEN " prefix "associated_message_type = 2005 THEN 1 ELSE 0 END) as questioned\n"
#define IN_CHAT                                                                                                      \
    "    WHERE ROWID IN (\n"                                                                                         \
    "        SELECT message_id FROM chat_message_join WHERE chat_id = ?\n"                                           \
    "    )\n"

const char* const kTapbackSql[] = {
    "    SELECT m.handle_id, COUNT(r.ROWID) as tapbacks_received\n"
    "    FROM message m\n"
    "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n" REACTION_JOIN("    ")
    "    WHERE cmj.chat_id = ? AND m.is_from_me = 0\n"
    "    GROUP BY m.handle_id",
    "    SELECT handle_id, COUNT(*) as tapbacks_sent\n"
    "    FROM message\n" IN_CHAT "    AND associated_message_type IN (2000, 2001, 2002, 2003, 2004, 2005)\n"
    "    AND is_from_me = 0\n"
    "    GROUP BY handle_id",
    "    SELECT handle_id, COUNT(*) as messages_sent\n"
    "    FROM message\n" IN_CHAT "    AND is_from_me = 0\n"
    "    AND (associated_message_type IS NULL OR associated_message_type = 0)\n"
    "    GROUP BY handle_id",
    "    SELECT COUNT(r.ROWID) as tapbacks_received\n"
    "    FROM message m\n"
    "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n" REACTION_JOIN("    ")
    "    WHERE cmj.chat_id = ? AND m.is_from_me = 1",
    "    SELECT COUNT(*) as tapbacks_sent\n"
    "    FROM message\n" IN_CHAT "    AND associated_message_type IN (2000, 2001, 2002, 2003, 2004, 2005)\n"
    "    AND is_from_me = 1",
    "    SELECT COUNT(*) as messages_sent\n"
    "    FROM message\n" IN_CHAT "    AND is_from_me = 1\n"
    "    AND (associated_message_type IS NULL OR associated_message_type = 0)",
    "    SELECT m.handle_id,\n"
    "           " BY_TYPE("r.") "    FROM message m\n"
    "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n" REACTION_JOIN("    ")
    "    WHERE cmj.chat_id = ? AND m.is_from_me = 0\n"
    "    GROUP BY m.handle_id",
    "    SELECT handle_id,\n"
    "           " BY_TYPE("") "    FROM message\n" IN_CHAT
    "    AND associated_message_type IN (2000, 2001, 2002, 2003, 2004, 2005)\n"
    "    AND is_from_me = 0\n"
    "    GROUP BY handle_id",
    "    SELECT " BY_TYPE("r.") "    FROM message m\n"
    "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n" REACTION_JOIN("    ")
    "    WHERE cmj.chat_id = ? AND m.is_from_me = 1",
    "    SELECT " BY_TYPE("") "    FROM message\n" IN_CHAT
    "    AND associated_message_type IN (2000, 2001, 2002, 2003, 2004, 2005)\n"
    "    AND is_from_me = 1",
};

const char* const kQualifyingSql = "    SELECT m.ROWID, m.text, m.handle_id, m.is_from_me, m.date,\n"
                                   "           COUNT(DISTINCT r.handle_id) as reaction_count\n"
                                   "    FROM message m\n"
                                   "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n" REACTION_JOIN(
                                       "    ") "    WHERE cmj.chat_id = ?\n"
                                              "        AND (m.associated_message_type IS NULL OR "
                                              "m.associated_message_type = 0)\n"
                                              "    GROUP BY m.ROWID\n"
                                              "    HAVING reaction_count >= ?\n"
                                              "    ORDER BY reaction_count DESC, m.date DESC";
const char* const kSenderSql = "SELECT ROWID, id, country, service, uncanonicalized_id FROM handle WHERE ROWID = ?";
const char* const kTotalSql = "    SELECT COUNT(*) as total_perfect_scores\n"
                              "    FROM (\n"
                              "        SELECT m.ROWID,\n"
                              "               COUNT(DISTINCT r.handle_id) as reaction_count\n"
                              "        FROM message m\n"
                              "        INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n" REACTION_JOIN(
                                  "        ") "        WHERE cmj.chat_id = ?\n"
                                             "            AND (m.associated_message_type IS NULL OR "
                                             "m.associated_message_type = 0)\n"
                                             "        GROUP BY m.ROWID\n"
                                             "        HAVING reaction_count >= ?\n"
                                             "    )";
const char* const kPerSenderSql = "    SELECT m.handle_id, m.is_from_me,\n"
                                  "           COUNT(*) as perfect_score_count\n"
                                  "    FROM message m\n"
                                  "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n" REACTION_JOIN(
                                      "    ") "    WHERE cmj.chat_id = ?\n"
                                             "        AND (m.associated_message_type IS NULL OR "
                                             "m.associated_message_type = 0)\n"
                                             "    GROUP BY m.ROWID, m.handle_id, m.is_from_me\n"
                                             "    HAVING COUNT(DISTINCT r.handle_id) >= ?";
const char* const kDaySql =
    "    SELECT DATE(m.date / 1000000000 + 978307200, 'unixepoch') as message_date, COUNT(*) as count\n"
    "    FROM message m\n"
    "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
    "    WHERE cmj.chat_id = ?\n"
    "        AND (m.associated_message_type IS NULL OR m.associated_message_type = 0)\n"
    "    GROUP BY 1\n"
    "    ORDER BY count DESC\n"
    "    LIMIT 1";
const char* const kHourSql =
    "    SELECT\n"
    "        strftime('%Y-%m-%d %H:00:00', m.date / 1000000000 + 978307200, 'unixepoch') as hour_start,\n"
    "        COUNT(*) as count\n"
    "    FROM message m\n"
    "    INNER JOIN chat_message_join cmj ON m.ROWID = cmj.message_id\n"
    "    WHERE cmj.chat_id = ?\n"
    "        AND (m.associated_message_type IS NULL OR m.associated_message_type = 0)\n"
    "    GROUP BY hour_start\n"
    "    ORDER BY count DESC\n"
    "    LIMIT 1";

struct Setup {
    bool small = false;
    bool settings = false;
    std::string dbPath;
    std::int64_t bigChat = 1;
    std::int64_t smallChat = 0;
    std::int64_t smallChatRows = 0;
};

Setup& setup()
{
    static Setup instance;
    return instance;
}

// Connection settings tried on top of the defaults; all of them are safe on a read-only connection.
const std::map<std::string, std::vector<const char*>>& settingVariants()
{
    static const std::map<std::string, std::vector<const char*>> variants = {
        {"cache64M", {"PRAGMA cache_size = -65536"}},
        {"mmap512M", {"PRAGMA mmap_size = 536870912"}},
        {"tempMemory", {"PRAGMA temp_store = MEMORY"}},
        {"all", {"PRAGMA cache_size = -65536", "PRAGMA mmap_size = 536870912", "PRAGMA temp_store = MEMORY"}},
    };
    return variants;
}

void applySettings(sqlite3* db, const std::vector<const char*>& pragmas)
{
    for (const char* pragma : pragmas) {
        if (sqlite3_exec(db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(pragma) + ": " + sqlite3_errmsg(db));
    }
}

// ---- Ours: what the group chat screen's load runs, through the data layer.

void ours(std::int64_t chatId, const std::vector<const char*>& pragmas)
{
    static const auto quiet = std::make_shared<platform::NullLogSink>();
    data::iMessageDatabase database(setup().dbPath, {.log = quiet});
    database.connect();
    applySettings(database.db(), pragmas);
    benchmark::DoNotOptimize(database.getMessageCountsByParticipant(chatId));
    const data::GroupChatStatistics statistics = database.getComprehensiveStatistics(chatId);
    benchmark::DoNotOptimize(statistics.totalTapbacks);
}

// ---- The floor: the same statements through the C API, every row stepped and every column read.

void check(sqlite3* db, int result, int expected)
{
    if (result != expected)
        throw std::runtime_error(std::string("floor: ") + sqlite3_errmsg(db));
}

void readRow(sqlite3_stmt* statement)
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
void run(sqlite3* db, const char* sql, std::initializer_list<std::int64_t> bindings,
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

void floorCounts(sqlite3* db, std::int64_t chatId)
{
    run(db, kCountsBySenderSql, {chatId});
    run(db, kMyCountSql, {chatId});
}

void floorLoad(sqlite3* db, std::int64_t chatId)
{
    floorCounts(db, chatId);

    std::int64_t members = 0;
    run(db, kParticipantsSql, {chatId}, [&](sqlite3_stmt*) { ++members; });
    for (const char* sql : kTapbackSql)
        run(db, sql, {chatId});

    if (members > 0) {
        std::vector<std::int64_t> senders;
        run(db, kQualifyingSql, {chatId, members}, [&](sqlite3_stmt* row) {
            if (sqlite3_column_int64(row, 3) != 1)
                senders.push_back(sqlite3_column_int64(row, 2));
        });
        for (const std::int64_t sender : senders)
            run(db, kSenderSql, {sender});
        run(db, kTotalSql, {chatId, members});
        run(db, kPerSenderSql, {chatId, members});
    }
    floorCounts(db, chatId);
    run(db, kMessageCountSql, {chatId});

    run(db, kDaySql, {chatId});
    run(db, kHourSql, {chatId});
    floorCounts(db, chatId);
    run(db, kMessageCountSql, {chatId});
}

void floor(std::int64_t chatId, const std::vector<const char*>& pragmas)
{
    sqlite3* db = nullptr;
    check(db, sqlite3_open_v2(setup().dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    applySettings(db, pragmas);
    floorLoad(db, chatId);
    sqlite3_close(db);
}

// The statement texts a load runs, in order, as SQLite starts them.
std::vector<std::string> traceOf(const std::function<void(sqlite3*)>& load, sqlite3* db)
{
    std::vector<std::string> texts;
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void* context, void*, void* text) {
            static_cast<std::vector<std::string>*>(context)->emplace_back(static_cast<const char*>(text));
            return 0;
        },
        &texts);
    load(db);
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return texts;
}

// Fails loudly when the floor no longer runs what the data layer runs.
void checkFloorMatchesOurs(std::int64_t chatId)
{
    data::iMessageDatabase database(setup().dbPath, {.log = std::make_shared<platform::NullLogSink>()});
    database.connect();
    const auto oursRan = traceOf(
        [&](sqlite3*) {
            database.getMessageCountsByParticipant(chatId);
            database.getComprehensiveStatistics(chatId);
        },
        database.db());

    sqlite3* db = nullptr;
    sqlite3_open_v2(setup().dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const auto floorRan = traceOf([&](sqlite3* connection) { floorLoad(connection, chatId); }, db);
    sqlite3_close(db);
    if (oursRan != floorRan) {
        throw std::runtime_error("the floor's statements differ from the data layer's (" +
                                 std::to_string(floorRan.size()) + " against " + std::to_string(oursRan.size()) + ")");
    }
}

// ---- Benchmarks and reporting.

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct PairedResult {
    double floorMs = 0;
    double oursMs = 0;
};

std::map<std::string, PairedResult>& pairedResults()
{
    static std::map<std::string, PairedResult> results;
    return results;
}

// Each iteration runs the floor and ours back to back, in alternating order, so that both
// see the same machine; the medians of the two series and their ratio are the figures.
// (On a shared machine, timing them in separate blocks mostly measured the neighbours.)
void registerPair(const std::string& name, std::int64_t chatId, const std::vector<const char*>& pragmas, int pairs)
{
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        std::vector<double> floorMs, oursMs;
        const auto timed = [](const std::function<void()>& load) {
            const auto start = std::chrono::steady_clock::now();
            load();
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        };
        for (auto _ : state) {
            const bool floorFirst = floorMs.size() % 2 == 0;
            if (floorFirst)
                floorMs.push_back(timed([&] { floor(chatId, pragmas); }));
            oursMs.push_back(timed([&] { ours(chatId, pragmas); }));
            if (!floorFirst)
                floorMs.push_back(timed([&] { floor(chatId, pragmas); }));
        }
        const PairedResult result{median(floorMs), median(oursMs)};
        pairedResults()[name] = result;
        state.counters["floor_ms"] = result.floorMs;
        state.counters["ours_ms"] = result.oursMs;
        state.counters["ratio"] = result.oursMs / result.floorMs;
    })->Unit(benchmark::kMillisecond)->Iterations(pairs);
}

void printSummary()
{
    std::printf("\nGroup chat load: counts by participant + comprehensive statistics (%s database),\n"
                "medians of paired runs:\n",
                setup().small ? "20,000-message" : "1,000,000-message");
    std::printf("  %-26s %12s %12s %7s\n", "case", "floor ms", "ours ms", "ratio");
    for (const auto& [name, result] : pairedResults()) {
        std::printf("  %-26s %12.2f %12.2f %7.3f\n", name.c_str(), result.floorMs, result.oursMs,
                    result.oursMs / result.floorMs);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("  peak resident memory %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
}

// Builds (or reuses) the database in a child process, so that the generator's memory never
// counts towards the benchmark's peak.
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
            std::fprintf(stderr, "StatisticsBench: %s\n", error.what());
            _exit(1);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("could not make the benchmark database");
}

// The group chat whose row count is closest to 1,000, and its count.
void findSmallChat()
{
    sqlite3* db = nullptr;
    check(db, sqlite3_open_v2(setup().dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    run(db,
        "SELECT cmj.chat_id, COUNT(*) AS n FROM chat_message_join cmj JOIN chat c ON c.ROWID = cmj.chat_id "
        "WHERE c.style = 43 AND cmj.chat_id != ? GROUP BY cmj.chat_id ORDER BY ABS(COUNT(*) - 1000), cmj.chat_id "
        "LIMIT 1",
        {setup().bigChat}, [](sqlite3_stmt* row) {
            setup().smallChat = sqlite3_column_int64(row, 0);
            setup().smallChatRows = sqlite3_column_int64(row, 1);
        });
    sqlite3_close(db);
}

// A Contacts store naming every other handle, so that the names in the log lines cost what
// they cost on a real machine. Ours reads it through HOME.
void prepareContacts(const std::filesystem::path& home)
{
    fixtures::AddressBookBuilder book(fixtures::AddressBookBuilder::storePath(home));
    sqlite3* db = nullptr;
    check(db, sqlite3_open_v2(setup().dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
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

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0)
            setup().small = true;
        else if (std::strcmp(argv[i], "--settings") == 0)
            setup().settings = true;
        else
            arguments.push_back(argv[i]);
    }
    if (const char* small = std::getenv("MURMUREX_BENCH_SMALL"); small && std::strcmp(small, "1") == 0)
        setup().small = true;

    const std::filesystem::path dataDir = MURMUREX_BENCH_DATA_DIR;
    const auto shape = setup().small ? fixtures::LargeMessagesDbShape::small() : fixtures::LargeMessagesDbShape::full();
    setup().dbPath = (dataDir / (setup().small ? "large-messages-small.db" : "large-messages-1m.db")).string();
    const std::filesystem::path home = dataDir / (setup().small ? "statistics-home-small" : "statistics-home");
    try {
        prepareDatabase(shape);
        setup().bigChat = fixtures::LargeMessagesDb{}.bigChatId;
        findSmallChat();
        prepareContacts(home);
        setenv("HOME", home.c_str(), 1);
        checkFloorMatchesOurs(setup().bigChat);
        checkFloorMatchesOurs(setup().smallChat);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "StatisticsBench: %s\n", error.what());
        return 1;
    }
    std::printf("Big chat %lld; small chat %lld with %lld rows\n", static_cast<long long>(setup().bigChat),
                static_cast<long long>(setup().smallChat), static_cast<long long>(setup().smallChatRows));

    const int bigPairs = setup().small ? 3 : 7;
    const int smallPairs = setup().small ? 5 : 41;
    registerPair("bigChat", setup().bigChat, {}, bigPairs);
    registerPair("smallChat", setup().smallChat, {}, smallPairs);
    if (setup().settings) {
        for (const auto& [name, pragmas] : settingVariants()) {
            registerPair("bigChat+" + name, setup().bigChat, pragmas, bigPairs);
            registerPair("smallChat+" + name, setup().smallChat, pragmas, smallPairs);
        }
    }

    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
