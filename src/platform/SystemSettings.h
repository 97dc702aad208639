#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// The Privacy & Security pane of the system settings, opened at one of its anchors.
// Here a pane is the folder that the permission guards, shown in the desktop's file
// manager, so that the user can see (and fix) what the app cannot read.
class SystemSettings {
public:
    // Full Disk Access: the Messages folder.
    static constexpr std::string_view fullDiskAccessAnchor = "Privacy_AllFiles";
    // Contacts: the AddressBook folder.
    static constexpr std::string_view contactsAnchor = "Privacy_Contacts";

    virtual ~SystemSettings() = default;
    // Opens the pane at the anchor; an empty anchor opens the pane itself. Failures are
    // silent, as a deep link that cannot be opened is.
    virtual void openPrivacyPane(std::string_view anchor) = 0;
};

// The folder that stands in for the pane at an anchor: Library/Messages for Full Disk
// Access, the AddressBook folder for Contacts, Library for the pane itself (and for an
// unknown anchor); when that folder is missing, its nearest existing parent.
std::filesystem::path privacyPaneFolder(std::string_view anchor, const std::filesystem::path& home);

} // namespace platform
