/*
 * Maps the Application Support folder onto the XDG data home; one application's folder appends its
 * bundle identifier.
 */
#include "platform/ApplicationSupport.h"

#include "platform/XdgFolders.h"

namespace platform {

std::filesystem::path applicationSupportDirectory()
{
    return dataHomeFolder();
}

std::filesystem::path applicationSupportFolder(std::string_view bundleIdentifier)
{
    return applicationSupportDirectory() / bundleIdentifier;
}

} // namespace platform
