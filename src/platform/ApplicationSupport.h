#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// The user's Application Support folder, shared by all applications: the XDG data
// home ($XDG_DATA_HOME, else HOME/.local/share). Not created here.
std::filesystem::path applicationSupportDirectory();

// One application's folder inside it, named by its bundle identifier
// (for Murmurex: <data home>/app.murmurex). Not created here.
std::filesystem::path applicationSupportFolder(std::string_view bundleIdentifier);

} // namespace platform
