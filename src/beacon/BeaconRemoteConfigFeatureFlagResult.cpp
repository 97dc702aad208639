// Looking up one flag in the cache, as the feature-flag API hands it out.

#include "beacon/BeaconRemoteConfig.h"

#include "beacon/BeaconLog.h"
#include "platform/JSONSerialization.h"

namespace beacon {

using nlohmann::json;

std::optional<BeaconFeatureFlagResult> BeaconRemoteConfig::getFeatureFlagResult(const std::string& key)
{
    std::optional<json> value;
    std::optional<json> payload;
    {
        std::lock_guard lock(featureFlagsLock_);
        const auto& flags = cachedFeatureFlagsLocked();
        if (flags.is_object())
            if (const auto found = flags.find(key); found != flags.end())
                value = *found;
        const auto& payloads = cachedFeatureFlagPayloadsLocked();
        if (payloads.is_object())
            if (const auto found = payloads.find(key); found != payloads.end())
                payload = *found;
    }
    if (!value)
        return std::nullopt;

    // A payload kept as text may hold JSON of any kind, a bare value included.
    if (payload && payload->is_string()) {
        const auto& text = payload->get_ref<const std::string&>();
        std::string error;
        if (auto parsed = platform::JSONSerialization::jsonObject(text, true, &error))
            payload = std::move(*parsed);
        else
            beaconLog("Error parsing the object " + text + ": " + error);
    }
    if (value->is_string())
        return BeaconFeatureFlagResult(key, true, value->get<std::string>(), std::move(payload));
    return BeaconFeatureFlagResult(key, value->is_boolean() && value->get<bool>(), std::nullopt, std::move(payload));
}

} // namespace beacon
