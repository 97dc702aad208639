/*
 * Takes HOME when it is set and non-empty, otherwise the password database entry for the real user
 * id, and falls back to the root folder when both fail.
 */
#include "platform/HomeFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform {

std::filesystem::path homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;

    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the limit is indeterminate; 16384 bytes is used then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return "/";
}

} // namespace platform
