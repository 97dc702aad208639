// What one analytics capture costs the thread that calls it: 1,000 captures of an
// event like the app's own, against a client whose host is 127.0.0.1 on a port
// where nothing listens (so uploads fail in the background, as they do offline).
// Each capture is split at the moment its event leaves the before-send chain: before
// that is the pipeline (state, identity, context, registered properties, groups,
// flags, session, sanitising, the event record); after it is the durable write of
// the event file (with its fsyncs) that capture waits for.
#include "beacon/BaseApplicationLifecyclePublisher.h"
#include "beacon/BeaconConfig.h"
#include "beacon/BeaconSDK.h"

#include "fixtures/UnusedPort.h"
#include "platform/FakeReachabilitySource.h"
#include "platform/ManualMainExecutor.h"
#include "platform/NotificationCenter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> samples, double fraction)
{
    std::sort(samples.begin(), samples.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(index, samples.size() - 1)];
}

void printRow(const char* what, const std::vector<double>& microseconds)
{
    std::printf("  %-34s p50 %8.1f us   p99 %8.1f us\n", what, percentile(microseconds, 0.5),
        percentile(microseconds, 0.99));
}

} // namespace

int main(int argc, char** argv)
{
    bool small = false;
    for (int i = 1; i < argc; ++i)
        small = small || std::string_view(argv[i]) == "--small";
    const int captures = small ? 50 : 1000;

    const auto home = std::filesystem::path(MURMUREX_BENCH_DATA_DIR) / (small ? "capture-home-small" : "capture-home");
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);

    const int port = fixtures::unusedLoopbackPort();
    auto config = std::make_shared<beacon::BeaconConfig>("bcn_bench", "http://127.0.0.1:" + std::to_string(port));
    config->setEnvironment(beacon::BeaconEnvironment {
        .applicationSupportDirectory = home / "Application Support",
        .mainBundle = std::make_shared<platform::Bundle>(platform::Bundle::Info {
            .name = "Murmurex", .identifier = "app.murmurex", .version = "1.0", .build = "1"}),
        .userDefaults = std::make_shared<platform::UserDefaults>(home / "defaults.json"),
    });
    Clock::time_point leftChain;
    config->setBeforeSend({[&leftChain](beacon::BeaconEventPtr event) {
        leftChain = Clock::now();
        return event;
    }});

    auto main = std::make_shared<platform::ManualMainExecutor>();
    auto network = std::make_shared<platform::FakeReachabilitySource>(platform::ReachabilityFlag::reachable);
    auto sdk = beacon::BeaconSDK::with(config,
        beacon::BeaconSDK::Services {
            .reachabilitySource = [network] { return network; },
            .mainExecutor = main,
            .notificationCenter = std::make_shared<platform::NotificationCenter>(),
            .lifecyclePublisher = std::make_shared<beacon::BaseApplicationLifecyclePublisher>(
                [main] { return main; }),
            .integrations = [](const beacon::BeaconConfig&) {
                return std::vector<std::shared_ptr<beacon::BeaconIntegration>> {};
            },
        });
    // What a client of some age keeps: registered properties and a group.
    sdk->registerProperties(beacon::Properties {{"plan", "free"}, {"theme", "dark"}});
    sdk->groups({{"company", "acme"}});

    std::vector<double> pipeline;
    std::vector<double> durableWrite;
    std::vector<double> whole;
    for (int i = -20; i < captures; ++i) {
        const auto started = Clock::now();
        sdk->capture("chat_opened", beacon::Properties {{"chat_kind", "group"}, {"participants", 7}, {"index", i}});
        const auto returned = Clock::now();
        main->drain();
        if (i < 0)
            continue; // warm-up
        const auto us = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
        pipeline.push_back(us(leftChain - started));
        durableWrite.push_back(us(returned - leftChain));
        whole.push_back(us(returned - started));
    }

    std::printf("Capture on the calling thread, %d captures, host 127.0.0.1:%d (nothing listens)\n", captures, port);
    printRow("everything but the durable write", pipeline);
    printRow("durable write of the event file", durableWrite);
    printRow("whole capture", whole);

    sdk->close();
    main->drain();
    return 0;
}
