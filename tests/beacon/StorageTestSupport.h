/*
 * Gives one test a temporary folder containing an application-support tree and per-group container
 * folders. It builds BeaconConfig and BeaconEnvironment values whose storage, bundle and user
 * defaults point into that folder. The environment's group-container lookup answers only for names
 * listed in groups, so a test decides which containers exist by editing that field. Free helpers
 * write, read and list files for assertions on what ends up on disk.
 */
#pragma once

#include "beacon/BeaconConfig.h"
#include "fixtures/TempDir.h"
#include "platform/UserDefaults.h"
#include "platform/WholeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A private Application Support folder (and app-group containers) for one test,
// and configurations that keep their storage there.
class StorageSandbox {
public:
    // Every path is derived from dir_, the temporary directory.
    std::filesystem::path applicationSupport() const { return dir_ / "Application Support"; }
    // Application Support / bundle identifier: the base folder without an app group.
    std::filesystem::path baseFolder() const { return applicationSupport() / bundleIdentifier; }
    // Returns the path whether or not the folder has been created.
    std::filesystem::path groupContainer(const std::string& group) const { return dir_ / "Group Containers" / group; }
    const std::filesystem::path& root() const { return dir_.path(); }

    std::shared_ptr<beacon::BeaconConfig> config(const std::string& apiKey = "bcn_test") const
    {
        // Uses a fixed loopback address rather than a running server's URL; only the environment
        // comes from this sandbox.
        auto config = std::make_shared<beacon::BeaconConfig>(apiKey, "http://127.0.0.1:8719");
        config->setEnvironment(environment());
        return config;
    }

    beacon::BeaconEnvironment environment() const
    {
        // The bundle is rebuilt on each call from the current bundleIdentifier and bundlePath, so
        // changing those fields affects only environments built later.
        auto bundle = std::make_shared<platform::Bundle>(platform::Bundle::Info{
            .name = "Murmurex", .identifier = bundleIdentifier, .path = bundlePath});
        return beacon::BeaconEnvironment{
            .applicationSupportDirectory = applicationSupport(),
            .mainBundle = std::move(bundle),
            .appGroupContainer = [this](std::string_view group) -> std::optional<std::filesystem::path> {
                // The lambda captures this and reads groups when it is called. The environment
                // therefore must not outlive the sandbox, and it sees any later edits to groups.
                if (std::find(groups.begin(), groups.end(), group) == groups.end())
                    return std::nullopt;
                return groupContainer(std::string(group));
            },
            .userDefaults = userDefaults_,
        };
    }

    // Also names baseFolder, so changing it moves that folder too.
    std::string bundleIdentifier = "app.murmurex";
    std::filesystem::path bundlePath = "/opt/Murmurex.app";
    // App groups whose container the platform gives.
    std::vector<std::string> groups;

private:
    // Must stay declared before userDefaults_, whose initializer uses it, because members are
    // initialized in declaration order.
    fixtures::TempDir dir_;
    // One instance per sandbox, as a process has one.
    std::shared_ptr<platform::UserDefaults> userDefaults_ = std::make_shared<platform::UserDefaults>(dir_ / "defaults.json");
};

inline void writeFile(const std::filesystem::path& path, const std::string& content)
{
    std::filesystem::create_directories(path.parent_path());
    // Success is a falsy result. Being a fatal gtest assertion, a failure returns only from this
    // helper, and the caller keeps running.
    ASSERT_FALSE(platform::writeFileAtomically(path, content));
}

inline std::optional<std::string> readFile(const std::filesystem::path& path)
{
    // Any error code is discarded; callers see only the optional result.
    std::error_code error;
    return platform::readWholeFile(path, error);
}

// Every file and folder under `folder`, as relative paths, sorted.
inline std::vector<std::string> treeOf(const std::filesystem::path& folder)
{
    std::vector<std::string> entries;
    // A missing folder yields an empty list, because recursive_directory_iterator would throw on
    // it.
    if (!std::filesystem::exists(folder))
        return entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        entries.push_back(std::filesystem::relative(entry.path(), folder).string() + (entry.is_directory() ? "/" : ""));
    // Sorted because directory iteration order is unspecified.
    std::sort(entries.begin(), entries.end());
    return entries;
}
