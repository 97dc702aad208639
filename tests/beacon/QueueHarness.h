#pragma once

#include "TestHttpServer.h"
#include "beacon/BeaconQueue.h"
#include "beacon/TimeBasedEpochGenerator.h"
#include "fixtures/TempDir.h"
#include "platform/FakeReachabilitySource.h"
#include "platform/ManualMainExecutor.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace beacontest {

// An upload queue wired to a real HTTP server on 127.0.0.1 through the client's own libcurl code,
// with virtual time: the main executor moves the clock that the back-off reads.
struct QueueHarness {
    std::unique_ptr<TestHttpServer> server = std::make_unique<TestHttpServer>();
    fixtures::TempDir temp;
    std::shared_ptr<platform::ManualClock> clock =
        std::make_shared<platform::ManualClock>(platform::Clock::WallTime{std::chrono::seconds(1'700'000'000)});
    std::shared_ptr<platform::ManualMainExecutor> main = std::make_shared<platform::ManualMainExecutor>(clock);
    std::shared_ptr<platform::FakeReachabilitySource> source =
        std::make_shared<platform::FakeReachabilitySource>(platform::ReachabilityFlag::reachable);
    std::shared_ptr<beacon::Reachability> monitor =
        beacon::Reachability::create(source, main, std::make_shared<platform::NotificationCenter>());
    std::shared_ptr<beacon::BeaconConfig> config;
    std::shared_ptr<beacon::BeaconApi> api;
    std::filesystem::path folder = temp / "beacon.queueFolder";

    explicit QueueHarness(std::chrono::milliseconds requestTimeout = std::chrono::milliseconds(500))
    {
        pointAt(server->url(), requestTimeout);
    }

    // Sends to `host` from now on (queues made afterwards).
    void pointAt(const std::string& host, std::chrono::milliseconds requestTimeout = std::chrono::milliseconds(500))
    {
        config = std::make_shared<beacon::BeaconConfig>("bcn_key", host);
        config->setFlushAt(1000);
        api = std::make_shared<beacon::BeaconApi>(config, nullptr, requestTimeout, clock);
    }

    std::unique_ptr<beacon::BeaconQueue> make(
        beacon::BeaconApiEndpoint endpoint = beacon::BeaconApiEndpoint::batch, std::filesystem::path where = {})
    {
        return std::make_unique<beacon::BeaconQueue>(
            config, api, endpoint, monitor, where.empty() ? folder : where, std::nullopt, main, clock);
    }

    static beacon::BeaconEvent event(const std::string& name = "app_launched")
    {
        return beacon::BeaconEvent(name, "user-1", nlohmann::json{{"app_version", "1.0"}},
            platform::Clock::WallTime{std::chrono::seconds(1'700'000'000)},
            beacon::TimeBasedEpochGenerator::shared().nextUUID());
    }

    // Adds `count` events and returns their uuids in order.
    static std::vector<std::string> addEvents(beacon::BeaconQueue& queue, int count, const std::string& prefix = "event_")
    {
        std::vector<std::string> uuids;
        for (int i = 0; i < count; ++i) {
            auto e = event(prefix + std::to_string(i));
            uuids.push_back(e.uuid.uuidString());
            queue.add(e);
        }
        return uuids;
    }

    // One flush as the analytics object's flush() does it, waited for.
    static void flush(beacon::BeaconQueue& queue)
    {
        if (queue.canFlush()) {
            queue.take(50);
        }
        ASSERT_TRUE(queue.waitUntilIdle());
    }

    // Lets the monitor take in what the source reported, then runs the main thread's work.
    void settle()
    {
        monitor->waitUntilIdle();
        main->drain();
    }

    static std::vector<std::string> uuidsOf(const RecordedRequest& request)
    {
        std::vector<std::string> uuids;
        const auto body = nlohmann::json::parse(request.body);
        for (const auto& e : body.is_array() ? body : body["batch"]) {
            uuids.push_back(e["uuid"]);
        }
        return uuids;
    }
};

} // namespace beacontest
