/*
 * Tests the storage manager that keeps the anonymous id, the distinct id, the identified flag and
 * the person-processing flag over a per-key file store in a sandbox folder. Each key is a file in
 * the app folder holding a one-key JSON object, and the manager caches the values it reads until
 * reset forgets them. In the tests, reset(true, false) reloads the caches but keeps the files,
 * while reset(false, true) also removes the files. Further cases cover unreadable or wrongly typed
 * files, a path that can be neither read nor written, and threads racing to create the first
 * anonymous id or to reset.
 */
#include "beacon/BeaconStorageManager.h"

#include "beacon/TimeBasedEpochGenerator.h"

#include "BeaconLogCapture.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using beacon::BeaconStorageManager;
using beacon::StorageKey;

namespace {

// True only when the text parses as a UUID and prints back identically, so any other formatting
// fails.
bool looksLikeUuidText(const std::string& text)
{
    const auto uuid = platform::Uuid::fromString(text);
    return uuid && uuid->uuidString() == text;
}

} // namespace

TEST(BeaconStorageManager, FirstRunMakesAnAnonymousIdAndUsesItAsDistinctId)
{
    StorageSandbox sandbox;
    BeaconStorageManager manager(*sandbox.config());
    // The first read creates a version-7 anonymous id and uses it as the distinct id, writing only
    // the anonymous-id file.
    const auto distinct = manager.getDistinctId();
    EXPECT_TRUE(looksLikeUuidText(distinct)) << distinct;
    EXPECT_EQ(platform::Uuid::fromString(distinct)->version(), 7);
    EXPECT_EQ(manager.getAnonymousId(), distinct);
    EXPECT_FALSE(manager.isIdentified());
    EXPECT_FALSE(manager.isPersonProcessing());
    const auto folder = manager.storage()->appFolderUrl();
    EXPECT_EQ(treeOf(folder), std::vector<std::string>{"beacon.anonymousId"});
    EXPECT_EQ(readFile(folder / "beacon.anonymousId"), R"({"beacon.anonymousId":")" + distinct + R"("})");
    // A new manager over the same folder finds it.
    EXPECT_EQ(BeaconStorageManager(*sandbox.config()).getAnonymousId(), distinct);
}

TEST(BeaconStorageManager, AppliesTheConfiguredAnonymousIdFunction)
{
    StorageSandbox sandbox;
    auto config = sandbox.config();
    const auto fixed = *platform::Uuid::fromString("00000000-0000-4000-8000-0000000000AB");
    // The configured function receives the generated UUID, and its result becomes the anonymous
    // id; the reference capture is fine because fixed outlives the manager.
    config->setGetAnonymousId([&](platform::Uuid) { return fixed; });
    BeaconStorageManager manager(*config);
    config->setGetAnonymousId({}); // later changes are not seen
    EXPECT_EQ(manager.getAnonymousId(), "00000000-0000-4000-8000-0000000000AB");
}

TEST(BeaconStorageManager, IdentifiedOnceTheDistinctIdDiffers)
{
    StorageSandbox sandbox;
    BeaconStorageManager manager(*sandbox.config());
    const auto anonymous = manager.getAnonymousId();
    // With no stored marker, identified means the distinct id differs from the anonymous id.
    manager.setDistinctId("user-42");
    EXPECT_EQ(manager.getDistinctId(), "user-42");
    EXPECT_TRUE(manager.isIdentified());
    EXPECT_FALSE(fs::exists(manager.storage()->url(StorageKey::isIdentified))); // computed, not stored
    EXPECT_EQ(manager.getAnonymousId(), anonymous);

    BeaconStorageManager other(*sandbox.config());
    other.storage()->setJSON(StorageKey::isIdentified, false); // a stored marker wins
    EXPECT_FALSE(other.isIdentified());
    // setIdentified writes the marker file, which then decides the flag.
    other.setIdentified(true);
    EXPECT_TRUE(other.isIdentified());
    EXPECT_EQ(other.storage()->getBool(StorageKey::isIdentified), true);
}

TEST(BeaconStorageManager, ReadsTheStoredDistinctIdOncePerConstructionOrReset)
{
    StorageSandbox sandbox;
    BeaconStorageManager manager(*sandbox.config());
    const auto anonymous = manager.getDistinctId(); // nothing stored: the anonymous id
    manager.storage()->setJSON(StorageKey::distinctId, "written-later");
    EXPECT_EQ(manager.getDistinctId(), anonymous); // not read again
    // This reset drops the cached distinct id, so the next read picks up the value written after
    // construction.
    manager.reset(true, false);
    EXPECT_EQ(manager.getDistinctId(), "written-later");
    manager.storage()->setJSON(StorageKey::distinctId, "changed-again");
    EXPECT_EQ(manager.getDistinctId(), "written-later"); // cached
}

TEST(BeaconStorageManager, PersonProcessingWritesOnlyChanges)
{
    StorageSandbox sandbox;
    BeaconStorageManager manager(*sandbox.config());
    const auto file = manager.storage()->url(StorageKey::personProcessingEnabled);
    // The first set writes the file because it changes the cached value.
    manager.setPersonProcessing(true);
    EXPECT_EQ(readFile(file), R"({"beacon.enabledPersonProcessing":true})");
    fs::remove(file);
    manager.setPersonProcessing(true); // unchanged: no write
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(manager.isPersonProcessing());
    manager.setPersonProcessing(false);
    EXPECT_EQ(manager.storage()->getBool(StorageKey::personProcessingEnabled), false);

    // A new manager reads false from the file and then keeps it cached until reset.
    BeaconStorageManager reread(*sandbox.config());
    EXPECT_FALSE(reread.isPersonProcessing());
    reread.storage()->setJSON(StorageKey::personProcessingEnabled, true);
    EXPECT_FALSE(reread.isPersonProcessing()); // cached
    reread.reset(true, false);
    EXPECT_TRUE(reread.isPersonProcessing());
}

TEST(BeaconStorageManager, ResetForgetsCachesAndOptionallyFiles)
{
    StorageSandbox sandbox;
    BeaconStorageManager manager(*sandbox.config());
    const auto anonymous = manager.getAnonymousId();
    manager.setDistinctId("user");
    manager.setIdentified(true);
    manager.setPersonProcessing(true);
    const auto folder = manager.storage()->appFolderUrl();
    const std::vector<std::string> allFour{
        "beacon.anonymousId", "beacon.distinctId", "beacon.enabledPersonProcessing", "beacon.isIdentified"};

    // This reset forgets the caches but leaves all four key files in place.
    manager.reset(true, false);
    EXPECT_EQ(treeOf(folder), allFour);
    fs::remove(folder / "beacon.anonymousId");
    EXPECT_EQ(manager.getAnonymousId(), anonymous); // still cached

    // The file is restored so the file-removing reset below has something to delete.
    writeFile(folder / "beacon.anonymousId", R"({"beacon.anonymousId":")" + anonymous + R"("})");
    // Files and caches both go, so a new anonymous id is made, the distinct id falls back to it,
    // and the identified flag is false again.
    manager.reset(false, true);
    EXPECT_TRUE(treeOf(folder).empty());
    const auto fresh = manager.getAnonymousId();
    EXPECT_NE(fresh, anonymous);
    EXPECT_EQ(manager.getDistinctId(), fresh);
    EXPECT_FALSE(manager.isIdentified());
}

TEST(BeaconStorageManager, UnreadableOrWrongTypedIdsAreReplaced)
{
    // Empty, truncated JSON, a number value, an extra key and an array each count as unusable;
    // each is replaced by a new UUID, which is written back.
    const std::string contents[] = {"", "{", R"({"beacon.anonymousId":42})", R"({"beacon.anonymousId":"a","x":1})", "[\"a\"]"};
    for (const auto& content : contents) {
        StorageSandbox sandbox;
        BeaconStorageManager manager(*sandbox.config());
        writeFile(manager.storage()->url(StorageKey::anonymousId), content);
        const auto id = manager.getAnonymousId();
        EXPECT_TRUE(looksLikeUuidText(id)) << content;
        EXPECT_EQ(manager.storage()->getString(StorageKey::anonymousId), id) << content;
    }

    StorageSandbox sandbox;
    BeaconStorageManager manager(*sandbox.config());
    // A directory at the key's path makes both reading and writing fail, but an id is still made
    // and kept in memory.
    fs::create_directory(manager.storage()->url(StorageKey::anonymousId)); // cannot be read or written
    BeaconLogCapture log;
    const auto id = manager.getAnonymousId();
    EXPECT_TRUE(looksLikeUuidText(id));
    EXPECT_EQ(manager.getAnonymousId(), id); // kept in memory for this run
    EXPECT_TRUE(log.contains("[Beacon] Error reading data from key anonymousId: Is a directory"));
    // Exactly one write failure is logged across two reads, so the cached id is not written again.
    EXPECT_EQ(log.linesStartingWith("[Beacon] Failed to write data for key 'anonymousId' error: ").size(), 1u);
}

TEST(BeaconStorageManager, RacingThreadsShareOneAnonymousId)
{
    StorageSandbox sandbox;
    BeaconStorageManager manager(*sandbox.config());
    constexpr int kThreads = 16;
    // Each thread writes three slots of its own, so no two threads share a slot.
    std::vector<std::string> seen(kThreads * 3);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // A spin barrier releases all 16 threads together to maximise contention on first
            // creation.
            ++ready;
            while (ready < kThreads)
                std::this_thread::yield();
            // Each thread enters through a different lock first.
            switch (t % 3) {
            case 0:
                seen[3 * t] = manager.getAnonymousId();
                break;
            case 1:
                seen[3 * t] = manager.getDistinctId();
                break;
            default:
                (void)manager.isIdentified();
                seen[3 * t] = manager.getAnonymousId();
            }
            seen[3 * t + 1] = manager.getDistinctId();
            seen[3 * t + 2] = manager.getAnonymousId();
        });
    for (auto& thread : threads)
        thread.join();
    // All 48 results must be one id, and it must match the stored one.
    const std::set<std::string> distinct(seen.begin(), seen.end());
    ASSERT_EQ(distinct.size(), 1u);
    EXPECT_EQ(manager.storage()->getString(StorageKey::anonymousId), *distinct.begin());
    EXPECT_FALSE(manager.isIdentified());
}

TEST(BeaconStorageManager, ManagersOnOneFolderWithAResetRaceStayConsistent)
{
    StorageSandbox sandbox;
    BeaconStorageManager manager(*sandbox.config());
    std::atomic<bool> stop{false};
    std::thread resetter([&] {
        for (int i = 0; i < 50; ++i)
            manager.reset(i % 2 == 0, i % 3 == 0);
        stop = true;
    });
    while (!stop) {
        const auto distinct = manager.getDistinctId();
        EXPECT_TRUE(looksLikeUuidText(distinct));
        (void)manager.isIdentified();
        (void)manager.isPersonProcessing();
    }
    resetter.join();
}
