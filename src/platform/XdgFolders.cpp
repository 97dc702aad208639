/*
 * Resolves the per-user data, config and cache folders from their XDG variables, falling back to
 * fixed paths under the home folder.
 */
#include "platform/XdgFolders.h"

#include "platform/HomeFolder.h"

#include <cstdlib>

namespace platform {

namespace {

std::filesystem::path fromVariable(const char* variable, const char* fallbackUnderHome)
{
    // An unset variable and an empty value both fall through to the home-based default.
    if (const char* value = std::getenv(variable); value && *value) {
        std::filesystem::path path(value);
        if (path.is_absolute())
            return path;
    }
    // homeFolder() is consulted only when the variable gives no usable path.
    return homeFolder() / fallbackUnderHome;
}

} // namespace

std::filesystem::path dataHomeFolder()
{
    return fromVariable("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path configHomeFolder()
{
    return fromVariable("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path cacheHomeFolder()
{
    return fromVariable("XDG_CACHE_HOME", ".cache");
}

} // namespace platform
