#pragma once

#include "beacon/BeaconBatchUploadInfo.h"
#include "beacon/BeaconConfig.h"
#include "beacon/BeaconEvent.h"
#include "beacon/HttpClient.h"
#include "beacon/UrlSessionConfiguration.h"
#include "platform/Clock.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace beacon {

// Why a flags or remote-configuration request gave no dictionary.
struct BeaconApiError {
    enum class Kind {
        // No answer arrived.
        transport,
        // A success answer whose body is not JSON.
        invalidResponse,
        // An answer outside 200 to 299; the description is an InternalBeaconError's.
        status,
    };
    Kind kind;
    std::string description;
};

// The client's only contact with the analytics service: batch and snapshot uploads (gzip-compressed
// JSON), feature flags and remote configuration. It keeps no state between requests and never
// retries. Every completion runs exactly once: later on a thread of the HTTP client, or at once on
// the caller's thread when the request cannot be built. Any thread may call it, concurrently.
class BeaconApi {
public:
    using UploadCompletion = std::function<void(BeaconBatchUploadInfo)>;
    using JsonCompletion = std::function<void(std::optional<nlohmann::json>, std::optional<BeaconApiError>)>;

    static constexpr std::chrono::milliseconds kDefaultTimeout{10'000};
    // Most of an answer kept, counted after decoding: an upload is judged by its status alone, while
    // flags and remote configuration need their whole JSON object.
    static constexpr std::size_t kMaxUploadAnswerBytes = 64 * 1024;
    static constexpr std::size_t kMaxJsonAnswerBytes = 4 * 1024 * 1024;

    // `http` defaults to libcurl; `timeout` limits every request (tests pass short ones).
    explicit BeaconApi(std::shared_ptr<BeaconConfig> config, std::shared_ptr<HttpClient> http = nullptr,
        std::chrono::milliseconds timeout = kDefaultTimeout,
        std::shared_ptr<platform::Clock> clock = platform::systemClock());
    virtual ~BeaconApi() = default;
    BeaconApi(const BeaconApi&) = delete;
    BeaconApi& operator=(const BeaconApi&) = delete;

    const std::shared_ptr<BeaconConfig>& config() const { return config_; }
    std::chrono::milliseconds defaultTimeout() const { return defaultTimeout_; }

    // The application's session configuration, or a fresh default one, with its additional headers
    // replaced by exactly "Content-Type" and "User-Agent". A supplied configuration is changed in place.
    virtual std::shared_ptr<UrlSessionConfiguration> sessionConfig();

    // POST of the events' wire forms to "/batch" as {"api_key", "batch", "sent_at"}.
    void batch(const std::vector<BeaconEventPtr>& events, UploadCompletion completion);
    // POST of the events (each given the API key) as a bare array to the snapshot endpoint.
    void snapshot(const std::vector<BeaconEventPtr>& events, UploadCompletion completion);
    // POST to "/flags?v=2&config=true"; `personProperties` and `groupProperties` are JSON objects.
    void flags(const std::string& distinctId, const std::optional<std::string>& anonymousId,
        const std::map<std::string, std::string>& groups, const nlohmann::json& personProperties,
        const std::optional<nlohmann::json>& groupProperties, JsonCompletion completion);
    // GET of "/array/<api key>/config" on the assets host that belongs to the configured host.
    virtual std::optional<HttpRequest> remoteConfigRequest();
    virtual void remoteConfig(JsonCompletion completion);

    // The endpoint on the configured host: the host's own path, "/", then `endpoint`, every run of
    // slashes made one. Nothing when the host is not a URL.
    std::optional<std::string> endpointUrl(const std::string& endpoint, const std::string& query = {}) const;

private:
    enum class Upload { batch, snapshot };
    void upload(Upload kind, const std::vector<BeaconEventPtr>& events, UploadCompletion completion);
    // The two headers every request carries.
    std::vector<std::pair<std::string, std::string>> baseHeaders() const;
    HttpRequest makeRequest(std::string method, std::string url, std::vector<std::pair<std::string, std::string>> headers) const;

    std::shared_ptr<BeaconConfig> config_;
    std::shared_ptr<HttpClient> http_;
    std::chrono::milliseconds defaultTimeout_;
    std::shared_ptr<platform::Clock> clock_;
};

} // namespace beacon
