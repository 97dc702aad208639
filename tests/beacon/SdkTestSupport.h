#pragma once

#include "BeaconLogCapture.h"
#include "StorageTestSupport.h"
#include "TestHttpServer.h"

#include "beacon/BaseApplicationLifecyclePublisher.h"
#include "beacon/BeaconSDK.h"

#include "platform/FakeReachabilitySource.h"
#include "platform/ManualMainExecutor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sdktest {

// Polls `condition` until it holds or `limit` passes; waits only as long as needed.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Keeps what a before-send function saw; thread-safe.
class EventRecorder {
public:
    beacon::BeforeSendBlock block()
    {
        return [this](beacon::BeaconEventPtr event) {
            std::lock_guard lock(mutex_);
            events_.push_back(*event);
            return event;
        };
    }
    std::vector<beacon::BeaconEvent> events() const
    {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::optional<beacon::BeaconEvent> last(const std::string& name) const
    {
        std::lock_guard lock(mutex_);
        for (auto it = events_.rbegin(); it != events_.rend(); ++it)
            if (it->event == name)
                return *it;
        return std::nullopt;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<beacon::BeaconEvent> events_;
};

// A client of its own on a private storage folder, talking to an in-process
// server, with a manual main loop, a private notification centre and lifecycle
// publisher, and a network that is reachable.
struct SdkHarness {
    beacontest::TestHttpServer server;
    StorageSandbox sandbox;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<platform::ManualMainExecutor> main = std::make_shared<platform::ManualMainExecutor>();
    std::shared_ptr<platform::NotificationCenter> center = std::make_shared<platform::NotificationCenter>();
    std::shared_ptr<beacon::BaseApplicationLifecyclePublisher> lifecycle =
        std::make_shared<beacon::BaseApplicationLifecyclePublisher>([executor = main] { return executor; });
    std::shared_ptr<platform::FakeReachabilitySource> network =
        std::make_shared<platform::FakeReachabilitySource>(platform::ReachabilityFlag::reachable);
    std::vector<std::shared_ptr<beacon::BeaconIntegration>> integrations;

    // A configuration on this harness's folder and server; no timer, no remote
    // configuration or flag loads unless a test turns them on.
    std::shared_ptr<beacon::BeaconConfig> config(const std::string& apiKey = "bcn_test") const
    {
        auto config = std::make_shared<beacon::BeaconConfig>(apiKey, server.url());
        config->setEnvironment(sandbox.environment());
        config->setDisableQueueTimerForTesting(true);
        config->setRemoteConfig(false);
        config->setPreloadFeatureFlags(false);
        return config;
    }

    beacon::BeaconSDK::Services services()
    {
        return beacon::BeaconSDK::Services {
            .requestTimeout = std::chrono::milliseconds(2000),
            .reachabilitySource = [source = network] { return source; },
            .mainExecutor = main,
            .notificationCenter = center,
            .clock = clock,
            .lifecyclePublisher = lifecycle,
            .integrations = [this](const beacon::BeaconConfig&) { return integrations; },
        };
    }

    std::shared_ptr<beacon::BeaconSDK> setUp(std::shared_ptr<beacon::BeaconConfig> config)
    {
        return beacon::BeaconSDK::with(std::move(config), services());
    }
};

} // namespace sdktest
