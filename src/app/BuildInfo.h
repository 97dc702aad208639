#pragma once

#include "platform/Bundle.h"

#include <memory>
#include <string>

namespace app {

// What the build system tells the program about itself.
struct BuildInfo {
    std::string version;
    std::string build;
    // The analytics project's key ("bcn_" and 43 letters and digits) and ingestion host.
    std::string analyticsKey;
    std::string analyticsHost;
};

const BuildInfo& buildInfo();

// The main bundle of this build: "Murmurex", "app.murmurex", version and build.
std::shared_ptr<const platform::Bundle> applicationBundle();

} // namespace app
