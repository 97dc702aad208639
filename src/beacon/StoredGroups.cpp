/*
 * Turns the stored groups value into a type-to-key map, all or nothing.
 */
#include "beacon/StoredGroups.h"

#include "beacon/BeaconStorage.h"

namespace beacon {

GroupMap groupsFromStoredValue(const std::optional<nlohmann::json>& stored)
{
    GroupMap groups;
    if (!stored || !stored->is_object())
        return groups;
    for (const auto& [type, key] : stored->items()) {
        // One non-text value throws away the entries already taken in, not just itself.
        if (!key.is_string())
            return {};
        groups.emplace(type, key.get<std::string>());
    }
    return groups;
}

GroupMap readStoredGroups(const BeaconStorage& storage)
{
    return groupsFromStoredValue(storage.getJSON(BeaconStorage::StorageKey::groups));
}

} // namespace beacon
