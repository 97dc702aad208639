/*
 * Fills an environment from the running process: its support folder, main bundle and standard user
 * defaults. The app-group lookup function is left empty.
 */
#include "beacon/BeaconEnvironment.h"

#include "platform/ApplicationSupport.h"

namespace beacon {

BeaconEnvironment BeaconEnvironment::current()
{
    return BeaconEnvironment{
        .applicationSupportDirectory = platform::applicationSupportDirectory(),
        .mainBundle = platform::mainBundle(),
        .appGroupContainer = {},
        .userDefaults = platform::UserDefaults::standard(),
    };
}

} // namespace beacon
