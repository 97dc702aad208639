/*
 * Tests the storage migration that runs when BeaconStorage is constructed. Key files and queue
 * folders left directly in the base folder are moved into a key folder named after the configured
 * key, with clashing queue entries renamed rather than lost. The tests also cover moving a legacy
 * folder into an app group container, the choice of base folder when Application Support or the
 * bundle identifier is missing, key names that try to leave the base folder, and the freeQueueName
 * and folderUrlText helpers.
 */
#include "beacon/BeaconStorage.h"
#include "beacon/BeaconStorageMigration.h"

#include "BeaconLogCapture.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using beacon::BeaconStorage;
using beacon::BeaconStorageMigration;
using beacon::StorageKey;

using Tree = std::vector<std::string>;

TEST(BeaconStorageMigration, MovesKeyFilesOfTheOldLayoutIntoTheKeyFolder)
{
    StorageSandbox sandbox;
    const auto base = sandbox.baseFolder();
    writeFile(base / "beacon.optOut", R"({"beacon.optOut":true})");
    writeFile(base / "beacon.distinctId", R"({"beacon.distinctId":"old"})");
    writeFile(base / "bcn_test" / "beacon.distinctId", R"({"beacon.distinctId":"new"})");
    writeFile(base / "beacon.queueFolder" / "1700000000.5", "e1");
    writeFile(base / "beacon.queueFolder" / "1700000001.25", "e2");
    writeFile(base / "unrelated.txt", "stays");

    BeaconLogCapture log;
    BeaconStorage storage(*sandbox.config());
    // Old key files and queue entries move under the key folder, while the unrelated file stays in
    // the base folder.
    EXPECT_EQ(treeOf(base), (Tree{"bcn_test/", "bcn_test/beacon.distinctId", "bcn_test/beacon.optOut",
                                "bcn_test/beacon.queueFolder/", "bcn_test/beacon.queueFolder/1700000000.5",
                                "bcn_test/beacon.queueFolder/1700000001.25", "unrelated.txt"}));
    EXPECT_EQ(storage.getBool(StorageKey::optOut), true);
    EXPECT_EQ(storage.getString(StorageKey::distinctId), "new"); // the per-key file wins
    // A normal migration logs nothing.
    EXPECT_TRUE(log.lines().empty());
}

TEST(BeaconStorageMigration, MergesQueueFoldersThatExistOnBothSides)
{
    StorageSandbox sandbox;
    const auto base = sandbox.baseFolder();
    writeFile(base / "beacon.queueFolder" / "1700000000.5", "old-a");
    writeFile(base / "beacon.queueFolder" / "1700000002.0", "old-b");
    writeFile(base / "beacon.replayFolder" / "1700000003.0", "old-replay");
    writeFile(base / "bcn_test" / "beacon.queueFolder" / "1700000000.5", "new-a");
    writeFile(base / "bcn_test" / "beacon.queueFolder" / "1700000009.0", "new-b");

    BeaconStorage storage(*sandbox.config());
    const auto queue = storage.url(StorageKey::queue);
    // Called after migration, freeQueueName shows which name comes next after the renamed entry.
    const auto renamed = BeaconStorageMigration::freeQueueName(queue, "1700000000.5");
    // The clashing old entry gets a new name that sorts right after the kept new one, and entries
    // without a clash keep their names.
    EXPECT_EQ(treeOf(queue), (Tree{"1700000000.5", "1700000000.5000002", "1700000002.0", "1700000009.0"}));
    EXPECT_EQ(readFile(queue / "1700000000.5"), "new-a");
    EXPECT_EQ(readFile(queue / "1700000000.5000002"), "old-a"); // nothing lost, still in time order
    EXPECT_EQ(readFile(queue / "1700000002.0"), "old-b");
    // The replay folder is moved the same way as the queue folder.
    EXPECT_EQ(readFile(storage.url(StorageKey::replayQeueue) / "1700000003.0"), "old-replay");
    EXPECT_FALSE(fs::exists(base / "beacon.queueFolder"));
    EXPECT_FALSE(fs::exists(base / "beacon.replayFolder"));
    EXPECT_EQ(renamed, "1700000000.5000005"); // the next free one after that
}

TEST(BeaconStorageMigration, NeverRunsWhenTheKeyFolderIsTheBaseFolder)
{
    // An empty key, "." and ".." all make the key folder the base folder itself, so nothing moves
    // and the old files are still read in place.
    for (const std::string key : {"", ".", ".."}) {
        StorageSandbox sandbox;
        const auto base = sandbox.baseFolder();
        writeFile(base / "beacon.optOut", R"({"beacon.optOut":true})");
        writeFile(base / "beacon.queueFolder" / "1700000000.5", "e");
        BeaconStorage storage(*sandbox.config(key));
        EXPECT_EQ(storage.appFolderUrl().lexically_normal(), (base / "").lexically_normal());
        EXPECT_EQ(treeOf(base), (Tree{"beacon.optOut", "beacon.queueFolder/", "beacon.queueFolder/1700000000.5"}));
        EXPECT_EQ(storage.getBool(StorageKey::optOut), true);
    }
}

TEST(BeaconStorageMigration, KeepsASourceThatCouldNotBeCopied)
{
    StorageSandbox sandbox;
    const auto base = sandbox.baseFolder();
    fs::create_directories(base);
    // A dangling symlink exists but cannot be copied, so the source is kept, nothing appears at
    // the target, and one log line gives the path and the system error.
    fs::create_symlink(base / "missing-target", base / "beacon.optOut"); // present but unreadable
    BeaconLogCapture log;
    BeaconStorage storage(*sandbox.config());
    EXPECT_TRUE(fs::is_symlink(base / "beacon.optOut"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(storage.url(StorageKey::optOut))));
    EXPECT_EQ(log.lines(), Tree{"[Beacon] Error during storage migration for file beacon.optOut at path "
                                + (base / "beacon.optOut").string() + ": No such file or directory"});
}

TEST(BeaconStorageMigration, KeyFolderNamesCannotLeaveTheBaseFolder)
{
    StorageSandbox sandbox;
    BeaconStorage storage(*sandbox.config("a/../../b"));
    // Slashes in the key become underscores, so the key folder always stays directly inside the
    // base folder.
    EXPECT_EQ(storage.appFolderUrl(), sandbox.baseFolder() / "a_.._.._b");
}

TEST(BeaconStorageMigration, FallsBackWithoutApplicationSupportOrBundleIdentifier)
{
    StorageSandbox sandbox;
    sandbox.bundleIdentifier = "";
    auto config = sandbox.config();
    // With an empty bundle identifier the base folder becomes a "Beacon" folder in Application
    // Support.
    EXPECT_EQ(BeaconStorage(*config).appFolderUrl(), sandbox.applicationSupport() / "Beacon" / "bcn_test");

    auto environment = config->environment();
    environment.applicationSupportDirectory.clear();
    environment.mainBundle = nullptr;
    config->setEnvironment(environment);
    // Without Application Support and without a main bundle, the base folder falls back to a
    // "Beacon" folder in the temporary directory.
    EXPECT_EQ(BeaconStorageMigration(*config).chooseBaseFolder(), fs::temp_directory_path() / "Beacon");
}

namespace {

// bundlePath decides whether the process counts as an extension or the main app, distinctIdMerged
// whether identity keys come over, and announcement is the expected log suffix.
struct LegacyCase {
    const char* name;
    const char* bundlePath;
    bool distinctIdMerged;
    const char* announcement;
};

class LegacyMerge : public ::testing::TestWithParam<LegacyCase> {};

} // namespace

TEST_P(LegacyMerge, MovesTheLegacyFolderIntoTheGroupContainer)
{
    const auto& c = GetParam();
    StorageSandbox sandbox;
    sandbox.bundlePath = c.bundlePath;
    sandbox.groups = {"group.murmurex"};
    // The legacy folder and the group's own folder sit side by side in the container's Application
    // Support.
    const auto legacyBase = sandbox.groupContainer("group.murmurex") / "Library/Application Support";
    const auto legacy = legacyBase / "app.murmurex";
    writeFile(legacy / "beacon.distinctId", R"({"beacon.distinctId":"legacy"})");
    writeFile(legacy / "beacon.optOut", R"({"beacon.optOut":true})");
    writeFile(legacy / "bcn_test" / "beacon.queueFolder" / "1700000000.5", "queued");
    const auto groupFolder = legacyBase / "group.murmurex";
    // An entry already in the group folder forces a renamed queue entry during the merge.
    writeFile(groupFolder / "bcn_test" / "beacon.queueFolder" / "1700000000.5", "already there");

    auto config = sandbox.config();
    config->setAppGroupIdentifier("group.murmurex");
    BeaconLogCapture log;
    BeaconStorage storage(*config);

    EXPECT_EQ(storage.appFolderUrl(), groupFolder / "bcn_test");
    EXPECT_FALSE(fs::exists(legacy));
    EXPECT_EQ(storage.getBool(StorageKey::optOut), true);
    // Only a merge from the main app carries identity keys such as the distinct id; an extension
    // skips them.
    EXPECT_EQ(storage.getString(StorageKey::distinctId), c.distinctIdMerged ? std::optional<std::string>("legacy") : std::nullopt);
    // Both queue entries survive: the one already there keeps its name and the legacy one is
    // renamed after it.
    EXPECT_EQ(treeOf(storage.url(StorageKey::queue)), (Tree{"1700000000.5", "1700000000.5000002"}));
    const std::string url = BeaconStorageMigration::folderUrlText(legacy);
    EXPECT_EQ(log.lines(), (Tree{"[Beacon] Legacy folder found at " + url + c.announcement,
                               "[Beacon] Successfully migrated and removed legacy folder at " + url}));
    // The logged folder URL percent-encodes the space in "Application Support".
    EXPECT_NE(url.find("Application%20Support"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BeaconStorageMigration, LegacyMerge,
    ::testing::Values(LegacyCase{"Extension", "/opt/Murmurex.app/Contents/PlugIns/Widget.appex", false,
                          ", merging from extension... (skipping 7 identity keys)"},
        LegacyCase{"MainApp", "/opt/Murmurex.app", true, ", merging from main app... (migrating all keys)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BeaconStorageMigration, LegacyMergeNeverRunsOntoItself)
{
    // When the legacy folder is the group folder itself, the legacy merge is skipped, so an
    // extension path cannot drop identity files.
    StorageSandbox sandbox;
    sandbox.groups = {"app.murmurex"}; // group named like the bundle: legacy folder is the group folder
    const auto groupFolder = sandbox.groupContainer("app.murmurex") / "Library/Application Support/app.murmurex";
    writeFile(groupFolder / "beacon.distinctId", R"({"beacon.distinctId":"kept"})");
    sandbox.bundlePath = "/x/Widget.appex"; // would delete identity files if it merged
    auto config = sandbox.config();
    config->setAppGroupIdentifier("app.murmurex");
    BeaconStorage storage(*config);
    EXPECT_EQ(storage.appFolderUrl(), groupFolder / "bcn_test");
    EXPECT_EQ(storage.getString(StorageKey::distinctId), "kept"); // moved from the base folder as usual
}

TEST(BeaconStorageMigration, AppGroupWithoutContainerUsesApplicationSupport)
{
    StorageSandbox sandbox;
    auto config = sandbox.config();
    // A group without a container falls back to the usual base folder.
    config->setAppGroupIdentifier("group.unknown");
    EXPECT_EQ(BeaconStorage(*config).appFolderUrl(), sandbox.baseFolder() / "bcn_test");
}

TEST(BeaconStorageMigration, FreeQueueNamesFollowTheNameOrder)
{
    StorageSandbox sandbox;
    const auto folder = sandbox.root() / "q";
    writeFile(folder / "1700000000.0", "");
    writeFile(folder / "1700000000.0000002", "");
    writeFile(folder / "x", "");
    // Numeric names move upward through values until one is free, so the existing .0000002 is
    // skipped.
    EXPECT_EQ(BeaconStorageMigration::freeQueueName(folder, "1700000000.0"), "1700000000.0000005");
    EXPECT_EQ(BeaconStorageMigration::freeQueueName(folder, "12.5"), "12.500000000000002");
    // A non-numeric name gets a "-1" suffix instead.
    EXPECT_EQ(BeaconStorageMigration::freeQueueName(folder, "x"), "x-1");
    // The folder URL is a file URL with spaces and percent signs percent-encoded and a trailing
    // slash.
    EXPECT_EQ(BeaconStorageMigration::folderUrlText("/a b/c%"), "file:///a%20b/c%25/");
}
