#pragma once

#include "SdkTestSupport.h"

#include "beacon/BeaconRemoteConfig.h"
#include "beacon/CurlHttpClient.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace clienttest {

// The real transport, counting the flags requests as they are sent (so a test
// knows at once whether an operation asked for flags).
class CountingHttpClient final : public beacon::HttpClient {
public:
    void send(beacon::HttpRequest request, Completion completion) override
    {
        if (request.url.find("/flags") != std::string::npos)
            ++flagsRequests_;
        inner_.send(std::move(request), std::move(completion));
    }
    int flagsRequests() const { return flagsRequests_; }

private:
    beacon::CurlHttpClient inner_;
    std::atomic<int> flagsRequests_ {0};
};

// A set-up client on the SDK harness whose server answers flags requests with
// what the test serves; every event the client builds is recorded. Integrations
// come from `integrations` when set, else from the harness's list.
class Client {
public:
    Client()
    {
        config->setDebug(true);
        config->setFlushAt(100'000);
        config->setBeforeSend({recorder.block()});
        harness.server.setResponder([this](const beacontest::RecordedRequest& request) {
            std::lock_guard lock(mutex_);
            if (request.path.rfind("/flags", 0) == 0)
                return beacontest::Reply::withStatus(200, flagsResponse_.dump());
            if (request.path.find("/config") != std::string::npos)
                return beacontest::Reply::withStatus(200, remoteConfig_.dump());
            return beacontest::Reply::withStatus(200);
        });
    }
    ~Client()
    {
        if (sdk)
            sdk->close();
        harness.main->drain();
        // Requests still on their way (a reset's reload, say) must not reach the
        // answers below once they are gone.
        harness.server.setResponder({});
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    beacon::BeaconSDK& start()
    {
        auto services = harness.services();
        services.httpClient = http;
        if (integrations)
            services.integrations = integrations;
        sdk = beacon::BeaconSDK::with(config, std::move(services));
        return *sdk;
    }

    // What flags requests are answered with from now on.
    void serveResponse(nlohmann::json response)
    {
        std::lock_guard lock(mutex_);
        flagsResponse_ = std::move(response);
    }
    // An answer in the older shape: flag values and payloads.
    void serve(nlohmann::json flags, nlohmann::json payloads = nlohmann::json::object())
    {
        serveResponse({{"featureFlags", std::move(flags)}, {"featureFlagPayloads", std::move(payloads)}});
    }
    void serveRemoteConfig(nlohmann::json remoteConfig)
    {
        std::lock_guard lock(mutex_);
        remoteConfig_ = std::move(remoteConfig);
    }

    // Asks for the flags and waits until their answer is in the cache.
    void reload()
    {
        auto done = std::make_shared<std::promise<void>>();
        auto finished = done->get_future();
        sdk->reloadFeatureFlags([done] { done->set_value(); });
        ASSERT_EQ(finished.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    void serveAndReload(nlohmann::json flags, nlohmann::json payloads = nlohmann::json::object())
    {
        serve(std::move(flags), std::move(payloads));
        reload();
    }

    // A moment of the application's lifecycle, delivered on the main loop.
    void publish(beacon::BaseApplicationLifecyclePublisher::Moment moment)
    {
        harness.lifecycle->publish(moment);
        harness.main->drain();
    }

    // Flag key and response of every "$feature_flag_called" so far.
    std::vector<std::pair<std::string, nlohmann::json>> reports() const
    {
        std::vector<std::pair<std::string, nlohmann::json>> found;
        for (const auto& event : recorder.events())
            if (event.event == "$feature_flag_called")
                found.emplace_back(event.properties.value("$feature_flag", ""),
                    event.properties.value("$feature_flag_response", nlohmann::json()));
        return found;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& event : recorder.events())
            found.push_back(event.event);
        return found;
    }
    std::vector<beacon::BeaconEvent> eventsNamed(const std::string& name) const
    {
        std::vector<beacon::BeaconEvent> found;
        for (const auto& event : recorder.events())
            if (event.event == name)
                found.push_back(event);
        return found;
    }
    // The bodies of the flags requests the server received.
    std::vector<nlohmann::json> flagsBodies() const
    {
        std::vector<nlohmann::json> bodies;
        for (const auto& request : harness.server.requests())
            if (request.path.rfind("/flags", 0) == 0)
                bodies.push_back(nlohmann::json::parse(request.body, nullptr, false));
        return bodies;
    }

    sdktest::SdkHarness harness;
    sdktest::EventRecorder recorder;
    std::shared_ptr<CountingHttpClient> http = std::make_shared<CountingHttpClient>();
    std::shared_ptr<beacon::BeaconConfig> config = harness.config();
    beacon::BeaconSDK::IntegrationsProvider integrations;
    std::shared_ptr<beacon::BeaconSDK> sdk;

private:
    std::mutex mutex_;
    nlohmann::json flagsResponse_ = {{"featureFlags", nlohmann::json::object()},
        {"featureFlagPayloads", nlohmann::json::object()}};
    nlohmann::json remoteConfig_ = nlohmann::json::object();
};

} // namespace clienttest
