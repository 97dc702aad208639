/*
 * Keeps the project's remote configuration and the current person's feature flags in memory and in
 * BeaconStorage; each is read lazily from its storage key on first use and replaced when a request
 * answers. create() restores the properties for flags and the replay endpoint, then starts either
 * a remote-config load or a flags preload. A remote-config answer can clear the flags or lead to a
 * flags load. Flag answers are processed on dispatchQueue_: they are normalized into value and
 * payload maps, merged or replaced under featureFlagsLock_, written back to storage and announced
 * on the main executor. Every asynchronous step captures shared_from_this(), so pending work keeps
 * the object alive.
 */
#include "beacon/BeaconRemoteConfig.h"

#include "beacon/BeaconLog.h"
#include "beacon/BeaconSDK.h"
#include "beacon/BeaconStorageManager.h"
#include "beacon/DI.h"
#include "beacon/StoredGroups.h"

#include <limits>

namespace beacon {
namespace {

using Key = BeaconStorage::StorageKey;
using nlohmann::json;

// Stored group properties count only when every group's value is an object.
json objectOfObjects(const std::optional<json>& stored)
{
    // A single non-object value throws away the whole stored map. For example
    // {"company":{"name":"x"},"team":5} yields {}, not just the company entry.
    if (!stored || !stored->is_object())
        return json::object();
    for (const auto& [key, value] : stored->items())
        if (!value.is_object())
            return json::object();
    return *stored;
}

// New values replace old ones for equal keys.
void mergeInto(json& target, const json& source)
{
    // A null target (an entry just created by operator[], or a cache never loaded) becomes an
    // empty object before merging. This is why callers can merge into caches that are still null.
    if (!target.is_object())
        target = json::object();
    for (const auto& [key, value] : source.items())
        target[key] = value;
}

} // namespace

std::shared_ptr<BeaconRemoteConfig> BeaconRemoteConfig::create(std::shared_ptr<BeaconConfig> config,
    std::shared_ptr<BeaconStorage> storage, std::shared_ptr<BeaconApi> api,
    PersonPropertiesProvider getDefaultPersonProperties, Services services)
{
    // The constructor needs PrivateKey, so outside code can only build the object through
    // create(). That guarantees it is owned by a shared_ptr before any shared_from_this() call
    // below.
    auto remote = std::make_shared<BeaconRemoteConfig>(PrivateKey(), std::move(config), std::move(storage),
        std::move(api), std::move(getDefaultPersonProperties), std::move(services));
    // Properties for flags are restored before any load is scheduled, so the first flags request
    // already carries them.
    remote->loadCachedPropertiesForFlags();
    remote->applyCachedSessionReplaySettings();
    // Remote config takes precedence; when it is on, flags are loaded only after its answer, in
    // onRemoteConfigResponse.
    if (remote->config_->remoteConfig())
        remote->preloadRemoteConfig();
    else if (remote->config_->preloadFeatureFlags())
        remote->preloadFeatureFlags();
    return remote;
}

BeaconRemoteConfig::BeaconRemoteConfig(PrivateKey, std::shared_ptr<BeaconConfig> config,
    std::shared_ptr<BeaconStorage> storage, std::shared_ptr<BeaconApi> api,
    PersonPropertiesProvider getDefaultPersonProperties, Services services)
    : config_(std::move(config))
    , storage_(std::move(storage))
    , api_(std::move(api))
    , getDefaultPersonProperties_(std::move(getDefaultPersonProperties))
    , mainExecutor_(services.mainExecutor ? std::move(services.mainExecutor) : DI::main().mainExecutor())
    , notificationCenter_(services.notificationCenter ? std::move(services.notificationCenter)
                                                      : platform::NotificationCenter::defaultCenter())
    , dispatchQueue_("beacon.remoteConfig")
{
}

BeaconRemoteConfig::~BeaconRemoteConfig() = default;

std::optional<json> BeaconRemoteConfig::storedObject(Key key) const
{
    // Anything stored that is not an object counts as absent.
    auto value = storage_->getJSON(key);
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

json& BeaconRemoteConfig::cachedFeatureFlagsLocked()
{
    // Null marks "not read yet". When nothing usable is stored the cache stays null, so each later
    // call reads storage again until a value arrives.
    if (featureFlags_.is_null())
        featureFlags_ = storedObject(Key::enabledFeatureFlags).value_or(json());
    return featureFlags_;
}

json& BeaconRemoteConfig::cachedFlagsLocked()
{
    if (flags_.is_null())
        flags_ = storedObject(Key::flags).value_or(json());
    return flags_;
}

json& BeaconRemoteConfig::cachedFeatureFlagPayloadsLocked()
{
    if (featureFlagPayloads_.is_null())
        featureFlagPayloads_ = storedObject(Key::enabledFeatureFlagPayloads).value_or(json());
    return featureFlagPayloads_;
}

std::optional<json> BeaconRemoteConfig::getCachedFeatureFlags()
{
    std::lock_guard lock(featureFlagsLock_);
    const auto& flags = cachedFeatureFlagsLocked();
    // Nothing is returned only when storage held no object and no response has filled the cache.
    return flags.is_null() ? std::nullopt : std::optional<json>(flags);
}

std::optional<json> BeaconRemoteConfig::getCachedFlags()
{
    std::lock_guard lock(featureFlagsLock_);
    const auto& flags = cachedFlagsLocked();
    return flags.is_null() ? std::nullopt : std::optional<json>(flags);
}

std::optional<json> BeaconRemoteConfig::getCachedFeatureFlagPayloads()
{
    std::lock_guard lock(featureFlagsLock_);
    const auto& payloads = cachedFeatureFlagPayloadsLocked();
    return payloads.is_null() ? std::nullopt : std::optional<json>(payloads);
}

std::optional<json> BeaconRemoteConfig::getCachedRemoteConfig()
{
    std::lock_guard lock(remoteConfigLock_);
    // Loaded lazily like the flag caches, but under remoteConfigLock_, so remote-config readers
    // never wait on flag processing.
    if (remoteConfig_.is_null())
        remoteConfig_ = storedObject(Key::remoteConfig).value_or(json());
    return remoteConfig_.is_null() ? std::nullopt : std::optional<json>(remoteConfig_);
}

std::optional<std::string> BeaconRemoteConfig::requestId()
{
    std::lock_guard lock(featureFlagsLock_);
    return requestId_;
}

std::optional<std::int64_t> BeaconRemoteConfig::evaluatedAt()
{
    std::lock_guard lock(featureFlagsLock_);
    return evaluatedAt_;
}

void BeaconRemoteConfig::preloadRemoteConfig()
{
    // Warms the cache synchronously so readers see the stored config before the network answers;
    // the reload itself runs later on dispatchQueue_.
    getCachedRemoteConfig();
    dispatchQueue_.async([self = shared_from_this()] { self->reloadRemoteConfig(); });
}

void BeaconRemoteConfig::preloadFeatureFlags()
{
    // The cache is warmed even when preloading is off; only the request is skipped.
    getCachedFeatureFlags();
    if (!config_->preloadFeatureFlags())
        return;
    dispatchQueue_.async([self = shared_from_this()] { self->reloadFeatureFlags(); });
}

void BeaconRemoteConfig::reloadRemoteConfig()
{
    // With remote config off, the path that follows a missing answer runs: flags are announced as
    // nothing and no flags request is sent.
    if (!config_->remoteConfig()) {
        onRemoteConfigResponse(std::nullopt);
        return;
    }
    // The request in flight keeps this object alive, so its answer is still kept
    // and announced after the client closed.
    api_->remoteConfig([self = shared_from_this()](std::optional<json> response, std::optional<BeaconApiError>) {
        // The error argument is ignored; a failed request arrives here as an empty response.
        self->handleRemoteConfigResponse(std::move(response));
    });
}

void BeaconRemoteConfig::handleRemoteConfigResponse(std::optional<json> response)
{
    // An empty response leaves both the memory and stored config as they were.
    if (response) {
        {
            std::lock_guard lock(remoteConfigLock_);
            remoteConfig_ = *response;
            // Memory and storage are updated under the same lock, so concurrent readers never see
            // one without the other.
            storage_->setJSON(Key::remoteConfig, *response);
        }
        RemoteConfigCallback loaded;
        {
            std::lock_guard lock(callbacksLock_);
            // The callback is copied under the lock and run later on the main executor, so it
            // never runs while callbacksLock_ is held.
            loaded = onRemoteConfigLoaded_;
        }
        if (loaded)
            mainExecutor_->post([loaded, response] { loaded(response); });
    }
    // Runs for empty answers too, so the flags listeners always hear about each remote-config
    // attempt.
    onRemoteConfigResponse(response);
}

void BeaconRemoteConfig::onRemoteConfigResponse(const std::optional<json>& response)
{
    if (!response) {
        beaconLog("Remote config response is missing, skipping loading flags");
        notifyFeatureFlags(std::nullopt);
        return;
    }
    const auto hasFlags = response->find(hasFeatureFlagsKey);
    // Only an explicit boolean false clears flags; a missing key or a non-boolean value falls
    // through to the normal preload.
    if (hasFlags != response->end() && hasFlags->is_boolean() && !hasFlags->get<bool>()) {
        beaconLog("hasFeatureFlags is false, clearing flags and skipping loading flags");
        clearFeatureFlags();
        // Listeners receive an empty object here, not nothing, which tells "no flags" apart from a
        // failed load.
        notifyFeatureFlags(json::object());
        return;
    }
    if (config_->preloadFeatureFlags())
        preloadFeatureFlags();
}

json BeaconRemoteConfig::personPropertiesForRequest()
{
    const bool withDefaults = config_->setDefaultPersonProperties();
    // Asked outside the lock: the provider reaches into the analytics object.
    json properties = withDefaults && getDefaultPersonProperties_ ? getDefaultPersonProperties_() : json::object();
    // A provider returning a non-object is treated as giving no defaults.
    if (!properties.is_object())
        properties = json::object();
    std::lock_guard lock(personPropertiesForFlagsLock_);
    // With defaults off, only the stored properties are sent.
    if (!withDefaults)
        return personPropertiesForFlags_;
    mergeInto(properties, personPropertiesForFlags_);
    return properties;
}

void BeaconRemoteConfig::reloadFeatureFlags(FlagsCallback callback)
{
    const auto storageManager = config_->storageManager();
    if (!storageManager) {
        beaconLog("No BeaconStorageManager found in config, skipping loading feature flags");
        // The callback is called synchronously here, on the caller's thread.
        if (callback)
            callback(std::nullopt);
        return;
    }
    std::map<std::string, std::string> groups;
    {
        std::lock_guard lock(featureFlagsLock_);
        // Stored groups are read under featureFlagsLock_.
        groups = readStoredGroups(*storage_);
    }
    const std::string distinctId = storageManager->getDistinctId();
    std::optional<std::string> anonymousId;
    // An anonymous id is sent only when reuseAnonymousId is off.
    if (!config_->reuseAnonymousId())
        anonymousId = storageManager->getAnonymousId();
    const json personProperties = personPropertiesForRequest();
    std::optional<json> groupProperties;
    {
        std::lock_guard lock(groupPropertiesForFlagsLock_);
        // An empty group map is sent as no group properties at all.
        if (!groupPropertiesForFlags_.empty())
            groupProperties = groupPropertiesForFlags_;
    }
    api_->flags(distinctId, anonymousId, groups, personProperties, groupProperties,
        [self = shared_from_this(), callback](std::optional<json> response, std::optional<BeaconApiError>) {
            // Responses are moved onto dispatchQueue_, so flag answers are processed one at a
            // time, in the order the queue receives them.
            self->dispatchQueue_.async([self, callback, response = std::move(response)]() mutable {
                self->processFlagsResponse(std::move(response), callback);
            });
        });
}

void BeaconRemoteConfig::normalizeFlagsResponse(json& response)
{
    const auto flags = response.find("flags");
    // Without a per-flag "flags" object the response is left untouched, and any "featureFlags" and
    // "featureFlagPayloads" it already holds are used as they are.
    if (flags == response.end() || !flags->is_object())
        return;
    json values = json::object();
    json payloads = json::object();
    for (const auto& [key, detail] : flags->items()) {
        if (!detail.is_object())
            continue;
        const auto metadata = detail.find("metadata");
        const json* payload = nullptr;
        if (metadata != detail.end() && metadata->is_object()) {
            if (const auto found = metadata->find("payload"); found != metadata->end())
                payload = &*found;
        }
        const auto variant = detail.find("variant");
        const auto enabled = detail.find("enabled");
        // A string variant wins over "enabled", and its payload is kept whatever "enabled" says.
        // Example:
        // {"a":{"variant":"x","metadata":{"payload":"p"}},"b":{"enabled":false,"metadata":{"payload":1}}}
        // gives values {"a":"x","b":false} and payloads {"a":"p"}.
        if (variant != detail.end() && variant->is_string()) {
            values[key] = *variant;
            if (payload)
                payloads[key] = *payload;
        } else if (enabled != detail.end() && enabled->is_boolean()) {
            values[key] = *enabled;
            // A boolean flag keeps its payload only while it is enabled. Flags with neither a
            // string variant nor a boolean "enabled" are left out of both maps.
            if (enabled->get<bool>() && payload)
                payloads[key] = *payload;
        }
    }
    response["featureFlags"] = std::move(values);
    response["featureFlagPayloads"] = std::move(payloads);
}

void BeaconRemoteConfig::processFlagsResponse(std::optional<json> response, const FlagsCallback& callback)
{
    // Failure leaves the caches untouched; listeners and the callback both receive nothing.
    auto fail = [&](std::string_view line) {
        beaconLog(line);
        notifyFeatureFlags(std::nullopt);
        if (callback)
            callback(std::nullopt);
    };
    if (!response || !response->is_object()) {
        fail("Error: Flags response data is nil");
        return;
    }

    const auto quota = response->find("quotaLimited");
    if (quota != response->end() && quota->is_array()) {
        bool allText = true;
        bool flagsLimited = false;
        for (const auto& item : *quota) {
            // The quota branch needs every entry to be text and one of them to be "feature_flags".
            // Any non-text entry sends the response down the normal path.
            allText = allText && item.is_string();
            flagsLimited = flagsLimited || (item.is_string() && item.get<std::string>() == "feature_flags");
        }
        if (allText && flagsLimited) {
            beaconLog("Warning: Feature flags quota limit reached - flags could not be updated. See "
                      "https://beacon.example/docs/billing/limits-alerts for more information.");
            json current;
            {
                std::lock_guard lock(featureFlagsLock_);
                const auto& cached = cachedFeatureFlagsLocked();
                // Under quota limits the current cache is re-announced and nothing is stored. A
                // cache that was never loaded is announced as an empty object; the request id and
                // evaluation time also stay as they were.
                current = cached.is_null() ? json::object() : cached;
            }
            notifyFeatureFlags(current);
            if (callback)
                callback(current);
            return;
        }
    }

    normalizeFlagsResponse(*response);
    const auto values = response->find("featureFlags");
    const auto payloads = response->find("featureFlagPayloads");
    if (values == response->end() || !values->is_object() || payloads == response->end() || !payloads->is_object()) {
        fail("Error: Flags response missing correct featureFlags format");
        return;
    }
    std::optional<json> details;
    if (const auto found = response->find("flags"); found != response->end() && found->is_object())
        details = *found;
    std::optional<std::string> newRequestId;
    if (const auto found = response->find("requestId"); found != response->end() && found->is_string())
        newRequestId = found->get<std::string>();
    std::optional<std::int64_t> newEvaluatedAt;
    // A time past the 64-bit range would wrap around into a wrong one; it is dropped.
    if (const auto found = response->find("evaluatedAt"); found != response->end() && found->is_number_integer()
        && !(found->is_number_unsigned() && found->get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()))
        newEvaluatedAt = found->get<std::int64_t>();
    bool errorsWhileComputing = false;
    if (const auto found = response->find("errorsWhileComputingFlags"); found != response->end() && found->is_boolean())
        errorsWhileComputing = found->get<bool>();

    json result;
    {
        std::lock_guard lock(featureFlagsLock_);
        // A missing request id or evaluation time keeps the previous one rather than clearing it.
        if (newRequestId) {
            requestId_ = newRequestId;
            storage_->setJSON(Key::requestId, *newRequestId);
        }
        if (newEvaluatedAt) {
            evaluatedAt_ = newEvaluatedAt;
            storage_->setJSON(Key::evaluatedAt, *newEvaluatedAt);
        }
        bool flagsChanged = false;
        if (errorsWhileComputing) {
            // Some flags could not be computed: keep the cached ones the response lacks.
            if (details) {
                auto& cached = cachedFlagsLocked();
                // Example of the merge: a cache of {"a":true,"b":"v"} and a response of
                // {"a":false} give {"a":false,"b":"v"}. Without errors the cache would become just
                // {"a":false}.
                mergeInto(cached, *details);
                flagsChanged = true;
            }
            mergeInto(cachedFeatureFlagsLocked(), *values);
            mergeInto(cachedFeatureFlagPayloadsLocked(), *payloads);
        } else {
            // The per-flag details are replaced only when the response carried them; otherwise the
            // old flags_ stays in memory and in storage.
            if (details) {
                flags_ = *details;
                flagsChanged = true;
            }
            featureFlags_ = *values;
            featureFlagPayloads_ = *payloads;
        }
        if (flagsChanged)
            storage_->setJSON(Key::flags, flags_);
        // The value and payload maps are written on every successful response, even when they did
        // not change.
        storage_->setJSON(Key::enabledFeatureFlags, featureFlags_);
        storage_->setJSON(Key::enabledFeatureFlagPayloads, featureFlagPayloads_);
        result = featureFlags_;
        // The announcement is posted while the lock is still held; the callback below runs after
        // it is released, on dispatchQueue_.
        notifyFeatureFlags(result);
    }
    if (callback)
        callback(result);
}

void BeaconRemoteConfig::applyCachedSessionReplaySettings()
{
    std::lock_guard lock(featureFlagsLock_);
    // The replay endpoint is the only stored replay setting this applies; a missing or non-text
    // endpoint leaves the config unchanged.
    const auto settings = storedObject(Key::sessionReplay);
    if (!settings)
        return;
    if (const auto endpoint = settings->find("endpoint"); endpoint != settings->end() && endpoint->is_string())
        config_->setSnapshotEndpoint(endpoint->get<std::string>());
}

void BeaconRemoteConfig::notifyFeatureFlags(std::optional<json> flags)
{
    FlagsCallback loaded;
    {
        std::lock_guard lock(callbacksLock_);
        // The callback set at the moment of posting is used, even if a different one is installed
        // before the main executor runs.
        loaded = onFeatureFlagsLoaded_;
    }
    mainExecutor_->post([loaded, flags = std::move(flags), center = notificationCenter_] {
        if (loaded)
            loaded(flags);
        // The notification is posted whether or not a callback exists and whether or not flags is
        // empty.
        center->post(std::string(BeaconSDK::didReceiveFeatureFlags));
    });
}

void BeaconRemoteConfig::resetPersonPropertiesForFlags()
{
    std::lock_guard lock(personPropertiesForFlagsLock_);
    personPropertiesForFlags_ = json::object();
    // Stores an empty object rather than deleting the key, so a later loadCachedPropertiesForFlags
    // restores {}.
    storage_->setJSON(Key::personPropertiesForFlags, personPropertiesForFlags_);
}

void BeaconRemoteConfig::loadCachedPropertiesForFlags()
{
    {
        std::lock_guard lock(personPropertiesForFlagsLock_);
        // A missing or non-object stored value keeps the current in-memory properties.
        if (auto stored = storedObject(Key::personPropertiesForFlags))
            personPropertiesForFlags_ = std::move(*stored);
    }
    std::lock_guard lock(groupPropertiesForFlagsLock_);
    groupPropertiesForFlags_ = objectOfObjects(storage_->getJSON(Key::groupPropertiesForFlags));
}

void BeaconRemoteConfig::clearFeatureFlags()
{
    std::lock_guard lock(featureFlagsLock_);
    // Empty objects, unlike null, count as loaded, so the lazy caches will not read storage again
    // after a clear.
    flags_ = json::object();
    featureFlags_ = json::object();
    featureFlagPayloads_ = json::object();
    storage_->setJSON(Key::flags, flags_);
    storage_->setJSON(Key::enabledFeatureFlags, featureFlags_);
    storage_->setJSON(Key::enabledFeatureFlagPayloads, featureFlagPayloads_);
    requestId_.reset();
    evaluatedAt_.reset();
    // These two keys are removed rather than stored as empty.
    storage_->setData(Key::requestId, std::nullopt);
    storage_->setData(Key::evaluatedAt, std::nullopt);
}

json BeaconRemoteConfig::personPropertiesForFlags() const
{
    std::lock_guard lock(personPropertiesForFlagsLock_);
    return personPropertiesForFlags_;
}

void BeaconRemoteConfig::mergePersonPropertiesForFlags(const json& properties)
{
    std::lock_guard lock(personPropertiesForFlagsLock_);
    // Stored after every merge so a restart sees the union. Example: {"a":1} merged with
    // {"a":2,"b":3} gives {"a":2,"b":3}.
    mergeInto(personPropertiesForFlags_, properties);
    storage_->setJSON(Key::personPropertiesForFlags, personPropertiesForFlags_);
}

json BeaconRemoteConfig::groupPropertiesForFlags() const
{
    std::lock_guard lock(groupPropertiesForFlagsLock_);
    return groupPropertiesForFlags_;
}

void BeaconRemoteConfig::mergeGroupPropertiesForFlags(const std::string& groupType, const json& properties)
{
    std::lock_guard lock(groupPropertiesForFlagsLock_);
    // operator[] creates a null entry for a new group type, which mergeInto turns into an object.
    // Example: merging {"name":"x"} into "company" on an empty map gives {"company":{"name":"x"}}.
    mergeInto(groupPropertiesForFlags_[groupType], properties);
    storage_->setJSON(Key::groupPropertiesForFlags, groupPropertiesForFlags_);
}

void BeaconRemoteConfig::removeGroupPropertiesForFlags(const std::optional<std::string>& groupType)
{
    std::lock_guard lock(groupPropertiesForFlagsLock_);
    // Erasing a group type that is not present changes nothing, but the map is still written to
    // storage.
    if (groupType)
        groupPropertiesForFlags_.erase(*groupType);
    else
        groupPropertiesForFlags_ = json::object();
    storage_->setJSON(Key::groupPropertiesForFlags, groupPropertiesForFlags_);
}

void BeaconRemoteConfig::setOnRemoteConfigLoaded(RemoteConfigCallback callback)
{
    std::lock_guard lock(callbacksLock_);
    // Takes effect for the next remote-config answer; announcements already posted keep their
    // earlier copy.
    onRemoteConfigLoaded_ = std::move(callback);
}

void BeaconRemoteConfig::setOnFeatureFlagsLoaded(FlagsCallback callback)
{
    std::lock_guard lock(callbacksLock_);
    onFeatureFlagsLoaded_ = std::move(callback);
}

void BeaconRemoteConfig::syncOnQueue(const std::function<void()>& task)
{
    // The task runs on dispatchQueue_, the same queue that processes flags responses and preloads.
    dispatchQueue_.sync(task);
}

} // namespace beacon
