#pragma once

#include "beacon/BeaconApi.h"
#include "beacon/BeaconConfig.h"
#include "beacon/BeaconFeatureFlagResult.h"
#include "beacon/BeaconStorage.h"

#include "platform/MainExecutor.h"
#include "platform/NotificationCenter.h"
#include "platform/SerialQueue.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace beacon {

// Fetches and keeps what the analytics service decides for this client: the
// remote configuration of the project and the feature flags of the current person.
// Both live in memory and in the storage folder, so the last known flags answer
// before any request completes; every load is announced on the main thread.
// It also owns the person and group properties that flag requests carry.
class BeaconRemoteConfig : public std::enable_shared_from_this<BeaconRemoteConfig> {
    struct PrivateKey {
        explicit PrivateKey() = default;
    };

public:
    using PersonPropertiesProvider = std::function<nlohmann::json()>;
    // Receives the resulting flag values (an object), or nothing.
    using FlagsCallback = std::function<void(std::optional<nlohmann::json>)>;
    using RemoteConfigCallback = std::function<void(std::optional<nlohmann::json>)>;

    struct Services {
        // Where notifications and the loaded callbacks run; DI::main()'s when empty.
        std::shared_ptr<platform::MainExecutor> mainExecutor;
        // Default centre when empty.
        std::shared_ptr<platform::NotificationCenter> notificationCenter;
    };

    static constexpr std::string_view hasFeatureFlagsKey = "hasFeatureFlags";

    // Reads the cached properties for flags and the stored replay settings, then
    // starts the first load: the remote configuration when enabled (the flags
    // follow it), else the flags when preloading is on.
    static std::shared_ptr<BeaconRemoteConfig> create(std::shared_ptr<BeaconConfig> config,
        std::shared_ptr<BeaconStorage> storage, std::shared_ptr<BeaconApi> api,
        PersonPropertiesProvider getDefaultPersonProperties, Services services = {});
    BeaconRemoteConfig(PrivateKey, std::shared_ptr<BeaconConfig> config, std::shared_ptr<BeaconStorage> storage,
        std::shared_ptr<BeaconApi> api, PersonPropertiesProvider getDefaultPersonProperties, Services services);
    ~BeaconRemoteConfig();
    BeaconRemoteConfig(const BeaconRemoteConfig&) = delete;
    BeaconRemoteConfig& operator=(const BeaconRemoteConfig&) = delete;

    // Warms the cache and schedules a remote-configuration load; returns at once.
    void preloadRemoteConfig();
    // Warms the flag cache and, while preloading is on, schedules a flags load.
    void preloadFeatureFlags();
    // Sends one flags request now, from the calling thread; its response is handled
    // on this object's queue, which then calls `callback`. Without an identity store
    // the callback runs at once with nothing.
    void reloadFeatureFlags(FlagsCallback callback = {});
    void applyCachedSessionReplaySettings();
    // On the main thread, later: onFeatureFlagsLoaded, then "BeaconDidReceiveFeatureFlags".
    void notifyFeatureFlags(std::optional<nlohmann::json> flags);
    void resetPersonPropertiesForFlags();
    void loadCachedPropertiesForFlags();
    // Empties the three flag maps (stored as empty objects) and forgets the request
    // id and evaluation time (their files deleted).
    void clearFeatureFlags();

    // The cached value and payload of one flag (a text payload parsed as JSON when
    // it is JSON); nothing when the flag is not in the cache.
    std::optional<BeaconFeatureFlagResult> getFeatureFlagResult(const std::string& key);

    // Cached values, each read from its key file on first use (under its lock).
    std::optional<nlohmann::json> getCachedFeatureFlags();
    std::optional<nlohmann::json> getCachedFlags();
    std::optional<nlohmann::json> getCachedFeatureFlagPayloads();
    std::optional<nlohmann::json> getCachedRemoteConfig();
    std::optional<std::string> requestId();
    std::optional<std::int64_t> evaluatedAt();

    // Person properties for flags: merged with new values winning, then stored.
    nlohmann::json personPropertiesForFlags() const;
    void mergePersonPropertiesForFlags(const nlohmann::json& properties);
    // Group properties for flags, per group type.
    nlohmann::json groupPropertiesForFlags() const;
    void mergeGroupPropertiesForFlags(const std::string& groupType, const nlohmann::json& properties);
    // One group type, or all of them when none is given; the rest is stored.
    void removeGroupPropertiesForFlags(const std::optional<std::string>& groupType);

    void setOnRemoteConfigLoaded(RemoteConfigCallback callback);
    void setOnFeatureFlagsLoaded(FlagsCallback callback);

    // Runs `task` on this object's queue and waits for it (tests wait for the queue
    // to finish what was scheduled before).
    void syncOnQueue(const std::function<void()>& task);

    // The flag values and payloads of a response's per-flag "flags" object, written
    // into the response under "featureFlags" and "featureFlagPayloads".
    static void normalizeFlagsResponse(nlohmann::json& response);

private:
    void reloadRemoteConfig();
    void handleRemoteConfigResponse(std::optional<nlohmann::json> response);
    void onRemoteConfigResponse(const std::optional<nlohmann::json>& response);
    void processFlagsResponse(std::optional<nlohmann::json> response, const FlagsCallback& callback);
    nlohmann::json personPropertiesForRequest();

    // Callers hold featureFlagsLock_ (remoteConfigLock_ for the last one).
    nlohmann::json& cachedFeatureFlagsLocked();
    nlohmann::json& cachedFlagsLocked();
    nlohmann::json& cachedFeatureFlagPayloadsLocked();
    std::optional<nlohmann::json> storedObject(BeaconStorage::StorageKey key) const;

    std::shared_ptr<BeaconConfig> config_;
    std::shared_ptr<BeaconStorage> storage_;
    std::shared_ptr<BeaconApi> api_;
    PersonPropertiesProvider getDefaultPersonProperties_;
    std::shared_ptr<platform::MainExecutor> mainExecutor_;
    std::shared_ptr<platform::NotificationCenter> notificationCenter_;

    // Guards flags_, featureFlags_, featureFlagPayloads_, requestId_, evaluatedAt_.
    std::mutex featureFlagsLock_;
    // null: not read yet (absent), else an object.
    nlohmann::json flags_;
    nlohmann::json featureFlags_;
    nlohmann::json featureFlagPayloads_;
    std::optional<std::string> requestId_;
    std::optional<std::int64_t> evaluatedAt_;

    std::mutex remoteConfigLock_;
    nlohmann::json remoteConfig_;

    mutable std::mutex personPropertiesForFlagsLock_;
    nlohmann::json personPropertiesForFlags_ = nlohmann::json::object();
    mutable std::mutex groupPropertiesForFlagsLock_;
    nlohmann::json groupPropertiesForFlags_ = nlohmann::json::object();

    mutable std::mutex callbacksLock_;
    RemoteConfigCallback onRemoteConfigLoaded_;
    FlagsCallback onFeatureFlagsLoaded_;

    platform::SerialQueue dispatchQueue_;
};

} // namespace beacon
