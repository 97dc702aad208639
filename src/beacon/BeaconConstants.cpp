/*
 * Keeps the wire SDK name and version in one process-wide record, created on first use and guarded
 * by a single mutex. Each getter returns a copy taken under the lock, and each setter moves its
 * argument in under the same lock.
 */
#include "beacon/BeaconConstants.h"

#include <mutex>

namespace beacon {

namespace {

struct Names {
    std::mutex mutex;
    std::string libName{beaconSdkName};
    std::string version{"3.40.0"};
};

Names& names()
{
    static Names instance;
    return instance;
}

} // namespace

std::string beaconLibName()
{
    std::lock_guard lock(names().mutex);
    return names().libName;
}

void setBeaconLibName(std::string name)
{
    std::lock_guard lock(names().mutex);
    names().libName = std::move(name);
}

std::string beaconVersion()
{
    std::lock_guard lock(names().mutex);
    return names().version;
}

void setBeaconVersion(std::string version)
{
    std::lock_guard lock(names().mutex);
    names().version = std::move(version);
}

} // namespace beacon
