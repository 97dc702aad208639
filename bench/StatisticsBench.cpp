// The group chat screen's load on a large Messages database: a fresh read-only connection,
// the per-participant message counts and the comprehensive statistics, for the big chat
// (about 400,000 rows, 10 members, a quarter reactions) and for a chat of about 1,000 rows.
// Beside each, its floor: the same statements with the same bindings run straight through
// the SQLite C API, stepping every row and reading every column, without records, logging
// or Contacts. Before measuring, the floor's statements are checked against a trace of what
// the data layer runs. The screen cases run the same load through the group chat screen's
// model, on virtual time (its pauses take no time): the loading steps, the sorted counts,
// the log lines and the events (to null sinks) on top of the data layer.
//
// Both run once with SQLite's default connection settings (today's figures before the data
// layer chose its own) and once with the data layer's settings.
//
//   StatisticsBench              1,000,000 messages (made under the build folder on first run)
//   StatisticsBench --small      a 20,000-message database of the same proportions (CI smoke run)
//   StatisticsBench --settings   also each setting alone on top of the defaults (page cache,
//                                memory-mapped reads, temporary storage in memory)
//
// MURMUREX_BENCH_SMALL=1 has the same effect as --small.
#include "BenchSupport.h"

#include "data/ActivitySql.h"
#include "data/ListingSql.h"
#include "data/ParticipantCountsSql.h"
#include "data/PerfectScoreSql.h"
#include "data/TapbackSql.h"
#include "data/iMessageDatabase.h"
#include "fixtures/LargeMessagesDb.h"
#include "platform/LogSink.h"
#include "platform/ManualMainExecutor.h"
#include "screens/AnalyticsSink.h"
#include "screens/GroupChatDetailViewModel.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace sql = data::sql;

// The tapback statements, in the order the data layer runs them.
const char* const kTapbackSql[] = {
    sql::kTapbacksReceived.c_str(),       sql::kTapbacksSent.c_str(),         sql::kMessagesSent.c_str(),
    sql::kMyTapbacksReceived.c_str(),     sql::kMyTapbacksSent.c_str(),       sql::kMyMessagesSent.c_str(),
    sql::kTapbacksReceivedByType.c_str(), sql::kTapbacksSentByType.c_str(),
    sql::kMyTapbacksReceivedByType.c_str(), sql::kMyTapbacksSentByType.c_str(),
};

struct Setup {
    bench::BenchDatabase database;
    bool settings = false;
    std::int64_t bigChat = 1;
    std::int64_t smallChat = 0;
    std::int64_t smallChatRows = 0;
};

Setup& setup()
{
    static Setup instance;
    return instance;
}

// ---- Ours: what the group chat screen's load runs, through the data layer.

void ours(std::int64_t chatId, const bench::SettingsVariant& variant, const std::string& label)
{
    static const auto quiet = std::make_shared<platform::NullLogSink>();
    data::iMessageDatabase database(setup().database.path, {.log = quiet});
    database.connect();
    bench::applyPragmas(database.db(), variant.pragmas);
    benchmark::DoNotOptimize(database.getMessageCountsByParticipant(chatId));
    const data::GroupChatStatistics statistics = database.getComprehensiveStatistics(chatId);
    benchmark::DoNotOptimize(statistics.totalTapbacks);
    bench::sampleMemory(label + " ours");
}

// ---- The screen's load: the group chat screen's model from its appearance to its finish,
// on virtual time, so that only its work counts and not its pauses.

class NullAnalyticsSink final : public screens::AnalyticsSink {
public:
    void capture(const std::string&, const nlohmann::json&) override {}
};

// The chat as the chat list hands it over: its row and members.
data::iMessageChatWithCount chatShown(std::int64_t chatId)
{
    data::iMessageDatabase database(setup().database.path, {.log = std::make_shared<platform::NullLogSink>()});
    data::iMessageChatWithCount chat;
    chat.chat.id = chatId;
    chat.chat.style = 43;
    chat.participants = database.getChatParticipants(chatId);
    return chat;
}

void screenLoad(std::int64_t chatId, const bench::SettingsVariant&, const std::string&)
{
    static const auto quiet = std::make_shared<platform::NullLogSink>();
    static const std::map<std::int64_t, data::iMessageChatWithCount> chats = {
        {setup().bigChat, chatShown(setup().bigChat)}, {setup().smallChat, chatShown(setup().smallChat)}};
    auto scheduler = std::make_shared<platform::ManualMainExecutor>();
    screens::ScreenEnvironment environment;
    environment.scheduler = scheduler;
    environment.log = quiet;
    environment.events = screens::EventReporter(std::make_shared<NullAnalyticsSink>());
    environment.database.log = quiet;
    auto database = std::make_shared<data::iMessageDatabase>(setup().database.path, environment.database);
    auto model = screens::GroupChatDetailViewModel::create(environment, database, chats.at(chatId));
    model->onAppearAction();
    scheduler->runAll();
    if (model->mainContent() != "content")
        throw std::runtime_error("the screen's load ended in " + model->mainContent().toStdString());
}

// ---- The floor: the same statements through the C API, every row stepped and every column read.

using bench::run;

void floorCounts(sqlite3* db, std::int64_t chatId)
{
    run(db, sql::kMessageCountsBySender.c_str(), {chatId});
    run(db, sql::kMyMessageCount.c_str(), {chatId});
}

void floorLoad(sqlite3* db, std::int64_t chatId)
{
    floorCounts(db, chatId);

    std::int64_t members = 0;
    run(db, sql::kChatParticipants.c_str(), {chatId}, [&](sqlite3_stmt*) { ++members; });
    for (const char* sql : kTapbackSql)
        run(db, sql, {chatId});

    if (members > 0) {
        std::vector<std::int64_t> senders;
        run(db, sql::kQualifyingMessages.c_str(), {chatId, members}, [&](sqlite3_stmt* row) {
            if (sqlite3_column_int64(row, 3) != 1)
                senders.push_back(sqlite3_column_int64(row, 2));
        });
        for (const std::int64_t sender : senders)
            run(db, sql::kPerfectScoreSender.c_str(), {sender});
        run(db, sql::kTotalPerfectScores.c_str(), {chatId, members});
        run(db, sql::kPerfectScoresPerSender.c_str(), {chatId, members});
    }
    floorCounts(db, chatId);
    run(db, sql::kMessageCount.c_str(), {chatId});

    run(db, sql::kBusiestDay.c_str(), {chatId});
    run(db, sql::kBusiestHour.c_str(), {chatId});
    floorCounts(db, chatId);
    run(db, sql::kMessageCount.c_str(), {chatId});
}

void floor(std::int64_t chatId, const bench::SettingsVariant& variant, const std::string& label)
{
    sqlite3* db = bench::openFloorConnection(setup().database.path);
    bench::applyPragmas(db, variant.pragmas);
    floorLoad(db, chatId);
    bench::sampleMemory(label + " floor");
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
    data::iMessageDatabase database(setup().database.path, {.log = std::make_shared<platform::NullLogSink>()});
    database.connect();
    const auto oursRan = traceOf(
        [&](sqlite3*) {
            database.getMessageCountsByParticipant(chatId);
            database.getComprehensiveStatistics(chatId);
        },
        database.db());

    sqlite3* db = bench::openFloorConnection(setup().database.path);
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
    // Processor time of the same loads: on a busy machine wall time also counts the
    // neighbours' turns, processor time only this process's work.
    double floorCpuMs = 0;
    double oursCpuMs = 0;
};

std::map<std::string, PairedResult>& pairedResults()
{
    static std::map<std::string, PairedResult> results;
    return results;
}

// Each iteration runs the floor and ours back to back, in alternating order, so that both
// see the same machine; the medians of the two series and their ratio are the figures.
// (On a shared machine, timing them in separate blocks mostly measured the neighbours.)
using Load = void (*)(std::int64_t chatId, const bench::SettingsVariant& variant, const std::string& label);

void registerPair(const std::string& name, std::int64_t chatId, const bench::SettingsVariant& variant, int pairs,
                  Load oursLoad = ours)
{
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        std::vector<double> floorMs, oursMs, floorCpuMs, oursCpuMs;
        const auto processorMs = [] {
            timespec now{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
            return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
        };
        const auto timed = [&](const std::function<void()>& load, std::vector<double>& wall, std::vector<double>& cpu) {
            const double cpuStart = processorMs();
            const auto start = std::chrono::steady_clock::now();
            load();
            wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            cpu.push_back(processorMs() - cpuStart);
        };
        for (auto _ : state) {
            const bool floorFirst = floorMs.size() % 2 == 0;
            if (floorFirst)
                timed([&] { floor(chatId, variant, name); }, floorMs, floorCpuMs);
            timed([&] { oursLoad(chatId, variant, name); }, oursMs, oursCpuMs);
            if (!floorFirst)
                timed([&] { floor(chatId, variant, name); }, floorMs, floorCpuMs);
        }
        const PairedResult result{median(floorMs), median(oursMs), median(floorCpuMs), median(oursCpuMs)};
        pairedResults()[name] = result;
        state.counters["floor_ms"] = result.floorMs;
        state.counters["ours_ms"] = result.oursMs;
        state.counters["ratio"] = result.oursMs / result.floorMs;
    })->Unit(benchmark::kMillisecond)->Iterations(pairs);
}

void printSummary()
{
    std::printf("\nGroup chat load: counts by participant + comprehensive statistics (%s database),\n"
                "through the data layer and (/screen) through the screen's model; medians of paired runs:\n",
                setup().database.label());
    std::printf("  %-36s %12s %12s %7s %12s %12s %7s\n", "case", "floor ms", "ours ms", "ratio", "floor cpu",
                "ours cpu", "ratio");
    for (const auto& [name, result] : pairedResults()) {
        std::printf("  %-36s %12.2f %12.2f %7.3f %12.2f %12.2f %7.3f\n", name.c_str(), result.floorMs, result.oursMs,
                    result.oursMs / result.floorMs, result.floorCpuMs, result.oursCpuMs,
                    result.oursCpuMs / result.floorCpuMs);
    }
    // Ours with the data layer's settings against ours with SQLite's defaults (today's load).
    for (const char* chat : {"bigChat", "smallChat"}) {
        const auto before = pairedResults().find(std::string(chat) + "/defaults");
        const auto after = pairedResults().find(std::string(chat) + "/app");
        if (before != pairedResults().end() && after != pairedResults().end())
            std::printf("  %s: ours %.1f %% below the defaults (processor time %.1f %%)\n", chat,
                        100.0 * (1.0 - after->second.oursMs / before->second.oursMs),
                        100.0 * (1.0 - after->second.oursCpuMs / before->second.oursCpuMs));
    }
    bench::printPeakMemory();
}

// The group chat whose row count is closest to 1,000, and its count.
void findSmallChat()
{
    sqlite3* db = nullptr;
    bench::check(db, sqlite3_open_v2(setup().database.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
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

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> arguments(argv, argv + argc);
    setup().database = bench::benchDatabase(bench::takeSmall(arguments));
    setup().settings = bench::takeFlag(arguments, "--settings");
    const std::filesystem::path home = bench::benchHome("statistics-home", setup().database.small);
    try {
        bench::prepareDatabase(setup().database, "StatisticsBench");
        setup().bigChat = fixtures::LargeMessagesDb{}.bigChatId;
        findSmallChat();
        bench::prepareContacts(setup().database.path, home);
        setenv("HOME", home.c_str(), 1);
        checkFloorMatchesOurs(setup().bigChat);
        checkFloorMatchesOurs(setup().smallChat);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "StatisticsBench: %s\n", error.what());
        return 1;
    }
    std::printf("Big chat %lld; small chat %lld with %lld rows\n", static_cast<long long>(setup().bigChat),
                static_cast<long long>(setup().smallChat), static_cast<long long>(setup().smallChatRows));

    bench::sampleMemory("program alone");
    const int bigPairs = 3;
    const int smallPairs = setup().database.small ? 5 : 41;
    for (const auto& variant : bench::settingsVariants(setup().settings)) {
        registerPair("bigChat/" + variant.name, setup().bigChat, variant, bigPairs);
        registerPair("smallChat/" + variant.name, setup().smallChat, variant, smallPairs);
    }
    // The screen's model connects through the data layer, with its settings.
    const bench::SettingsVariant app = bench::settingsVariants(false).back();
    registerPair("bigChat/screen", setup().bigChat, app, bigPairs, screenLoad);
    registerPair("smallChat/screen", setup().smallChat, app, smallPairs, screenLoad);

    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
