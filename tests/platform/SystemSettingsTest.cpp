/*
 * Tests privacyPaneFolder, which maps a privacy-pane anchor to the folder under a home that it
 * guards, falling back to the nearest existing parent, Library, and then to the home itself.
 */
#include "platform/SystemSettings.h"

#include "fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(SystemSettings, EachAnchorOpensTheFolderItGuardsOrItsNearestExistingParent)
{
    fixtures::TempDir home;
    std::filesystem::create_directories(home / "Library/Messages");

    const struct {
        std::string_view anchor;
        const char* folder;
    } cases[] = {
        {platform::SystemSettings::fullDiskAccessAnchor, "Library/Messages"},
        // No Contacts store yet: the nearest folder that exists.
        {platform::SystemSettings::contactsAnchor, "Library"},
        {"", "Library"},
        {"Privacy_Camera", "Library"},
    };
    // Empty and unknown anchors get Library here too.
    for (const auto& c : cases)
        EXPECT_EQ(platform::privacyPaneFolder(c.anchor, home.path()), home / c.folder) << c.anchor;

    // Once the Contacts store exists, the same anchor opens it instead of Library.
    std::filesystem::create_directories(home / "Library/Application Support/AddressBook");
    EXPECT_EQ(platform::privacyPaneFolder(platform::SystemSettings::contactsAnchor, home.path()),
              home / "Library/Application Support/AddressBook");
}

TEST(SystemSettings, AHomeWithoutLibraryFallsBackToTheHomeFolder)
{
    fixtures::TempDir home;
    EXPECT_EQ(platform::privacyPaneFolder(platform::SystemSettings::fullDiskAccessAnchor, home.path()), home.path());
}

} // namespace
