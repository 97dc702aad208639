/*
 * Checks the file helpers against a fresh temporary folder: deleteSafely on files, nested folders,
 * dangling links and undeletable paths; createDirectoryIfNeeded on new, existing and blocked
 * paths; and directoryExists on each kind of entry. Each test captures the Beacon log, so an empty
 * log means no helper reported a failure.
 */
#include "beacon/FileHelpers.h"

#include "BeaconLogCapture.h"
#include "fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using beacon::createDirectoryIfNeeded;
using beacon::deleteSafely;
using beacon::directoryExists;

namespace {

// Creates or truncates the file and writes the content, so a later check can tell a kept file from
// a recreated one.
void touch(const fs::path& path, const std::string& content = "x")
{
    std::ofstream(path) << content;
}

} // namespace

TEST(FileHelpers, DeleteSafelyRemovesFilesAndFoldersAndIgnoresMissingPaths)
{
    BeaconLogCapture log;
    fixtures::TempDir dir;
    touch(dir / "file");
    fs::create_directories(dir / "folder" / "inner");
    touch(dir / "folder" / "inner" / "f");
    // The link points at a path that never exists, so removing it must remove the link itself
    // without following it.
    fs::create_symlink(dir / "nowhere", dir / "dangling");

    // A missing path counts as nothing to do: no error line may appear for it.
    deleteSafely(dir / "missing");
    deleteSafely(dir / "file");
    // The folder still holds a nested file, so this only passes if the delete is recursive.
    deleteSafely(dir / "folder");
    deleteSafely(dir / "dangling");
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_TRUE(log.lines().empty());
}

TEST(FileHelpers, DeleteSafelyLogsAFailureInsteadOfThrowing)
{
    BeaconLogCapture log;
    // Even root cannot unlink a procfs entry.
    EXPECT_NO_THROW(deleteSafely("/proc/self/status"));
    // Only the prefix is matched because the system error text follows the path.
    const auto lines = log.linesStartingWith("[Beacon] Error trying to delete file /proc/self/status ");
    EXPECT_EQ(lines.size(), 1u);
}

TEST(FileHelpers, CreateDirectoryIfNeededMakesParentsAndLeavesWhatExists)
{
    BeaconLogCapture log;
    fixtures::TempDir dir;
    createDirectoryIfNeeded(dir / "a" / "b");
    EXPECT_TRUE(directoryExists(dir / "a" / "b"));
    touch(dir / "a" / "b" / "keep");
    // Calling again on an existing folder must leave its contents in place.
    createDirectoryIfNeeded(dir / "a" / "b");
    EXPECT_TRUE(fs::exists(dir / "a" / "b" / "keep"));
    touch(dir / "plain", "content");
    // An existing regular file is neither replaced nor reported.
    createDirectoryIfNeeded(dir / "plain");
    EXPECT_TRUE(fs::is_regular_file(dir / "plain"));
    EXPECT_TRUE(log.lines().empty());

    // The parent is a plain file, so creation fails and the system's message is logged instead of
    // an exception escaping.
    createDirectoryIfNeeded(dir / "plain" / "sub"); // a file in the way
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[Beacon] Error creating storage directory: Not a directory"});
}

TEST(FileHelpers, DirectoryExistsOnlyForFolders)
{
    fixtures::TempDir dir;
    touch(dir / "file");
    fs::create_directory(dir / "folder");
    // A link to a folder counts as a folder, so the check follows symbolic links.
    fs::create_directory_symlink(dir / "folder", dir / "link");
    struct Case {
        const char* name;
        bool expected;
    };
    for (const Case c : {Case{"file", false}, Case{"missing", false}, Case{"folder", true}, Case{"link", true}})
        EXPECT_EQ(directoryExists(dir / c.name), c.expected) << c.name;
}
