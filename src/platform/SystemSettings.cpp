/*
 * Chooses, for a privacy anchor, the folder under home that stands in for that permission,
 * stepping up to an existing parent when that folder is missing.
 */
#include "platform/SystemSettings.h"

#include "platform/ContactsStore.h"

#include <system_error>

namespace platform {

std::filesystem::path privacyPaneFolder(std::string_view anchor, const std::filesystem::path& home)
{
    std::filesystem::path folder = home / "Library";
    if (anchor == SystemSettings::fullDiskAccessAnchor)
        folder = home / "Library" / "Messages";
    else if (anchor == SystemSettings::contactsAnchor)
        folder = ContactsStore::addressBookFolder(home);

    std::error_code error;
    // Climbs to the nearest existing parent. The has_relative_path and self-parent checks stop the
    // climb at the root, so "/a/b" with nothing existing ends at "/".
    while (!std::filesystem::is_directory(folder, error) && folder.has_relative_path() && folder != folder.parent_path())
        folder = folder.parent_path();
    return folder;
}

} // namespace platform
