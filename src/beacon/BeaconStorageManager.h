#pragma once

#include "beacon/BeaconConfig.h"
#include "beacon/BeaconStorage.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace beacon {

class TimeBasedEpochGenerator;

// The client's identity: the anonymous id made on first use, the distinct id events
// go out under (the anonymous id until a user is identified), the identified marker
// and the person-processing marker. Each is cached after its first read, kept in
// storage, and guarded by a lock of its own.
//
// Any thread may call. Lock order: identified before distinct before anonymous
// (identified may also take anonymous directly); the person-processing lock is
// never held with another; reset takes one lock at a time. The file work of a value
// runs under its lock, so racing first reads make one anonymous id, not two.
class BeaconStorageManager {
public:
    // Builds its own storage over the configuration's folder and takes the
    // configuration's anonymous-id function as it is now.
    explicit BeaconStorageManager(const BeaconConfig& config);
    // The same with the generator that makes new anonymous ids (tests).
    BeaconStorageManager(const BeaconConfig& config, TimeBasedEpochGenerator& generator);
    virtual ~BeaconStorageManager() = default;
    BeaconStorageManager(const BeaconStorageManager&) = delete;
    BeaconStorageManager& operator=(const BeaconStorageManager&) = delete;

    virtual std::string getAnonymousId();
    virtual void setAnonymousId(const std::string& id);
    // The stored distinct id (read from its file once per construction or reset),
    // else the anonymous id.
    virtual std::string getDistinctId();
    virtual void setDistinctId(const std::string& id);
    // The stored marker, else whether the distinct id differs from the anonymous id.
    virtual bool isIdentified();
    virtual void setIdentified(bool value);
    // The stored marker, else false.
    virtual bool isPersonProcessing();
    // Writes only when the value changes.
    virtual void setPersonProcessing(bool value);
    // Forgets the cached values (the anonymous id only unless `keepAnonymousId`);
    // with `deleteFiles` also deletes their files.
    virtual void reset(bool keepAnonymousId, bool deleteFiles);

    const std::shared_ptr<BeaconStorage>& storage() const { return storage_; }

private:
    // With anonLock_ held.
    std::string anonymousIdLocked();
    // With distinctLock_ held.
    std::string distinctIdLocked();

    std::shared_ptr<BeaconStorage> storage_;
    TimeBasedEpochGenerator& generator_;
    std::mutex anonLock_;
    std::mutex distinctLock_;
    std::mutex identifiedLock_;
    std::mutex personProcessingLock_;
    BeaconConfig::AnonymousIdFunction idGen_;
    std::optional<std::string> distinctId_;
    bool cachedDistinctId_ = false;
    std::optional<std::string> anonymousId_;
    std::optional<bool> isIdentifiedValue_;
    std::optional<bool> personProcessingEnabled_;
};

} // namespace beacon
