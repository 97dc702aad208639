/*
 * Maps each StorageKey to a file under the per-API-key folder and reads and writes small JSON
 * documents there. Writes wrap a scalar in a one-entry object keyed by its raw value, and the
 * typed getters accept either that object or a bare value through storedValue. Every read parses
 * the file again. Failures are logged and become nullopt. The constructor chooses, creates and
 * migrates the folder before any url is formed.
 */
#include "beacon/BeaconStorage.h"

#include "beacon/BeaconConfig.h"
#include "beacon/BeaconLog.h"
#include "beacon/BeaconStorageMigration.h"
#include "beacon/FileHelpers.h"
#include "platform/JSONSerialization.h"
#include "platform/WholeFile.h"

#include <cmath>

namespace beacon {

namespace fs = std::filesystem;

namespace {

struct KeyNames {
    StorageKey key;
    std::string_view rawValue;
    std::string_view caseName;
};

// Rows must stay in StorageKey declaration order, because namesOf indexes this array by the
// enumerator's value and allKeys copies it in this order.
constexpr std::array<KeyNames, 20> kKeys{{
    {StorageKey::distinctId, "beacon.distinctId", "distinctId"},
    {StorageKey::anonymousId, "beacon.anonymousId", "anonymousId"},
    {StorageKey::queue, "beacon.queueFolder", "queue"},
    {StorageKey::oldQeueue, "beacon.queue.plist", "oldQeueue"},
    {StorageKey::replayQeueue, "beacon.replayFolder", "replayQeueue"},
    {StorageKey::enabledFeatureFlags, "beacon.enabledFeatureFlags", "enabledFeatureFlags"},
    {StorageKey::enabledFeatureFlagPayloads, "beacon.enabledFeatureFlagPayloads", "enabledFeatureFlagPayloads"},
    {StorageKey::flags, "beacon.flags", "flags"},
    {StorageKey::groups, "beacon.groups", "groups"},
    {StorageKey::registerProperties, "beacon.registerProperties", "registerProperties"},
    {StorageKey::optOut, "beacon.optOut", "optOut"},
    {StorageKey::sessionReplay, "beacon.sessionReplay", "sessionReplay"},
    {StorageKey::isIdentified, "beacon.isIdentified", "isIdentified"},
    {StorageKey::personProcessingEnabled, "beacon.enabledPersonProcessing", "personProcessingEnabled"},
    {StorageKey::remoteConfig, "beacon.remoteConfig", "remoteConfig"},
    {StorageKey::surveySeen, "beacon.surveySeen", "surveySeen"},
    {StorageKey::requestId, "beacon.requestId", "requestId"},
    {StorageKey::evaluatedAt, "beacon.evaluatedAt", "evaluatedAt"},
    {StorageKey::personPropertiesForFlags, "beacon.personPropertiesForFlags", "personPropertiesForFlags"},
    {StorageKey::groupPropertiesForFlags, "beacon.groupPropertiesForFlags", "groupPropertiesForFlags"},
}};

const KeyNames& namesOf(StorageKey key)
{
    // A direct index with no search, valid because every enumerator has a row at its own position.
    return kKeys[static_cast<std::size_t>(key)];
}

// A stored value, directly or as the entry named by the key in an object whose
// values all pass `accepts`.
template <class Accepts>
const nlohmann::json* storedValue(const nlohmann::json& parsed, StorageKey key, Accepts accepts, bool requireAllValues)
{
    // A bare value of the wanted type is returned as it is, e.g. the string "abc" for getString.
    if (accepts(parsed))
        return &parsed;
    if (!parsed.is_object())
        return nullptr;
    // With requireAllValues, {"beacon.optOut": true, "x": 1} is rejected for booleans even though
    // the named entry is a boolean.
    if (requireAllValues)
        for (const auto& value : parsed)
            if (!accepts(value))
                return nullptr;
    // Otherwise the entry named by the key's raw value must exist and be accepted; the one-entry
    // object written by setJSON passes.
    const auto found = parsed.find(BeaconStorage::rawValue(key));
    if (found == parsed.end() || !accepts(*found))
        return nullptr;
    return &*found;
}

std::optional<std::int64_t> toInt64(const nlohmann::json& value)
{
    if (value.is_number_integer()) {
        // An unsigned value above INT64_MAX does not fit and gives nullopt.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // Fractions are cut toward zero, e.g. -2.7 becomes -2 and 3.9 becomes 3.
        const double number = std::trunc(value.get<double>());
        // 2^63 itself does not fit; -2^63 does.
        if (!std::isfinite(number) || number >= 9223372036854775808.0 || number < -9223372036854775808.0)
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

} // namespace

// Built from the table, so its order and contents match kKeys.
const std::array<StorageKey, 20> BeaconStorage::allKeys = [] {
    std::array<StorageKey, 20> keys{};
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        keys[i] = kKeys[i].key;
    return keys;
}();

const std::array<StorageKey, 7> BeaconStorage::identityKeys{
    StorageKey::distinctId,
    StorageKey::anonymousId,
    StorageKey::isIdentified,
    StorageKey::groups,
    StorageKey::registerProperties,
    StorageKey::personPropertiesForFlags,
    StorageKey::groupPropertiesForFlags,
};

std::string_view BeaconStorage::rawValue(StorageKey key)
{
    return namesOf(key).rawValue;
}

std::string_view BeaconStorage::caseName(StorageKey key)
{
    return namesOf(key).caseName;
}

std::optional<StorageKey> BeaconStorage::keyFromRawValue(std::string_view rawValue)
{
    // A linear search with an exact, case-sensitive match.
    for (const auto& names : kKeys)
        if (names.rawValue == rawValue)
            return names.key;
    return std::nullopt;
}

BeaconStorage::BeaconStorage(const BeaconConfig& config)
{
    // The folder is chosen, then created, then migrated into, so the migration always writes into
    // an existing directory.
    const BeaconStorageMigration migration(config);
    const fs::path base = migration.chooseBaseFolder();
    appFolderUrl_ = base / migration.keyFolderName();
    createDirectoryIfNeeded(appFolderUrl_);
    migration.migrateFromBaseFolder(appFolderUrl_);
}

fs::path BeaconStorage::url(StorageKey key) const
{
    return appFolderUrl_ / rawValue(key);
}

std::optional<std::string> BeaconStorage::getData(StorageKey key) const
{
    std::error_code error;
    auto data = platform::readWholeFile(url(key), error);
    // A missing file is the normal not-stored case and goes unlogged; any other read error is
    // logged.
    if (!data && error != std::errc::no_such_file_or_directory)
        beaconLog("Error reading data from key " + std::string(caseName(key)) + ": " + error.message());
    return data;
}

void BeaconStorage::setData(StorageKey key, const std::optional<std::string>& contents)
{
    // An absent value deletes the file instead of writing one.
    if (!contents) {
        deleteSafely(url(key));
        return;
    }
    // Linux has no excluded-from-backup marker to set; the write itself is atomic.
    if (const auto error = platform::writeFileAtomically(url(key), *contents))
        beaconLog("Failed to write data for key '" + std::string(caseName(key)) + "' error: " + error.message());
}

std::optional<nlohmann::json> BeaconStorage::getJSON(StorageKey key) const
{
    const auto data = getData(key);
    if (!data)
        return std::nullopt;
    std::string error;
    auto parsed = platform::JSONSerialization::jsonObject(*data, false, &error);
    // A parse failure is logged and passed on as nullopt.
    if (!parsed)
        beaconLog("Failed to serialize key '" + std::string(caseName(key)) + "' error: " + error);
    return parsed;
}

void BeaconStorage::setJSON(StorageKey key, const nlohmann::json& json)
{
    // Objects and arrays are stored as they are; a scalar such as 42 for requestId is stored as
    // {"beacon.requestId": 42}, which storedValue later unwraps.
    const nlohmann::json document = json.is_structured() ? json : nlohmann::json{{std::string(rawValue(key)), json}};
    std::string error;
    auto data = platform::JSONSerialization::data(document, &error);
    // A serialization failure leaves data empty, and setData then deletes the file.
    if (!data)
        beaconLog("Failed to serialize key '" + std::string(caseName(key)) + "' error: " + error);
    setData(key, data);
}

void BeaconStorage::reset(bool keepAnonymousId)
{
    // distinctId and, unless kept, anonymousId go first; the loop covers the rest except queue,
    // replayQeueue and evaluatedAt.
    deleteSafely(url(StorageKey::distinctId));
    if (!keepAnonymousId)
        deleteSafely(url(StorageKey::anonymousId));
    for (const auto key : {StorageKey::oldQeueue, StorageKey::flags, StorageKey::enabledFeatureFlags,
             StorageKey::enabledFeatureFlagPayloads, StorageKey::groups, StorageKey::registerProperties, StorageKey::optOut,
             StorageKey::sessionReplay, StorageKey::isIdentified, StorageKey::personProcessingEnabled,
             StorageKey::remoteConfig, StorageKey::surveySeen, StorageKey::requestId,
             StorageKey::personPropertiesForFlags, StorageKey::groupPropertiesForFlags})
        deleteSafely(url(key));
}

std::optional<std::string> BeaconStorage::getString(StorageKey key) const
{
    const auto parsed = getJSON(key);
    if (!parsed)
        return std::nullopt;
    // A string needs every value of an enclosing object to be a string.
    const auto* value = storedValue(*parsed, key, [](const nlohmann::json& v) { return v.is_string(); }, true);
    return value ? std::optional<std::string>(value->get<std::string>()) : std::nullopt;
}

std::optional<bool> BeaconStorage::getBool(StorageKey key) const
{
    const auto parsed = getJSON(key);
    if (!parsed)
        return std::nullopt;
    const auto* value = storedValue(*parsed, key, [](const nlohmann::json& v) { return v.is_boolean(); }, true);
    return value ? std::optional<bool>(value->get<bool>()) : std::nullopt;
}

std::optional<std::int64_t> BeaconStorage::getNumber(StorageKey key) const
{
    const auto parsed = getJSON(key);
    if (!parsed)
        return std::nullopt;
    // Unlike strings and booleans, a number may sit in an object whose other values have any type;
    // only the named entry must be numeric.
    const auto* value = storedValue(*parsed, key, [](const nlohmann::json& v) { return v.is_number(); }, false);
    return value ? toInt64(*value) : std::nullopt;
}

} // namespace beacon
