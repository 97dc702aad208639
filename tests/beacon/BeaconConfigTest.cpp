/*
 * Tests for BeaconConfig: the defaults it starts with, and the host, data-mode and numeric checks
 * that put a default in place of an unusable value. They also cover the beforeSend hook chain, the
 * deprecated evaluationEnvironments alias and its one-time log line, reads racing writes on
 * another thread, and the environment default. Each test builds its own config, so no state
 * carries between tests except the log captured by BeaconLogCapture.
 */
#include "beacon/BeaconConfig.h"

#include "BeaconLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <limits>
#include <thread>

using beacon::BeaconConfig;
using beacon::BeaconEvent;
using beacon::BeaconEventPtr;
using beacon::BeforeSendBlock;

namespace {

// Each call returns a new shared object, so the pointer comparisons below can tell a hook that
// passed the same event through from one that replaced or dropped it.
BeaconEventPtr makeEvent(std::string name = "app_launched")
{
    return std::make_shared<BeaconEvent>(std::move(name), "user", nlohmann::json::object(), beacon::Date{}, platform::Uuid());
}

} // namespace

TEST(BeaconConfig, StartsWithEveryDefault)
{
    BeaconConfig config("bcn_key");
    EXPECT_EQ(config.apiKey(), "bcn_key");
    EXPECT_EQ(config.host(), BeaconConfig::defaultHost);
    EXPECT_EQ(config.flushAt(), 20);
    EXPECT_EQ(config.maxQueueSize(), 1000);
    EXPECT_EQ(config.maxBatchSize(), 50);
    EXPECT_EQ(config.flushIntervalSeconds(), 30.0);
    EXPECT_EQ(config.dataMode(), BeaconConfig::BeaconDataMode::any);
    // The raw value 2 is pinned here and in DataModeAcceptsOnlyItsThreeRawValues, so renumbering
    // the enum breaks both tests.
    EXPECT_EQ(static_cast<std::int64_t>(config.dataMode()), 2);
    for (bool on : {config.sendFeatureFlagEvent(), config.preloadFeatureFlags(), config.remoteConfig(),
             config.captureApplicationLifecycleEvents(), config.captureScreenViews(), config.enableSwizzling(),
             config.setDefaultPersonProperties(), config.surveys()})
        EXPECT_TRUE(on);
    for (bool off : {config.debug(), config.optOut(), config.reuseAnonymousId(), config.disableReachabilityForTesting(),
             config.disableQueueTimerForTesting()})
        EXPECT_FALSE(off);
    EXPECT_EQ(config.personProfiles(), beacon::BeaconPersonProfiles::whenIdentified);
    EXPECT_EQ(static_cast<std::int64_t>(config.personProfiles()), 2);
    EXPECT_EQ(config.snapshotEndpoint(), "/s/");
    EXPECT_EQ(config.propertiesSanitizer(), nullptr);
    EXPECT_EQ(config.evaluationContexts(), std::nullopt);
    EXPECT_EQ(config.appGroupIdentifier(), std::nullopt);
    EXPECT_EQ(config.urlSessionConfiguration(), nullptr);
    EXPECT_EQ(config.storageManager(), nullptr);
    ASSERT_NE(config.surveysConfig(), nullptr);
    ASSERT_NE(config.surveysConfig()->surveysDelegate(), nullptr);
    const platform::Uuid someId = platform::Uuid::random();
    // The default getAnonymousId hook returns the id it is given unchanged.
    EXPECT_EQ(config.getAnonymousId()(someId), someId);
    auto event = makeEvent();
    // The default beforeSend hook is callable and hands back the very event it was given.
    EXPECT_EQ(config.beforeSend()(event), event);
}

TEST(BeaconConfig, HostFallsBackToTheDefaultUnlessItIsAUsableUrl)
{
    struct Case {
        const char* given;
        std::string_view expected;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8719", "http://127.0.0.1:8719"},
        {"https://eu.i.beacon.example", "https://eu.i.beacon.example"},
        {"https://example.org/ingest/", "https://example.org/ingest/"}, // kept exactly
        {"", BeaconConfig::defaultHost},
        {"not a url", BeaconConfig::defaultHost},
        {"example.org", BeaconConfig::defaultHost},
        {"http://", BeaconConfig::defaultHost},
        {"https://exa mple.org", BeaconConfig::defaultHost},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BeaconConfig("k", c.given).host(), c.expected) << c.given;
    EXPECT_EQ(BeaconConfig::defaultHost, "https://us.i.beacon.example");
}

TEST(BeaconConfig, DataModeAcceptsOnlyItsThreeRawValues)
{
    // Raw values 0, 1 and 2 map to wifi, cellular and any; 3 and -1 both give nullopt rather than
    // a clamped mode.
    EXPECT_EQ(BeaconConfig::dataModeFromRawValue(0), BeaconConfig::BeaconDataMode::wifi);
    EXPECT_EQ(BeaconConfig::dataModeFromRawValue(1), BeaconConfig::BeaconDataMode::cellular);
    EXPECT_EQ(BeaconConfig::dataModeFromRawValue(2), BeaconConfig::BeaconDataMode::any);
    EXPECT_EQ(BeaconConfig::dataModeFromRawValue(3), std::nullopt);
    EXPECT_EQ(BeaconConfig::dataModeFromRawValue(-1), std::nullopt);
    EXPECT_EQ(beacon::beaconPersonProfilesFromRawValue(0), beacon::BeaconPersonProfiles::never);
    EXPECT_EQ(beacon::beaconPersonProfilesFromRawValue(3), std::nullopt);
}

TEST(BeaconConfig, BeforeSendChainStopsAtTheFirstDrop)
{
    BeaconConfig config("k");
    std::vector<std::string> calls;
    BeforeSendBlock rename = [&](BeaconEventPtr e) {
        calls.push_back("rename");
        e->event = "renamed";
        return e;
    };
    BeforeSendBlock drop = [&](BeaconEventPtr) -> BeaconEventPtr {
        calls.push_back("drop");
        return nullptr;
    };
    BeforeSendBlock never = [&](BeaconEventPtr e) {
        calls.push_back("never");
        return e;
    };

    // The hooks run in argument order, and a nullptr result ends the chain, so never is not called
    // and the caller gets nullptr.
    config.setBeforeSend(rename, drop, never);
    EXPECT_EQ(config.beforeSend()(makeEvent()), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"rename", "drop"}));

    calls.clear();
    // Setting a new chain discards the earlier three hooks, so only rename runs and the renamed
    // event comes back.
    config.setBeforeSend(std::vector<BeforeSendBlock>{rename}); // replaces the chain
    const auto kept = config.beforeSend()(makeEvent());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->event, "renamed");
    EXPECT_EQ(calls, std::vector<std::string>{"rename"});

    // An empty chain still yields a callable hook, and it returns the event it was given
    // unchanged.
    config.setBeforeSend(std::vector<BeforeSendBlock>{});
    auto event = makeEvent("same");
    EXPECT_EQ(config.beforeSend()(event), event);

    calls.clear();
    // Boxed blocks go through the same chain, in vector order: never runs first and lets the event
    // pass, then drop ends the chain.
    config.setBeforeSend(std::vector<std::shared_ptr<beacon::BoxedBeforeSendBlock>>{
        std::make_shared<beacon::BoxedBeforeSendBlock>(never), std::make_shared<beacon::BoxedBeforeSendBlock>(drop)});
    EXPECT_EQ(config.beforeSend()(makeEvent()), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"never", "drop"}));

    config.setBeforeSend(drop);
    EXPECT_EQ(config.beforeSend()(makeEvent()), nullptr);
}

TEST(BeaconConfig, EvaluationEnvironmentsIsADeprecatedAliasThatSaysSoWhileDebugging)
{
    BeaconConfig config("k");
    {
        // With false passed to the capture, the test expects setting the alias to log nothing.
        BeaconLogCapture log(false);
        config.setEvaluationEnvironments(std::vector<std::string>{"web"});
        EXPECT_TRUE(log.lines().empty());
    }
    BeaconLogCapture log;
    config.setEvaluationEnvironments(std::vector<std::string>{"app", "desktop"});
    EXPECT_EQ(config.evaluationContexts(), (std::vector<std::string>{"app", "desktop"}));
    EXPECT_EQ(config.evaluationEnvironments(), config.evaluationContexts());
    config.setEvaluationEnvironments(std::nullopt);
    EXPECT_EQ(config.evaluationContexts(), std::nullopt);
    // Two alias calls in this scope yield exactly one warning line, and setting nullopt through
    // the alias clears evaluationContexts too.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[Beacon] evaluationEnvironments is deprecated. Use evaluationContexts instead."});
}

TEST(BeaconConfig, NumbersOutsideTheirRangeTakeTheDefault)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Only finite intervals from 0.1 to 86400 seconds are kept; NaN, either infinity, 0, 0.099 and
    // 86400.001 all leave the default of 30.
    const std::pair<double, double> intervals[] = {{nan, 30.0}, {infinity, 30.0}, {-infinity, 30.0}, {0.0, 30.0},
        {-1.0, 30.0}, {0.099, 30.0}, {86'400.001, 30.0}, {1e300, 30.0}, {0.1, 0.1}, {86'400.0, 86'400.0}, {2.5, 2.5}};
    for (const auto& [value, expected] : intervals) {
        BeaconConfig config("k");
        config.setFlushIntervalSeconds(value);
        EXPECT_EQ(config.flushIntervalSeconds(), expected) << value;
    }

    const std::int64_t counts[] = {std::numeric_limits<std::int64_t>::min(), -1, 0, 1, 1'000'000, 1'000'001,
        std::numeric_limits<std::int64_t>::max()};
    for (const auto value : counts) {
        // Counts are kept only from 1 to 1,000,000 inclusive; 0 and 1,000,001 revert to each
        // field's own default of 20, 1000 and 50.
        const bool inRange = value >= 1 && value <= 1'000'000;
        BeaconConfig config("k");
        config.setFlushAt(value);
        config.setMaxQueueSize(value);
        config.setMaxBatchSize(value);
        EXPECT_EQ(config.flushAt(), inRange ? value : 20) << value;
        EXPECT_EQ(config.maxQueueSize(), inRange ? value : 1000) << value;
        EXPECT_EQ(config.maxBatchSize(), inRange ? value : 50) << value;
    }
}

TEST(BeaconConfig, SettingsMayChangeWhileOtherThreadsReadThem)
{
    auto config = std::make_shared<BeaconConfig>("k");
    std::atomic<bool> stop{false};
    // What the reader saw: each endpoint whole, and never an older one after a newer.
    int reads = 0;
    int wrongEndpoints = 0;
    int endpointsGoingBack = 0;
    int hooklessReads = 0;
    std::thread reader([&] {
        int last = -1;
        do {
            ++reads;
            (void)config->flushAt();
            (void)config->optOut();
            // Each write below installs an empty chain, so a null hook here means the reader saw a
            // half-replaced value.
            if (!config->beforeSend())
                ++hooklessReads;
            const std::string endpoint = config->snapshotEndpoint();
            // The initial endpoint, seen before the writer's first set.
            if (endpoint == "/s/")
                continue;
            int number = -1;
            char tail = 0;
            // A value is accepted only if it parses as "/s", a number and '/', and rebuilding the
            // text from that number gives it back exactly; "/s12/x" parses as 12 and '/' yet fails
            // the rebuild.
            if (std::sscanf(endpoint.c_str(), "/s%d%c", &number, &tail) != 2 || tail != '/'
                || endpoint != "/s" + std::to_string(number) + "/") {
                ++wrongEndpoints;
                continue;
            }
            // Endpoints are written in rising order, so a smaller number after a larger one means
            // a stale value was read.
            if (number < last)
                ++endpointsGoingBack;
            last = number;
        } while (!stop);
    });
    for (int i = 0; i < 200; ++i) {
        // i = 0 is out of range for flushAt, so the first write puts the default of 20 back; the
        // reader ignores the value and only exercises the read.
        config->setFlushAt(i);
        config->setSnapshotEndpoint("/s" + std::to_string(i) + "/");
        config->setBeforeSend(std::vector<BeforeSendBlock>{});
        config->setOptOut(i % 2 == 0);
    }
    stop = true;
    reader.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(wrongEndpoints, 0);
    EXPECT_EQ(endpointsGoingBack, 0);
    EXPECT_EQ(hooklessReads, 0) << "an empty chain still reads as a hook that passes events on";
    EXPECT_EQ(config->snapshotEndpoint(), "/s199/");
    // The last loop pass has i = 199, which is odd, so opt-out ends false and the endpoint ends as
    // "/s199/".
    EXPECT_FALSE(config->optOut());
}

TEST(BeaconConfig, EnvironmentDefaultsToTheRunningProcess)
{
    BeaconConfig config("k");
    EXPECT_EQ(config.environment().mainBundle, platform::mainBundle());
    EXPECT_FALSE(config.environment().appGroupContainer);
    // Replacing the environment replaces the whole struct, so mainBundle takes the designated
    // initializer's default of nullptr.
    config.setEnvironment(beacon::BeaconEnvironment{.applicationSupportDirectory = "/elsewhere"});
    EXPECT_EQ(config.environment().applicationSupportDirectory, "/elsewhere");
    EXPECT_EQ(config.environment().mainBundle, nullptr);
}
