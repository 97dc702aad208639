#pragma once

#include "beacon/StoredGroups.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <optional>

namespace beacon {

class BeaconStorage;

// The registered properties and the groups that every event carries, as stored.
// Each is read from its key file on first use and then kept, so that a capture
// reads no file; the client's own writes go through here and update what is kept,
// and forget() makes the next read go to the files again (after a reset deleted
// them). Thread-safe.
class EventPropertiesCache {
public:
    explicit EventPropertiesCache(std::shared_ptr<BeaconStorage> storage);

    // An object; empty when nothing usable is stored.
    nlohmann::json registeredProperties() const;
    GroupMap groups() const;

    void storeRegisteredProperties(const nlohmann::json& properties);
    void storeGroups(const GroupMap& groups);
    void forget();

private:
    std::shared_ptr<BeaconStorage> storage_;
    // Held while a value is read or stored, so that forget() never races a read
    // that would keep what was just deleted.
    mutable std::mutex mutex_;
    mutable std::optional<nlohmann::json> registered_;
    mutable std::optional<GroupMap> groups_;
};

} // namespace beacon
