#pragma once

#include <filesystem>

namespace platform {

// $XDG_DATA_HOME, else HOME/.local/share. A relative or empty value of the
// variable is ignored, as the XDG base-directory rules say.
std::filesystem::path dataHomeFolder();

// $XDG_CONFIG_HOME, else HOME/.config (same rule).
std::filesystem::path configHomeFolder();

// $XDG_CACHE_HOME, else HOME/.cache (same rule).
std::filesystem::path cacheHomeFolder();

} // namespace platform
