// What cutting someone else's text for a screen costs when the text is huge. A 5 MB
// pasted log and a 500-character text, each cut to the 500 characters a name shows,
// side by side: the cut reads no further than it keeps, so the two should cost about
// the same, and the program prints their ratio. Beside them, for scale, the same cut of
// a letter under 2.5 million combining marks (one 5 MB character, read no further than a
// window), insertedText() of the 5 MB text, and segmenting all 5 MB into characters,
// which is what the screens did before the cut stopped at its limit.
//
//   ShownTextBench           about half a minute (medians of 9 interleaved repetitions)
//   ShownTextBench --small   smoke run (CI)
#include "BenchSupport.h"

#include "platform/InsertedText.h"
#include "platform/ShownText.h"
#include "platform/UnicodeText.h"
#include "fixtures/RepeatedText.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using fixtures::repeated;

constexpr std::size_t kNameCharacters = 500;

// A log pasted into a message: short lines of ASCII with an emoji each.
const std::string& hugeText()
{
    static const std::string text = repeated("2024-03-01 12:00:01 INFO request served in 3 ms \u2705\n", 100'000);
    return text;
}

// The first 500 characters of the same log.
const std::string& shortText()
{
    static const std::string text = [] {
        std::string first;
        const auto characters = platform::graphemeClusters(std::string_view(hugeText()).substr(0, 10'000));
        for (std::size_t i = 0; i < kNameCharacters; ++i)
            first += characters[i];
        return first;
    }();
    return text;
}

const std::string& markTower()
{
    static const std::string text = "a" + repeated("\u0301", 2'500'000);
    return text;
}

void cut(benchmark::State& state, const std::string& (*text)())
{
    const std::string& input = text();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::shortenedText(input, kNameCharacters));
    state.counters["bytes"] = static_cast<double>(input.size());
}

void inserted(benchmark::State& state, const std::string& (*text)())
{
    const std::string& input = text();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::insertedText(input));
}

void segmentWhole(benchmark::State& state, const std::string& (*text)())
{
    const std::string& input = text();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::characterCount(input));
}

BENCHMARK_CAPTURE(cut, 5MB, hugeText)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(cut, 500chars, shortText)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(cut, 5MBcharacter, markTower)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(inserted, 5MB, hugeText)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(segmentWhole, 5MB, hugeText)->Unit(benchmark::kMillisecond);

// Keeps each case's median time per iteration for the summary: the median of the
// repetitions when there are several.
class RecordingReporter final : public benchmark::ConsoleReporter {
public:
    RecordingReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.str()] = seconds;
            else if (run.run_type == Run::RT_Iteration && !medians.contains(run.run_name.str()))
                single[run.run_name.str()] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::optional<double> seconds(const std::string& name) const
    {
        if (const auto median = medians.find(name); median != medians.end())
            return median->second;
        if (const auto one = single.find(name); one != single.end())
            return one->second;
        return std::nullopt;
    }

private:
    std::map<std::string, double> medians;
    std::map<std::string, double> single;
};

} // namespace

int main(int argc, char** argv)
{
    // Medians of interleaved repetitions: on a shared machine one block of a case can
    // land on a busy moment. Flags given on the command line come later and win.
    std::vector<char*> given(argv + 1, argv + argc);
    std::vector<std::string> defaults = {"--benchmark_repetitions=9", "--benchmark_enable_random_interleaving=true",
                                         "--benchmark_report_aggregates_only=true"};
    if (bench::takeSmall(given))
        defaults = {"--benchmark_min_time=0.01"};
    std::vector<char*> arguments{argv[0]};
    for (std::string& flag : defaults)
        arguments.push_back(flag.data());
    arguments.insert(arguments.end(), given.begin(), given.end());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto huge = reporter.seconds("cut/5MB");
    const auto small = reporter.seconds("cut/500chars");
    if (huge && small && *small > 0) {
        std::printf("\nCut to %zu characters: 5 MB text %.1f us, 500-character text %.1f us, ratio %.2f\n",
                    kNameCharacters, *huge * 1e6, *small * 1e6, *huge / *small);
    }
    return 0;
}
