/*
 * End-to-end tests that run BeaconSDK against a local test HTTP server through the SdkHarness.
 * They follow events from capture through the queue to a gzip batch, and flags from /flags into
 * event properties. They also check that capture does not block on a stalled upload, that captures
 * survive races with setup and close cycles, and that the shared client works through its three
 * calls and at process exit. Notifications and some callbacks run on the harness's main executor,
 * so the tests drain it while waiting.
 */
#include "beacon/BeaconQueue.h"
#include "beacon/BeaconRemoteConfig.h"
#include "beacon/BeaconSDK.h"
#include "beacon/DI.h"

#include "SdkTestSupport.h"

#include "platform/QueueMainExecutor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

using beacon::BeaconSDK;
using beacon::Properties;
using beacontest::Reply;
using nlohmann::json;
using sdktest::waitUntil;
using namespace std::chrono_literals;

namespace {

struct EndToEndTest : ::testing::Test {
    sdktest::SdkHarness harness;
    // Passing false to the capture keeps debug log lines out of these tests.
    BeaconLogCapture log {false};

    // The events of every batch the server received, in arrival order.
    std::vector<json> receivedEvents() const
    {
        // Flattens every /batch request body into one list of events, skipping other paths such as
        // config or flags requests.
        std::vector<json> events;
        for (const auto& request : harness.server.requests()) {
            if (request.path != "/batch")
                continue;
            for (const auto& event : json::parse(request.body)["batch"])
                events.push_back(event);
        }
        return events;
    }
};

} // namespace

TEST_F(EndToEndTest, CapturedEventsReachTheServerAsAGzipBatchWithContextSessionAndIdentity)
{
    auto config = harness.config();
    // A threshold of 2 means the first capture waits and the second triggers one upload of both
    // events.
    config->setFlushAt(2);
    const auto sdk = harness.setUp(config);
    // The app becomes active before the first capture, and the test then expects $session_id to
    // match the SDK's current session.
    harness.lifecycle->publish(beacon::BaseApplicationLifecyclePublisher::Moment::didBecomeActive);

    sdk->capture("app_launched", Properties {{"app_version", "1.4.0"}, {"app_build", "7"}});
    EXPECT_EQ(harness.server.requestCount(), 0u) << "one event waits for the threshold";
    sdk->capture("chats_loaded", json {{"app_version", "1.4.0"}, {"app_build", "7"}, {"chat_count", 3}});
    ASSERT_TRUE(harness.server.waitForRequests(1));
    // Waits for the queue to process the upload's reply before checking that the delivered events
    // left it.
    ASSERT_TRUE(sdk->queue()->waitUntilIdle());

    const auto request = harness.server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/batch");
    EXPECT_EQ(request.header("Content-Encoding"), "gzip");
    EXPECT_FALSE(request.badGzip);
    const auto body = json::parse(request.body);
    EXPECT_EQ(body["api_key"], "bcn_test");
    ASSERT_EQ(body["batch"].size(), 2u);

    const auto& launched = body["batch"][0];
    EXPECT_EQ(launched["event"], "app_launched");
    EXPECT_EQ(launched["distinct_id"], sdk->getDistinctId());
    EXPECT_EQ(launched["distinct_id"], sdk->getAnonymousId()) << "an anonymous user until identified";
    const auto& properties = launched["properties"];
    EXPECT_EQ(properties["app_version"], "1.4.0");
    EXPECT_EQ(properties["app_build"], "7");
    EXPECT_EQ(properties["$session_id"], sdk->getSessionId().value());
    EXPECT_EQ(properties["$is_identified"], false);
    // An unidentified user gets no person profile under the whenIdentified default.
    EXPECT_EQ(properties["$process_person_profile"], false);
    EXPECT_EQ(properties["$lib"], "zezodez-udo");
    EXPECT_EQ(properties["$device_type"], "Desktop");
    EXPECT_EQ(properties["$app_namespace"], "app.murmurex");
    EXPECT_EQ(properties["$network_wifi"], true);
    for (const char* key : {"$os_name", "$os_version", "$timezone", "$device_model"})
        EXPECT_TRUE(properties.contains(key)) << key;
    EXPECT_EQ(body["batch"][1]["properties"]["chat_count"], 3);
    EXPECT_EQ(sdk->queue()->depth(), 0u) << "delivered events leave the queue";
    sdk->close();
}

TEST_F(EndToEndTest, RemoteConfigurationAndFlagsFromTheServerReachEvents)
{
    auto config = harness.config();
    config->setRemoteConfig(true);
    config->setPreloadFeatureFlags(true);
    // Serves a config that announces flags and a flags reply with one enabled variant flag and one
    // disabled flag; any other path gets an empty 200.
    harness.server.setResponder([](const beacontest::RecordedRequest& request) {
        if (request.path == "/array/bcn_test/config")
            return Reply::withStatus(200, R"({"hasFeatureFlags": true})");
        if (request.path == "/flags")
            return Reply::withStatus(200,
                R"({"flags": {"beta": {"enabled": true, "variant": "blue"}, "old": {"enabled": false}}, "requestId": "r9"})");
        return Reply::withStatus(200);
    });
    int announced = 0;
    auto observer = harness.center->addObserver(std::string(BeaconSDK::didReceiveFeatureFlags), nullptr,
        [&](const platform::Notification&) { ++announced; });
    const auto sdk = harness.setUp(config);
    // The flags notification is delivered through the main executor, so the wait drains it on each
    // check.
    ASSERT_TRUE(waitUntil([&] {
        harness.main->drain();
        return announced == 1;
    }));

    sdktest::EventRecorder recorder;
    config->setBeforeSend(recorder.block());
    sdk->capture("chat_detail_viewed");
    const auto properties = recorder.last("chat_detail_viewed").value().properties;
    // Enabled variant flags carry their variant, disabled ones false, and only enabled keys are
    // listed as active.
    EXPECT_EQ(properties["$feature/beta"], "blue");
    EXPECT_EQ(properties["$feature/old"], false);
    EXPECT_EQ(properties["$active_feature_flags"], json {"beta"});

    // A reload carries the client's default person properties.
    std::promise<void> reloaded;
    sdk->remoteConfig()->reloadFeatureFlags([&](std::optional<json>) { reloaded.set_value(); });
    ASSERT_EQ(reloaded.get_future().wait_for(10s), std::future_status::ready);
    json flagsBody;
    // Keeps the last /flags body, which belongs to the reload just awaited.
    for (const auto& request : harness.server.requests())
        if (request.path == "/flags")
            flagsBody = json::parse(request.body);
    EXPECT_EQ(flagsBody["distinct_id"], sdk->getDistinctId());
    EXPECT_EQ(flagsBody["person_properties"]["$lib"], "zezodez-udo");
    EXPECT_EQ(flagsBody["person_properties"]["$device_type"], "Desktop");
    EXPECT_TRUE(flagsBody["person_properties"].contains("$os_name"));
    sdk->close();
}

TEST_F(EndToEndTest, CaptureNeverWaitsForAStalledServer)
{
    auto config = harness.config();
    // With a threshold of 1 the first capture starts an upload, which the 3-second fallback reply
    // then holds in flight.
    config->setFlushAt(1);
    harness.server.setFallback(Reply::delayed(3s));
    const auto sdk = harness.setUp(config);
    sdk->capture("first");
    ASSERT_TRUE(harness.server.waitForRequests(1)) << "an upload is now in flight and stalls";

    auto slowest = std::chrono::steady_clock::duration::zero();
    for (int i = 0; i < 10; ++i) {
        const auto start = std::chrono::steady_clock::now();
        sdk->capture("while_stalled", Properties {{"i", i}});
        slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
    }
    // A capture costs milliseconds (one event file); the stall lasts seconds.
    EXPECT_LT(slowest, 1s);
    // 11 means the first in-flight event plus the 10 captured during the stall, all still queued
    // while the flush is open.
    EXPECT_EQ(sdk->queue()->depth(), 11u);
    EXPECT_TRUE(sdk->queue()->isFlushing());
    sdk->close();
}

TEST_F(EndToEndTest, CapturesFromManyThreadsRaceSetupAndCloseCycles)
{
    // Events stay queued (no upload), so the race is between the pipeline and
    // setup and close alone.
    sdktest::EventRecorder recorder;
    auto quiet = [&] {
        auto config = harness.config();
        // A threshold of 1,000,000 keeps every event queued, so no upload runs during the race.
        config->setFlushAt(1'000'000);
        config->setBeforeSend(recorder.block());
        return config;
    };
    const auto sdk = harness.setUp(quiet());
    std::atomic<bool> stop {false};
    std::atomic<int> captured {0};
    std::vector<std::thread> threads;
    // Three capture threads and one reader thread run on until stop is set.
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; !stop; ++i) {
                sdk->capture("race_" + std::to_string(t), Properties {{"i", i}});
                ++captured;
            }
        });
    threads.emplace_back([&] {
        while (!stop) {
            sdk->screen("Chats");
            sdk->getDistinctId();
            sdk->getSessionId();
            sdk->isOptOut();
            sdk->dynamicContext();
        }
    });
    for (int cycle = 0; cycle < 12; ++cycle) {
        sdk->close();
        sdk->setup(quiet());
        // On cycles 0, 4 and 8 the identity and opt-out state are also churned.
        if (cycle % 4 == 0) {
            sdk->optOut();
            sdk->optIn();
            sdk->reset();
        }
    }
    stop = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_GT(captured.load(), 0);
    // The loop ends with a setup, so the SDK is enabled at this point.
    EXPECT_TRUE(sdk->isEnabled());
    // A capture that started before a close finishes with the identity it began with.
    for (const auto& event : recorder.events())
        ASSERT_FALSE(event.distinctId.empty()) << event.event;
    sdk->close();
    // Runs any main-executor work the closed SDK left queued before the harness is destroyed.
    harness.main->drain();
}

TEST(SharedClient, TheAppsThreeCallsDeliverAnEvent)
{
    beacontest::TestHttpServer server;
    StorageSandbox sandbox;
    auto config = std::make_shared<beacon::BeaconConfig>("bcn_app", server.url());
    config->setEnvironment(sandbox.environment());
    config->setRemoteConfig(false);
    config->setPreloadFeatureFlags(false);
    // With the timer and reachability disabled, only the explicit flush sends the batch.
    config->setDisableQueueTimerForTesting(true);
    config->setDisableReachabilityForTesting(true);

    BeaconSDK& sdk = BeaconSDK::shared();
    sdk.setup(config);
    ASSERT_TRUE(sdk.isEnabled());
    sdk.capture("app_launched", json {{"app_version", "1.4.0"}, {"app_build", "7"}});
    sdk.flush();
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_TRUE(sdk.queue()->waitUntilIdle());
    // The lifecycle integration may have reported the installation first.
    const auto body = json::parse(server.requests().front().body);
    const auto& batch = body.at("batch");
    const auto launched = std::find_if(
        batch.begin(), batch.end(), [](const json& event) { return event.value("event", "") == "app_launched"; });
    ASSERT_NE(launched, batch.end());
    EXPECT_EQ((*launched)["properties"]["app_build"], "7");
    sdk.close();
    EXPECT_FALSE(sdk.isEnabled());
}

TEST(SharedClientDeathTest, OutlivesThreadsStillCapturingWhileTheProcessExits)
{
    // The threadsafe style runs the death test in a re-executed child process, which this test
    // needs because it starts threads and calls exit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    StorageSandbox sandbox;
    // The child must exit with code 0; the empty pattern matches any stderr output.
    EXPECT_EXIT(
        {
            auto config = std::make_shared<beacon::BeaconConfig>("bcn_exit", "http://127.0.0.1:9");
            config->setEnvironment(sandbox.environment());
            config->setRemoteConfig(false);
            config->setPreloadFeatureFlags(false);
            config->setDisableQueueTimerForTesting(true);
            config->setDisableReachabilityForTesting(true);
            config->setFlushAt(1'000'000);
            BeaconSDK::shared().setup(config);
            std::atomic<int> captured {0};
            for (int t = 0; t < 3; ++t)
                std::thread([&captured] {
                    // Detached threads capture forever, so they are still inside capture when the
                    // process exits.
                    for (;;) {
                        BeaconSDK::shared().capture("still_running", json {{"n", captured.load()}});
                        ++captured;
                    }
                }).detach();
            while (captured < 10)
                std::this_thread::yield();
            // Static destructors run now, with the capturing threads still going.
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
