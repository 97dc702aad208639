#pragma once

#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace beacon {

// The platform facts that decide where the client keeps its files. A
// configuration carries one (the running process's unless replaced), so that tests
// can point storage at a folder of their own.
struct BeaconEnvironment {
    // The user's Application Support folder; empty when unknown.
    std::filesystem::path applicationSupportDirectory;
    // The running program's bundle (identifier and path); may be null.
    std::shared_ptr<const platform::Bundle> mainBundle;
    // The container folder of a security application group; Linux has none, so the
    // process's environment answers nothing.
    std::function<std::optional<std::filesystem::path>(std::string_view groupIdentifier)> appGroupContainer;
    // The application's user defaults (the lifecycle integration keeps the last
    // seen version and build there); the standard ones when null.
    std::shared_ptr<platform::UserDefaults> userDefaults;

    // Application Support from the XDG data home, the process's main bundle, no app
    // groups, the standard user defaults.
    static BeaconEnvironment current();
};

} // namespace beacon
