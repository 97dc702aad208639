/*
 * Caches the anonymous id, distinct id, identified flag and person-processing flag over
 * BeaconStorage, each behind its own mutex. Each value is loaded from disk on first use and
 * written through on every set. The distinct id falls back to the anonymous id, and the identified
 * flag falls back to comparing the two, so nested locks are taken in the order identified,
 * distinct, anonymous. reset clears the caches and, when asked, the files.
 */
#include "beacon/BeaconStorageManager.h"

#include "beacon/FileHelpers.h"
#include "beacon/TimeBasedEpochGenerator.h"

namespace beacon {

BeaconStorageManager::BeaconStorageManager(const BeaconConfig& config)
    : BeaconStorageManager(config, TimeBasedEpochGenerator::shared())
{
}

// idGen_ is the configuration's optional hook, which may replace each generated UUID before it
// becomes the anonymous id.
BeaconStorageManager::BeaconStorageManager(const BeaconConfig& config, TimeBasedEpochGenerator& generator)
    : storage_(std::make_shared<BeaconStorage>(config))
    , generator_(generator)
    , idGen_(config.getAnonymousId())
{
}

// The caller holds anonLock_. The id comes from the cache, then the stored file, then a new
// time-based UUID, which is stored so later runs reuse it.
std::string BeaconStorageManager::anonymousIdLocked()
{
    if (anonymousId_)
        return *anonymousId_;
    if (auto stored = storage_->getString(StorageKey::anonymousId)) {
        anonymousId_ = std::move(stored);
        return *anonymousId_;
    }
    const platform::Uuid uuid = generator_.nextUUID();
    const std::string id = (idGen_ ? idGen_(uuid) : uuid).uuidString();
    anonymousId_ = id;
    storage_->setJSON(StorageKey::anonymousId, id);
    return id;
}

std::string BeaconStorageManager::getAnonymousId()
{
    std::lock_guard lock(anonLock_);
    return anonymousIdLocked();
}

void BeaconStorageManager::setAnonymousId(const std::string& id)
{
    std::lock_guard lock(anonLock_);
    anonymousId_ = id;
    storage_->setJSON(StorageKey::anonymousId, id);
}

std::string BeaconStorageManager::distinctIdLocked()
{
    if (distinctId_)
        return *distinctId_;
    // cachedDistinctId_ limits the file read to once until reset; after a failed read the
    // anonymous id is returned without touching disk again.
    if (!cachedDistinctId_) {
        cachedDistinctId_ = true;
        if (auto stored = storage_->getString(StorageKey::distinctId)) {
            distinctId_ = std::move(stored);
            return *distinctId_;
        }
    }
    // Taken while distinctLock_ is held; the anonymous id is not cached as the distinct id, so a
    // later setAnonymousId changes what this returns.
    std::lock_guard lock(anonLock_);
    return anonymousIdLocked();
}

std::string BeaconStorageManager::getDistinctId()
{
    std::lock_guard lock(distinctLock_);
    return distinctIdLocked();
}

void BeaconStorageManager::setDistinctId(const std::string& id)
{
    std::lock_guard lock(distinctLock_);
    distinctId_ = id;
    storage_->setJSON(StorageKey::distinctId, id);
}

bool BeaconStorageManager::isIdentified()
{
    std::lock_guard lock(identifiedLock_);
    if (isIdentifiedValue_)
        return *isIdentifiedValue_;
    if (const auto stored = storage_->getBool(StorageKey::isIdentified)) {
        isIdentifiedValue_ = *stored;
        return *stored;
    }
    // Called with identifiedLock_ held; identified means the distinct id differs from the
    // anonymous id, and this result is cached but not stored.
    const std::string distinct = getDistinctId();
    const std::string anonymous = getAnonymousId();
    isIdentifiedValue_ = distinct != anonymous;
    return *isIdentifiedValue_;
}

void BeaconStorageManager::setIdentified(bool value)
{
    std::lock_guard lock(identifiedLock_);
    isIdentifiedValue_ = value;
    storage_->setJSON(StorageKey::isIdentified, value);
}

bool BeaconStorageManager::isPersonProcessing()
{
    std::lock_guard lock(personProcessingLock_);
    if (!personProcessingEnabled_)
        personProcessingEnabled_ = storage_->getBool(StorageKey::personProcessingEnabled).value_or(false);
    return *personProcessingEnabled_;
}

void BeaconStorageManager::setPersonProcessing(bool value)
{
    std::lock_guard lock(personProcessingLock_);
    // An unchanged value skips the write; a set before any read always writes, because the empty
    // cache never equals a value.
    if (personProcessingEnabled_ == value)
        return;
    personProcessingEnabled_ = value;
    storage_->setJSON(StorageKey::personProcessingEnabled, value);
}

// Each cache is cleared under its own lock in turn; without deleteFiles only the caches go, and
// the next reads reload the files.
void BeaconStorageManager::reset(bool keepAnonymousId, bool deleteFiles)
{
    {
        std::lock_guard lock(distinctLock_);
        distinctId_.reset();
        cachedDistinctId_ = false;
        if (deleteFiles)
            deleteSafely(storage_->url(StorageKey::distinctId));
    }
    if (!keepAnonymousId) {
        std::lock_guard lock(anonLock_);
        anonymousId_.reset();
        if (deleteFiles)
            deleteSafely(storage_->url(StorageKey::anonymousId));
    }
    {
        std::lock_guard lock(identifiedLock_);
        isIdentifiedValue_.reset();
        if (deleteFiles)
            deleteSafely(storage_->url(StorageKey::isIdentified));
    }
    {
        std::lock_guard lock(personProcessingLock_);
        personProcessingEnabled_.reset();
        if (deleteFiles)
            deleteSafely(storage_->url(StorageKey::personProcessingEnabled));
    }
}

} // namespace beacon
