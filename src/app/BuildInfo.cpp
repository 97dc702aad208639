/*
 * Builds the fixed build facts from compile-time macros once, on first call, and describes the
 * running program as a bundle.
 */
#include "app/BuildInfo.h"

#include <filesystem>
#include <system_error>

namespace app {

const BuildInfo& buildInfo()
{
    static const BuildInfo info{
        .version = MURMUREX_VERSION,
        .build = MURMUREX_BUILD_NUMBER,
        .analyticsKey = MURMUREX_ANALYTICS_KEY,
        .analyticsHost = MURMUREX_ANALYTICS_HOST,
    };
    return info;
}

std::shared_ptr<const platform::Bundle> applicationBundle()
{
    std::error_code error;
    // On Linux /proc/self/exe names the running executable; if reading it fails, the bundle path
    // is left empty rather than throwing.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return std::make_shared<const platform::Bundle>(platform::Bundle::Info{
        .name = "Murmurex",
        .identifier = "app.murmurex",
        .version = buildInfo().version,
        .build = buildInfo().build,
        .path = error ? std::filesystem::path() : executable.parent_path(),
    });
}

} // namespace app
