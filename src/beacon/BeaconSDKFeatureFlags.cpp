// The feature-flag surface of the analytics object: reading flags (and reporting
// each first use of a value), reloading them, and the person and group properties
// that flag requests carry.

#include "beacon/BeaconSDK.h"

#include "beacon/BeaconRemoteConfig.h"
#include "beacon/BeaconStorage.h"
#include "beacon/PropertySanitizer.h"

#include <algorithm>

namespace beacon {

using nlohmann::json;

namespace {

// Converts a flag value into the JSON sent as "$feature_flag_response". An absent value becomes
// JSON null. Otherwise, whichever alternative the variant holds is passed to nlohmann's json
// constructor, so a bool stays a bool.
json toJSON(const std::optional<FeatureFlagValue>& value)
{
    if (!value)
        return nullptr;
    return std::visit([](const auto& held) { return json(held); }, *value);
}

} // namespace

// Does nothing when guard() yields no state or there is no remote config. It also does nothing
// when the sanitized map is absent or empty, so such a call neither merges nor reloads, even with
// reloadFeatureFlags true.
void BeaconSDK::setPersonPropertiesForFlags(const std::optional<Properties>& properties, bool reloadFeatureFlags)
{
    const auto current = guard();
    const auto remote = current ? remoteConfig() : nullptr;
    if (!remote)
        return;
    const auto sanitized = sanitizeDictionary(properties);
    if (!sanitized || sanitized->empty())
        return;
    remote->mergePersonPropertiesForFlags(*sanitized);
    if (reloadFeatureFlags)
        remote->reloadFeatureFlags();
}

// Unlike the setters, this has no empty-input check, so with a reload requested the flags are
// fetched again on every call.
void BeaconSDK::resetPersonPropertiesForFlags(bool reloadFeatureFlags)
{
    const auto current = guard();
    const auto remote = current ? remoteConfig() : nullptr;
    if (!remote)
        return;
    remote->resetPersonPropertiesForFlags();
    if (reloadFeatureFlags)
        remote->reloadFeatureFlags();
}

// Follows the person variant, keyed by groupType: properties that sanitize to nothing leave that
// group's flag properties untouched and skip the reload.
void BeaconSDK::setGroupPropertiesForFlags(
    const std::string& groupType, const std::optional<Properties>& properties, bool reloadFeatureFlags)
{
    const auto current = guard();
    const auto remote = current ? remoteConfig() : nullptr;
    if (!remote)
        return;
    const auto sanitized = sanitizeDictionary(properties);
    if (!sanitized || sanitized->empty())
        return;
    remote->mergeGroupPropertiesForFlags(groupType, *sanitized);
    if (reloadFeatureFlags)
        remote->reloadFeatureFlags();
}

void BeaconSDK::resetGroupPropertiesForFlags(bool reloadFeatureFlags)
{
    resetGroupPropertiesForFlagsWorker(std::nullopt, reloadFeatureFlags);
}

void BeaconSDK::resetGroupPropertiesForFlags(const std::string& groupType, bool reloadFeatureFlags)
{
    resetGroupPropertiesForFlagsWorker(groupType, reloadFeatureFlags);
}

// Both public overloads end here; std::nullopt stands for "no group type named", and the remote
// config decides what removeGroupPropertiesForFlags clears for it.
void BeaconSDK::resetGroupPropertiesForFlagsWorker(const std::optional<std::string>& groupType, bool reloadFeatureFlags)
{
    const auto current = guard();
    const auto remote = current ? remoteConfig() : nullptr;
    if (!remote)
        return;
    remote->removeGroupPropertiesForFlags(groupType);
    if (reloadFeatureFlags)
        remote->reloadFeatureFlags();
}

void BeaconSDK::reloadFeatureFlags()
{
    // An empty std::function is passed; the wrapper below tests it, so no callback runs.
    reloadFeatureFlags(std::function<void()>());
}

void BeaconSDK::reloadFeatureFlags(std::function<void()> callback)
{
    const auto current = guard();
    const auto remote = current ? remoteConfig() : nullptr;
    // With no state or remote config this returns without ever invoking the callback, so a caller
    // waiting on it is never notified.
    if (!remote)
        return;
    // The remote's optional JSON response is discarded; the moved-in callback only learns that the
    // reload finished.
    remote->reloadFeatureFlags([callback = std::move(callback)](const std::optional<json>&) {
        if (callback)
            callback();
    });
}

std::optional<BeaconFeatureFlagResult> BeaconSDK::getFeatureFlagResult(
    const std::string& key, std::optional<bool> sendFeatureFlagEvent)
{
    return featureFlagResult(key, sendFeatureFlagEvent);
}

std::optional<FeatureFlagValue> BeaconSDK::getFeatureFlag(const std::string& key, std::optional<bool> sendFeatureFlagEvent)
{
    return featureFlagValue(key, sendFeatureFlagEvent);
}

bool BeaconSDK::isFeatureEnabled(const std::string& key, std::optional<bool> sendFeatureFlagEvent)
{
    return featureFlagEnabled(key, sendFeatureFlagEvent);
}

std::optional<json> BeaconSDK::getFeatureFlagPayload(const std::string& key)
{
    // Passing false means a payload lookup never emits "$feature_flag_called", whatever the
    // configuration says.
    const auto result = featureFlagResult(key, false);
    return result ? result->payload() : std::nullopt;
}

// Yields nullopt when there is no state, remote config or configuration; otherwise the cached
// result is reported (when enabled) and then returned.
std::optional<BeaconFeatureFlagResult> BeaconSDK::featureFlagResult(
    const std::string& key, std::optional<bool> sendFeatureFlagEvent)
{
    const auto current = guard();
    if (!current)
        return std::nullopt;
    const auto remote = remoteConfig();
    const auto settings = config();
    if (!remote || !settings)
        return std::nullopt;
    auto result = remote->getFeatureFlagResult(key);
    // An explicit argument wins over the configured default. For example, nullopt with a
    // configured true reports, while an explicit false never does.
    if (sendFeatureFlagEvent.value_or(settings->sendFeatureFlagEvent()))
        // A flag missing from the cache is reported too, with no value.
        reportFeatureFlagCalled(key, result ? std::optional(result->value()) : std::nullopt);
    return result;
}

std::optional<FeatureFlagValue> BeaconSDK::featureFlagValue(
    const std::string& key, std::optional<bool> sendFeatureFlagEvent)
{
    const auto result = featureFlagResult(key, sendFeatureFlagEvent);
    return result ? std::optional(result->value()) : std::nullopt;
}

// Also goes through featureFlagResult, so it may report. A missing flag counts as disabled, a bool
// is returned as held, and any non-bool value counts as enabled.
bool BeaconSDK::featureFlagEnabled(const std::string& key, std::optional<bool> sendFeatureFlagEvent)
{
    const auto value = featureFlagValue(key, sendFeatureFlagEvent);
    if (!value)
        return false;
    if (const auto* enabled = std::get_if<bool>(&*value))
        return *enabled;
    return true;
}

void BeaconSDK::reportFeatureFlagCalled(const std::string& key, const std::optional<FeatureFlagValue>& value)
{
    // Each distinct value of a flag is reported once, until reset() or close().
    const json response = toJSON(value);
    {
        std::lock_guard lock(flagCallReportedLock_);
        // operator[] creates an empty list on a key's first lookup.
        auto& reported = flagCallReported_[key];
        const bool already = std::any_of(reported.begin(), reported.end(), [&](const std::optional<json>& earlier) {
            // Entries are nullopt for a missing value and JSON otherwise. A nullopt entry matches
            // only a null response, so a missing flag is reported once, and true followed by
            // "control" for one key gives two reports.
            return earlier ? *earlier == response : response.is_null();
        });
        if (already)
            return;
        // The value is recorded under the lock before the event is built, so a concurrent call
        // with the same value returns early and only one event goes out.
        reported.push_back(value ? std::optional(response) : std::nullopt);
    }

    std::string requestId;
    std::optional<std::int64_t> evaluatedAt;
    std::optional<json> details;
    if (const auto remote = remoteConfig()) {
        const auto stored = storage();
        // The request id comes from the remote config's in-memory value first, then from storage,
        // and otherwise is an empty string that is still sent.
        if (auto known = remote->requestId())
            requestId = std::move(*known);
        else if (stored)
            requestId = stored->getString(BeaconStorage::StorageKey::requestId).value_or("");
        // Uses the same fallback order, but the property is left out when neither source has a
        // value.
        evaluatedAt = remote->evaluatedAt();
        if (!evaluatedAt && stored)
            evaluatedAt = stored->getNumber(BeaconStorage::StorageKey::evaluatedAt);
        // Only an object-shaped cache is searched; this key's entry supplies the reason and
        // metadata read below.
        if (const auto flags = remote->getCachedFlags(); flags && flags->is_object())
            if (const auto found = flags->find(key); found != flags->end())
                details = *found;
    }

    json properties = {
        {"$feature_flag", key},
        {"$feature_flag_response", response},
        {"$feature_flag_request_id", requestId},
    };
    if (evaluatedAt)
        properties["$feature_flag_evaluated_at"] = *evaluatedAt;
    if (details && details->is_object()) {
        // The description is copied only when "reason" is an object; a missing "description" is
        // sent as JSON null. The id and version below are handled the same way.
        if (const auto reason = details->find("reason"); reason != details->end() && reason->is_object())
            properties["$feature_flag_reason"] = reason->value("description", json());
        if (const auto metadata = details->find("metadata"); metadata != details->end() && metadata->is_object()) {
            properties["$feature_flag_id"] = metadata->value("id", json());
            properties["$feature_flag_version"] = metadata->value("version", json());
        }
    }
    capture("$feature_flag_called", properties);
}

} // namespace beacon
