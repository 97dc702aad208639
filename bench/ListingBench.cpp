// The chat list's first load on a large Messages database: a fresh read-only
// connection, the group chat count and the first two pages of ten with their
// participants, plus the texts each row shows (chat name through Contacts, "Since").
// Beside it, its floor: the same statements with the same bindings run straight
// through the SQLite C API, stepping every row and reading every column, without
// records, logging or Contacts. Both run once with SQLite's default connection settings
// (today's figures before the data layer chose its own) and once with the data layer's.
//
//   ListingBench              1,000,000 messages (made under the build folder on first run)
//   ListingBench --small      a 20,000-message database of the same proportions (CI smoke run)
//   ListingBench --settings   also each setting alone on top of the defaults
//
// MURMUREX_BENCH_SMALL=1 has the same effect as --small.
#include "BenchSupport.h"

#include "data/ListingSql.h"
#include "data/iMessageDatabase.h"
#include "platform/LogSink.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

namespace sql = data::sql;

bench::BenchDatabase& database()
{
    static bench::BenchDatabase instance;
    return instance;
}

// ---- Ours: what the chat list's first load runs, through the data layer.

void chatListFirstLoad(benchmark::State& state, const bench::SettingsVariant& variant)
{
    const auto quiet = std::make_shared<platform::NullLogSink>();
    std::size_t chats = 0;
    for (auto _ : state) {
        data::iMessageDatabase ours(database().path, {.log = quiet});
        ours.connect();
        bench::applyPragmas(ours.db(), variant.pragmas);
        benchmark::DoNotOptimize(ours.getGroupChatCount());
        for (std::int64_t offset : {0, 10}) {
            for (const auto& chat : ours.getGroupChatsWithCounts(10, offset)) {
                benchmark::DoNotOptimize(chat.displayName());
                benchmark::DoNotOptimize(chat.sinceText());
                ++chats;
            }
        }
        bench::sampleMemory(variant.name + " ours");
    }
    state.counters["chats"] = static_cast<double>(chats) / static_cast<double>(state.iterations());
}

// ---- The floor: the same statements through the C API, every row stepped and every column read.

void floorPage(sqlite3* db, int offset)
{
    std::vector<std::int64_t> ids;
    bench::run(db, sql::groupChatsWithCounts(10, offset).c_str(), {},
               [&](sqlite3_stmt* row) { ids.push_back(sqlite3_column_int64(row, 0)); });
    if (ids.empty())
        return;

    sqlite3_stmt* batch = nullptr;
    bench::check(db, sqlite3_prepare_v2(db, sql::handlesForChats(ids.size()).c_str(), -1, &batch, nullptr),
                 SQLITE_OK);
    for (std::size_t i = 0; i < ids.size(); ++i)
        sqlite3_bind_int64(batch, static_cast<int>(i + 1), ids[i]);
    int result;
    while ((result = sqlite3_step(batch)) == SQLITE_ROW)
        bench::readRow(batch);
    bench::check(db, result, SQLITE_DONE);
    sqlite3_finalize(batch);
}

void chatListFirstLoadFloor(benchmark::State& state, const bench::SettingsVariant& variant)
{
    for (auto _ : state) {
        sqlite3* db = bench::openFloorConnection(database().path);
        bench::applyPragmas(db, variant.pragmas);
        // One step, as the data layer reads a count.
        sqlite3_stmt* count = nullptr;
        bench::check(db, sqlite3_prepare_v2(db, sql::kGroupChatCount.c_str(), -1, &count, nullptr), SQLITE_OK);
        bench::check(db, sqlite3_step(count), SQLITE_ROW);
        benchmark::DoNotOptimize(sqlite3_column_int64(count, 0));
        sqlite3_finalize(count);
        floorPage(db, 0);
        floorPage(db, 10);
        bench::sampleMemory(variant.name + " floor");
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
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
                cpuMedians_[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
    }

    void printSummary(const std::vector<bench::SettingsVariant>& variants) const
    {
        std::printf("\nChat list first load (%s database), medians:\n", database().label());
        std::printf("  %-36s %12s %12s %7s %12s %12s %7s\n", "settings", "floor ms", "ours ms", "ratio", "floor cpu",
                    "ours cpu", "ratio");
        for (const auto& variant : variants) {
            const std::string ours = "ChatListFirstLoad/" + variant.name;
            const std::string floor = "ChatListFirstLoadFloor/" + variant.name;
            if (medians_.count(ours) && medians_.count(floor)) {
                std::printf("  %-36s %12.2f %12.2f %7.3f %12.2f %12.2f %7.3f\n", variant.name.c_str(),
                            medians_.at(floor), medians_.at(ours), medians_.at(ours) / medians_.at(floor),
                            cpuMedians_.at(floor), cpuMedians_.at(ours), cpuMedians_.at(ours) / cpuMedians_.at(floor));
            }
        }
        const std::string before = "ChatListFirstLoad/defaults";
        const std::string after = "ChatListFirstLoad/app";
        if (medians_.count(before) && medians_.count(after)) {
            std::printf("  ours %.1f %% below the defaults (processor time %.1f %%)\n",
                        100.0 * (1.0 - medians_.at(after) / medians_.at(before)),
                        100.0 * (1.0 - cpuMedians_.at(after) / cpuMedians_.at(before)));
        }
        bench::printPeakMemory();
    }

private:
    std::map<std::string, double> medians_;
    std::map<std::string, double> cpuMedians_;
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> arguments(argv, argv + argc);
    database() = bench::benchDatabase(bench::takeSmall(arguments));
    const auto variants = bench::settingsVariants(bench::takeFlag(arguments, "--settings"));
    const std::filesystem::path home = bench::benchHome("listing-home", database().small);
    try {
        bench::prepareDatabase(database(), "ListingBench");
        bench::prepareContacts(database().path, home);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ListingBench: %s\n", error.what());
        return 1;
    }
    setenv("HOME", home.c_str(), 1);
    bench::sampleMemory("program alone");

    // Each iteration is a whole first load; medians over repetitions smooth out the machine.
    const int repetitions = database().small ? 3 : 5;
    const double minTime = database().small ? 0.02 : 2.0;
    for (const auto& variant : variants) {
        for (auto* registered :
             {benchmark::RegisterBenchmark(("ChatListFirstLoadFloor/" + variant.name).c_str(), chatListFirstLoadFloor,
                                           variant),
              benchmark::RegisterBenchmark(("ChatListFirstLoad/" + variant.name).c_str(), chatListFirstLoad, variant)}) {
            registered->Unit(benchmark::kMillisecond)
                ->Repetitions(repetitions)
                ->MinTime(minTime)
                ->ReportAggregatesOnly(true);
        }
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
    reporter.printSummary(variants);
    benchmark::Shutdown();
    return 0;
}
