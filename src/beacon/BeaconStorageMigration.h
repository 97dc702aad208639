#pragma once

#include "beacon/BeaconEnvironment.h"

#include <filesystem>
#include <optional>
#include <string>

namespace beacon {

class BeaconConfig;

// Where BeaconStorage keeps its folder, and how files of earlier layouts move into
// it: from the base folder (the layout before one folder per API key) and, with an
// app group, from the legacy per-bundle folder into the group's container.
//
// Unlike a plain copy-then-delete, every move here keeps the source until its
// content is safely in place (files are copied atomically), queue folders that
// exist on both sides are merged file by file (a name taken on the target side
// gets the next free queue name), and nothing moves when source and target are the
// same folder.
class BeaconStorageMigration {
public:
    explicit BeaconStorageMigration(const BeaconConfig& config);

    // The app-group folder when one is configured and the platform gives its
    // container (merging the legacy folder into it first), else Application Support
    // / bundle identifier. Without Application Support the temporary folder stands
    // in; without a bundle identifier the name "Beacon".
    std::filesystem::path chooseBaseFolder() const;
    // The API key as a folder name: "/" becomes "_"; "." and ".." name no folder
    // (the key folder is then the base folder itself).
    std::string keyFolderName() const;
    // Moves each key's file or folder from the base folder into `appFolder`.
    void migrateFromBaseFolder(const std::filesystem::path& appFolder) const;

    // The next name after `name` in queue order that is free in `folder`: a queue
    // file name (seconds since 1970 as shortest decimal text) moves up by the
    // smallest step; any other name gets "-1", "-2", ... appended.
    static std::string freeQueueName(const std::filesystem::path& folder, const std::string& name);
    // A folder as a file URL, e.g. "file:///home/u/Application%20Support/app/".
    static std::string folderUrlText(const std::filesystem::path& folder);

private:
    void mergeLegacyFolder(const std::filesystem::path& legacyBase, const std::filesystem::path& base) const;

    BeaconEnvironment environment_;
    std::optional<std::string> appGroupIdentifier_;
    std::string apiKey_;
};

} // namespace beacon
