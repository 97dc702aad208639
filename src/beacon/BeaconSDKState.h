#pragma once

// What the analytics object's setup builds, shared by the files that implement it.

#include "beacon/BeaconApi.h"
#include "beacon/BeaconContext.h"
#include "beacon/BeaconQueue.h"
#include "beacon/BeaconRemoteConfig.h"
#include "beacon/BeaconSDK.h"
#include "beacon/BeaconStorage.h"
#include "beacon/BeaconStorageManager.h"
#include "beacon/EventPropertiesCache.h"
#include "beacon/Reachability.h"

#include <memory>

namespace beacon {

// Everything setup builds. Published whole once setup is complete and never
// changed afterwards; close() withdraws it, and whoever still holds it keeps
// working on objects that stay alive until the last holder lets go.
struct BeaconSDK::State {
    std::shared_ptr<BeaconConfig> config;
    std::shared_ptr<platform::MainExecutor> mainExecutor;
    std::shared_ptr<BeaconStorage> storage;
    // The registered properties and groups of every event, kept in memory.
    std::shared_ptr<EventPropertiesCache> eventProperties;
    std::shared_ptr<BeaconApi> api;
    // The identity store this state was set up with. Close takes it out of the
    // configuration; a capture still holding this state keeps using it.
    std::shared_ptr<BeaconStorageManager> storageManager;
    std::shared_ptr<BeaconRemoteConfig> remoteConfig;
    std::shared_ptr<Reachability> reachability;
    std::shared_ptr<BeaconContext> context;
    std::shared_ptr<BeaconQueue> queue;
    std::shared_ptr<BeaconQueue> replayQueue;
};

} // namespace beacon
