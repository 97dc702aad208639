#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace beacon {

class BeaconConfig;

// The client's small persistent values, one JSON file per key in a folder per
// project API key (Application Support / bundle identifier / API key), which also
// holds the two queue folders. Construction chooses and creates the folder and
// moves in what earlier layouts left behind. No cache: every read goes to the file.
// Failures are diagnostics only; reads then give nothing.
class BeaconStorage {
public:
    enum class StorageKey {
        distinctId,
        anonymousId,
        queue,
        oldQeueue,
        replayQeueue,
        enabledFeatureFlags,
        enabledFeatureFlagPayloads,
        flags,
        groups,
        registerProperties,
        optOut,
        sessionReplay,
        isIdentified,
        personProcessingEnabled,
        remoteConfig,
        surveySeen,
        requestId,
        evaluatedAt,
        personPropertiesForFlags,
        groupPropertiesForFlags,
    };

    // Every key in declaration order.
    static const std::array<StorageKey, 20> allKeys;
    // The keys an app extension leaves behind when merging a legacy folder.
    static const std::array<StorageKey, 7> identityKeys;
    // The file (or folder) name, e.g. "beacon.distinctId".
    static std::string_view rawValue(StorageKey key);
    // The case name, as log lines write a key, e.g. "distinctId".
    static std::string_view caseName(StorageKey key);
    // Exactly the 20 raw values.
    static std::optional<StorageKey> keyFromRawValue(std::string_view rawValue);

    explicit BeaconStorage(const BeaconConfig& config);
    virtual ~BeaconStorage() = default;
    BeaconStorage(const BeaconStorage&) = delete;
    BeaconStorage& operator=(const BeaconStorage&) = delete;

    const std::filesystem::path& appFolderUrl() const { return appFolderUrl_; }
    // appFolderUrl / raw value: where a key's file, or a queue folder, lives.
    std::filesystem::path url(StorageKey key) const;

    // The file's bytes; nothing when it is missing or unreadable.
    virtual std::optional<std::string> getData(StorageKey key) const;
    // Replaces the file atomically with exactly `contents`; nothing deletes it.
    virtual void setData(StorageKey key, const std::optional<std::string>& contents);
    // The file as a JSON object or array; nothing when missing or not such JSON.
    virtual std::optional<nlohmann::json> getJSON(StorageKey key) const;
    // Stores an object or array as it is, any other value enclosed as
    // {raw value: value}; a value with no JSON form deletes the file.
    virtual void setJSON(StorageKey key, const nlohmann::json& json);
    // Deletes every key file except the queue folders and `evaluatedAt` (and
    // `anonymousId` when asked to keep it).
    virtual void reset(bool keepAnonymousId);
    // The stored text (directly, or enclosed in an object whose values are all texts).
    virtual std::optional<std::string> getString(StorageKey key) const;
    // The stored boolean (directly, or enclosed in an object whose values are all booleans).
    virtual std::optional<bool> getBool(StorageKey key) const;
    // The stored number (directly or enclosed), fractions cut off; nothing when it
    // is not a number or lies outside the signed 64-bit range.
    virtual std::optional<std::int64_t> getNumber(StorageKey key) const;

private:
    std::filesystem::path appFolderUrl_;
};

using StorageKey = BeaconStorage::StorageKey;

} // namespace beacon
