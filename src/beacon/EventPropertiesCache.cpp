/*
 * Keeps the registered properties and groups in memory after the first read from storage. Every
 * store writes to storage first and then updates the kept copy. forget() clears both copies so the
 * next read goes back to storage. One mutex guards both copies and every storage call.
 */
#include "beacon/EventPropertiesCache.h"

#include "beacon/BeaconStorage.h"

namespace beacon {

using Key = BeaconStorage::StorageKey;

EventPropertiesCache::EventPropertiesCache(std::shared_ptr<BeaconStorage> storage)
    : storage_(std::move(storage))
{
}

nlohmann::json EventPropertiesCache::registeredProperties() const
{
    std::lock_guard lock(mutex_);
    if (!registered_) {
        auto stored = storage_->getJSON(Key::registerProperties);
        // A missing or non-object stored value becomes an empty object, and that object is kept
        // too, so storage is not read again until forget().
        registered_ = stored && stored->is_object() ? std::move(*stored) : nlohmann::json::object();
    }
    return *registered_;
}

GroupMap EventPropertiesCache::groups() const
{
    std::lock_guard lock(mutex_);
    if (!groups_)
        groups_ = readStoredGroups(*storage_);
    return *groups_;
}

void EventPropertiesCache::storeRegisteredProperties(const nlohmann::json& properties)
{
    std::lock_guard lock(mutex_);
    storage_->setJSON(Key::registerProperties, properties);
    registered_ = properties;
}

void EventPropertiesCache::storeGroups(const GroupMap& groups)
{
    std::lock_guard lock(mutex_);
    storage_->setJSON(Key::groups, nlohmann::json(groups));
    groups_ = groups;
}

void EventPropertiesCache::forget()
{
    std::lock_guard lock(mutex_);
    registered_.reset();
    groups_.reset();
}

} // namespace beacon
