// Who the events are about: registered properties, identify, person properties
// and groups, with the person and group properties that flag requests carry.

#include "beacon/BeaconSDK.h"
#include "beacon/BeaconSDKState.h"

#include "beacon/BeaconLog.h"
#include "beacon/BeaconQueue.h"
#include "beacon/BeaconRemoteConfig.h"
#include "beacon/BeaconStorage.h"
#include "beacon/BeaconStorageManager.h"
#include "beacon/PropertySanitizer.h"
#include "beacon/EventPropertiesCache.h"

namespace beacon {

using nlohmann::json;
using Key = BeaconStorage::StorageKey;

namespace {

// Treats nullopt and an empty map alike, so callers skip work for either.
bool isEmpty(const std::optional<Properties>& properties)
{
    return !properties || properties->empty();
}

// What identify and setPersonProperties remember of the last "$set" they sent.
std::string personPropertiesFingerprint(const std::string& distinctId,
    const std::optional<json>& userPropertiesToSet, const std::optional<json>& userPropertiesToSetOnce)
{
    // nlohmann's objects keep their keys sorted, so equal maps print equally.
    json fingerprint = {{"distinct_id", distinctId}};
    if (userPropertiesToSet)
        fingerprint["userPropertiesToSet"] = *userPropertiesToSet;
    if (userPropertiesToSetOnce)
        fingerprint["userPropertiesToSetOnce"] = *userPropertiesToSetOnce;
    // Compact single-line output; the replace handler substitutes invalid UTF-8 instead of
    // throwing, so fingerprinting cannot fail on odd strings.
    return fingerprint.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

// Read-modify-write under personPropsLock_, so concurrent calls cannot lose each other's keys.
// Incoming keys overwrite stored ones, and when sanitizing yields nothing the registered set is
// stored back unchanged.
void BeaconSDK::registerProperties(const std::optional<Properties>& properties)
{
    const auto current = guard();
    if (!current)
        return;
    const auto sanitized = sanitizeDictionary(properties);
    std::lock_guard lock(personPropsLock_);
    json registered = current->eventProperties->registeredProperties();
    if (sanitized)
        for (const auto& [key, value] : sanitized->items())
            registered[key] = value;
    current->eventProperties->storeRegisteredProperties(registered);
}

void BeaconSDK::unregisterProperties(const std::string& key)
{
    const auto current = guard();
    if (!current)
        return;
    std::lock_guard lock(personPropsLock_);
    json registered = current->eventProperties->registeredProperties();
    // Erasing a key that is not registered leaves the set unchanged, but it is still stored back.
    registered.erase(key);
    current->eventProperties->storeRegisteredProperties(registered);
}

void BeaconSDK::identify(const std::string& distinctId, const std::optional<Properties>& userProperties,
    const std::optional<Properties>& userPropertiesSetOnce)
{
    const auto current = guard();
    if (!current)
        return;
    if (distinctId.empty()) {
        beaconLog("identify call not allowed, distinctId is invalid: " + distinctId);
        return;
    }
    if (!guardSending())
        return;
    if (!requirePersonProcessing(*current, "identify(_:userProperties:userPropertiesSetOnce:)"))
        return;
    const auto settings = config();
    const auto eventQueue = queue();
    const auto storageManager = settings ? settings->storageManager() : nullptr;
    if (!eventQueue || !storageManager)
        return;

    const std::string oldId = storageManager->getDistinctId();
    const bool identified = storageManager->isIdentified();

    // Only an anonymous user switching to a new id produces "$identify". For example, with stored
    // id "anon-1" not yet identified, identify("user-7") stores "user-7", marks it identified and
    // keeps "anon-1" as the anonymous id.
    if (distinctId != oldId && !identified) {
        json properties = {{"distinct_id", distinctId}};
        // With reuseAnonymousId, no anonymous id is stored and the event carries no
        // "$anon_distinct_id".
        if (!settings->reuseAnonymousId()) {
            storageManager->setAnonymousId(oldId);
            properties["$anon_distinct_id"] = oldId;
        }
        // Storage is updated before the event is built, so a repeat identify with the same id
        // takes the same-id branch below.
        storageManager->setDistinctId(distinctId);
        storageManager->setIdentified(true);
        auto built = buildProperties(*current, distinctId, properties, sanitizeDictionary(userProperties),
            sanitizeDictionary(userPropertiesSetOnce), std::nullopt, true, std::nullopt);
        const auto event = buildEvent(*current, "$identify", distinctId, std::move(built), clock_->now());
        // If no event is built, the identity change still persists, but nothing is queued and the
        // flag properties are neither updated nor reloaded.
        if (!event)
            return;
        eventQueue->add(*event);
        updatePersonPropertiesForFlags(*current, userProperties, userPropertiesSetOnce);
        // Flags are reloaded so they are evaluated for the new id.
        if (const auto remote = remoteConfig())
            remote->reloadFeatureFlags();
        return;
    }

    // A same-id call with properties is deduplicated by fingerprint. A different id while already
    // identified falls through to the log below and changes nothing: identified as "user-7",
    // identify("user-8") only logs.
    if (distinctId == oldId && (!isEmpty(userProperties) || !isEmpty(userPropertiesSetOnce))) {
        const auto fingerprint = personPropertiesFingerprint(
            distinctId, sanitizeDictionary(userProperties), sanitizeDictionary(userPropertiesSetOnce));
        if (!sendSetOnce(fingerprint, distinctId, userProperties, userPropertiesSetOnce))
            beaconLog("A duplicate identify call was made with the same properties. The $set event has been ignored.");
        return;
    }

    beaconLog("already identified with id: " + oldId);
}

void BeaconSDK::setPersonProperties(
    const std::optional<Properties>& userPropertiesToSet, const std::optional<Properties>& userPropertiesToSetOnce)
{
    const auto current = guard();
    if (!current)
        return;
    if (isEmpty(userPropertiesToSet) && isEmpty(userPropertiesToSetOnce))
        return;
    if (!requirePersonProcessing(*current, "setPersonProperties(userPropertiesToSet:userPropertiesToSetOnce:)"))
        return;
    const std::string distinctId = getDistinctId();
    const auto toSet = sanitizeDictionary(userPropertiesToSet);
    const auto toSetOnce = sanitizeDictionary(userPropertiesToSetOnce);
    const auto fingerprint = personPropertiesFingerprint(distinctId, toSet, toSetOnce);
    {
        std::lock_guard lock(cachedPersonPropertiesLock_);
        // An early duplicate check avoids merging the same properties into the flag store again;
        // sendSetOnce repeats the check under the same lock before sending.
        if (cachedPersonPropertiesHash_ == fingerprint) {
            beaconLog("A duplicate setPersonProperties call was made with the same properties. It has been ignored.");
            return;
        }
    }
    // A key in both maps takes the value to set.
    json forFlags = toSetOnce.value_or(json::object());
    if (toSet)
        for (const auto& [key, value] : toSet->items())
            forFlags[key] = value;
    // The merge happens before sendSetOnce, so flag properties are updated even when sending is
    // refused.
    if (!forFlags.empty())
        if (const auto remote = remoteConfig())
            remote->mergePersonPropertiesForFlags(forFlags);
    if (!sendSetOnce(fingerprint, distinctId, userPropertiesToSet, userPropertiesToSetOnce))
        beaconLog("A duplicate setPersonProperties call was made with the same properties. It has been ignored.");
}

bool BeaconSDK::sendSetOnce(const std::string& fingerprint, const std::string& distinctId,
    const std::optional<Properties>& userProperties, const std::optional<Properties>& userPropertiesSetOnce)
{
    // The fingerprint is kept only for a "$set" that goes out: one refused while
    // opted out must not block the same properties later.
    const auto current = guardSending();
    // Returning true when sending is refused keeps callers from logging it as a duplicate; false
    // means only "same fingerprint as last time".
    if (!current)
        return true;
    {
        std::lock_guard lock(cachedPersonPropertiesLock_);
        if (cachedPersonPropertiesHash_ == fingerprint)
            return false;
        // Only the latest fingerprint is kept, so sending A, then B, then A again sends three
        // "$set" events.
        cachedPersonPropertiesHash_ = fingerprint;
    }
    captureWith(*current, "$set", distinctId,
        CaptureInput {.userProperties = &userProperties, .userPropertiesSetOnce = &userPropertiesSetOnce});
    return true;
}

// Merges new type-to-key pairs over the stored groups and returns the merged map, or an empty one
// without state. Flags reload only if a type was added or its key changed: {company:"a"} twice
// reloads once, and then {company:"b"} reloads again.
BeaconSDK::Groups BeaconSDK::groups(const Groups& newGroups)
{
    const auto current = state();
    if (!current)
        return {};
    Groups merged;
    bool changed = false;
    {
        std::lock_guard lock(groupsLock_);
        merged = current->eventProperties->groups();
        for (const auto& [type, key] : newGroups) {
            const auto found = merged.find(type);
            changed = changed || found == merged.end() || found->second != key;
            merged[type] = key;
        }
        current->eventProperties->storeGroups(merged);
    }
    // The reload runs after groupsLock_ is released.
    if (changed && current->remoteConfig)
        current->remoteConfig->reloadFeatureFlags();
    return merged;
}

void BeaconSDK::groupIdentify(
    const std::string& type, const std::string& key, const std::optional<json>& groupProperties)
{
    const auto current = guardSending();
    const auto eventQueue = current ? queue() : nullptr;
    if (!eventQueue)
        return;
    json properties = {{"$group_type", type}, {"$group_key", key}};
    // "$group_set" is added only for non-empty properties.
    if (groupProperties && !groupProperties->empty())
        properties["$group_set"] = *groupProperties;
    // Flag-side group properties are merged before the event is built, even if no event results.
    updateGroupPropertiesForFlags(type, groupProperties);
    const std::string distinctId = getDistinctId();
    auto built = buildProperties(*current, distinctId, properties, std::nullopt, std::nullopt, std::nullopt, true,
        std::nullopt);
    if (const auto event = buildEvent(*current, "$groupidentify", distinctId, std::move(built), clock_->now()))
        eventQueue->add(*event);
}

void BeaconSDK::group(const std::string& type, const std::string& key, const std::optional<Properties>& groupProperties)
{
    const auto current = guardSending();
    if (!current)
        return;
    if (!requirePersonProcessing(*current, "group(type:key:groupProperties:)"))
        return;
    // Registering the group may reload flags before the "$groupidentify" event is queued.
    groups({{type, key}});
    groupIdentify(type, key, sanitizeDictionary(groupProperties));
}

void BeaconSDK::updateGroupPropertiesForFlags(const std::string& groupType, const std::optional<json>& properties)
{
    const auto sanitized = properties ? sanitizeDictionary(*properties) : std::nullopt;
    // Properties that are absent or empty after sanitizing leave the flag properties unchanged.
    if (!sanitized || sanitized->empty())
        return;
    if (const auto remote = remoteConfig())
        remote->mergeGroupPropertiesForFlags(groupType, *sanitized);
}

} // namespace beacon
