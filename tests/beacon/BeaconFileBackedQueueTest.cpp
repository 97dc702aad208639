/*
 * Tests BeaconFileBackedQueue, which stores each blob as its own file in a folder and names it by
 * a decimal number of seconds. It lists those names in numeric order. The fixture builds the queue
 * on a not-yet-existing nested folder under a temp dir, with a ManualClock so names are
 * predictable. It also captures Beacon log lines so failures can be checked by their messages. The
 * tests cover naming, ordering, add/peek/pop/remove/deleteAt, foreign entries in the folder, a
 * blocked folder, and migration of an old single-file JSON queue, which is deleted afterwards.
 */
#include "beacon/BeaconFileBackedQueue.h"

#include "BeaconLogCapture.h"
#include "fixtures/TempDir.h"
#include "platform/WholeFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using beacon::BeaconFileBackedQueue;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

void writeFile(const fs::path& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // queue reads them.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const fs::path& path)
{
    // A failed read yields "<missing>", so a missing file compares unequal to any expected content
    // instead of throwing.
    std::error_code error;
    return platform::readWholeFile(path, error).value_or("<missing>");
}

std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted, because directory_iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

struct FileBackedQueueTest : ::testing::Test {
    fixtures::TempDir temp;
    // Neither level exists before the queue is built; the fresh-install test expects the
    // constructor to create the folder.
    fs::path folder = temp / "key" / "beacon.queueFolder";
    // Fixed at 1'700'000'000 s, so the first add is named "1700000000.0".
    std::shared_ptr<platform::ManualClock> clock =
        std::make_shared<platform::ManualClock>(platform::Clock::WallTime{std::chrono::seconds(1'700'000'000)});
    BeaconLogCapture log;

    // oldQueue is the path of an old single-file queue to migrate; nullopt skips migration.
    std::unique_ptr<BeaconFileBackedQueue> make(std::optional<fs::path> oldQueue = std::nullopt)
    {
        return std::make_unique<BeaconFileBackedQueue>(folder, oldQueue, clock);
    }
};

} // namespace

TEST(FileBackedQueueNames, AreTheShortestTextWithAFraction)
{
    // Whole seconds still get one fractional digit; otherwise the shortest decimal text is used.
    EXPECT_EQ(BeaconFileBackedQueue::fileName(1700000000.0), "1700000000.0");
    EXPECT_EQ(BeaconFileBackedQueue::fileName(1700000000.25), "1700000000.25");
    EXPECT_EQ(BeaconFileBackedQueue::fileName(1704164645.678), "1704164645.678");
    EXPECT_EQ(BeaconFileBackedQueue::fileName(3.25), "3.25");
}

TEST_F(FileBackedQueueTest, AFreshInstallCreatesTheFolderAndStartsEmpty)
{
    auto queue = make();
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(queue->depth(), 0u);
    EXPECT_TRUE(log.lines().empty());
}

// As text "100.0" sorts before "20.5". As numbers it comes last, and that is the order items() and
// peek() must show.
TEST_F(FileBackedQueueTest, NamesSortByNumberNotByText)
{
    fs::create_directories(folder);
    writeFile(folder / "20.5", "b");
    writeFile(folder / "3.25", "a");
    writeFile(folder / "100.0", "c");
    auto queue = make();
    EXPECT_EQ(queue->items(), (std::vector<std::string>{"3.25", "20.5", "100.0"}));
    EXPECT_EQ(queue->peek(3).blobs, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(FileBackedQueueTest, AddWritesOneFilePerBlobWithUniqueIncreasingNames)
{
    auto queue = make();
    queue->add("first");
    // Same clock reading as "first": the queue must pick a name just above the previous one rather
    // than reuse it.
    queue->add("second"); // same instant
    // The clock goes back 10 s; the name for "third" must still exceed the last name.
    clock->advance(-10s); // the clock goes back
    queue->add("third");
    clock->advance(20s);
    queue->add("fourth");

    const auto names = queue->items();
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "1700000000.0");
    for (std::size_t i = 1; i < names.size(); ++i) {
        EXPECT_LT(std::stod(names[i - 1]), std::stod(names[i])) << names[i];
    }
    // Trace: the clock reads 1700000010 after +20 s, which is above every earlier name, so the
    // clock value is used unchanged.
    EXPECT_EQ(names[3], "1700000010.0");
    EXPECT_EQ(readFile(folder / names[1]), "second");
    EXPECT_EQ(filesIn(folder).size(), 4u);
}

TEST_F(FileBackedQueueTest, ARestartKeepsTheOrderAndNamesLaterAddsAfterIt)
{
    {
        auto queue = make();
        for (const auto* blob : {"a", "b", "c"}) {
            queue->add(blob);
        }
    }
    // The clock goes back an hour before the restart, yet "d" must still be named after the
    // reloaded a, b and c.
    clock->advance(-1h);
    auto queue = make();
    queue->add("d");
    EXPECT_EQ(queue->peek(10).blobs, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(FileBackedQueueTest, PeekSkipsMissingFilesAndReportsEveryNamePassedOver)
{
    auto queue = make();
    for (const auto* blob : {"A", "B", "C", "D"}) {
        queue->add(blob);
        // One second apart, so each name comes straight from the clock.
        clock->advance(1s);
    }
    const auto names = queue->items();
    // Deleted behind the queue's back; its name stays listed.
    fs::remove(folder / names[0]);

    // The count limits blobs read, not names. The missing head is passed over, and B and C are
    // read.
    const auto peeked = queue->peek(2);

    EXPECT_EQ(peeked.blobs, (std::vector<std::string>{"B", "C"}));
    // Every name passed over is reported, including the missing one. A caller that removes by
    // these names also clears the stale entry.
    EXPECT_EQ(peeked.names, (std::vector<std::string>{names[0], names[1], names[2]}));
    // Peeking removes nothing; depth still counts the missing name.
    EXPECT_EQ(queue->depth(), 4u);
    EXPECT_TRUE(log.contains("[Beacon] File file://" + (folder / names[0]).string() + " does not exist"));
    EXPECT_EQ(queue->peek(10).blobs.size(), 3u);
}

TEST_F(FileBackedQueueTest, PeekDeletesAnUnreadableFileAndKeepsItsName)
{
    auto queue = make();
    queue->add("A");
    clock->advance(1s);
    queue->add("B");
    const auto names = queue->items();
    fs::remove(folder / names[0]);
    // A directory at the file's path makes the read fail, which the queue treats as a corrupted
    // file.
    fs::create_directory(folder / names[0]); // reads fail on it

    const auto peeked = queue->peek(5);

    // The corrupted file is deleted from disk, yet its name stays in items() and in peeked.names,
    // and one "is corrupted" line is logged.
    EXPECT_EQ(peeked.blobs, std::vector<std::string>{"B"});
    EXPECT_EQ(peeked.names, names);
    EXPECT_FALSE(fs::exists(folder / names[0]));
    EXPECT_EQ(queue->items(), names);
    EXPECT_EQ(log.linesStartingWith("[Beacon] File file://" + (folder / names[0]).string() + " is corrupted ").size(), 1u);
}

TEST_F(FileBackedQueueTest, PopRemovesFromTheHead)
{
    auto queue = make();
    queue->add("A");
    queue->add("B");
    // pop(0) removes nothing. pop(5) on a queue of two removes both names and their files.
    queue->pop(0);
    EXPECT_EQ(queue->depth(), 2u);
    queue->pop(5);
    EXPECT_EQ(queue->depth(), 0u);
    EXPECT_TRUE(filesIn(folder).empty());
}

TEST_F(FileBackedQueueTest, RemoveTakesExactlyTheGivenNames)
{
    auto queue = make();
    for (const auto* blob : {"A", "B", "C"}) {
        queue->add(blob);
    }
    const auto names = queue->items();
    // names[0] is already gone, so remove() must tolerate a name it no longer holds and take only
    // names[1].
    queue->deleteAt(0); // dropped meanwhile by another path
    queue->remove({names[0], names[1]});
    EXPECT_EQ(queue->items(), std::vector<std::string>{names[2]});
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{names[2]});
}

TEST_F(FileBackedQueueTest, DeleteAtIgnoresAnEmptyListAndIndexesOutside)
{
    auto queue = make();
    // On an empty queue, and at an index past the end, deleteAt does nothing.
    queue->deleteAt(0);
    queue->add("A");
    queue->deleteAt(3);
    EXPECT_EQ(queue->depth(), 1u);
    queue->deleteAt(0);
    EXPECT_EQ(queue->depth(), 0u);
    EXPECT_TRUE(filesIn(folder).empty());
}

// Not loaded: a directory with a numeric name, and the names nan, inf and "-", none of which count
// as finite numbers. notes.txt is left on disk. The hidden ".<name>.tmp-<suffix>" file from an
// interrupted write is deleted.
TEST_F(FileBackedQueueTest, ForeignEntriesAreSkippedAndInterruptedWritesCleared)
{
    fs::create_directories(folder / "12.0");
    writeFile(folder / "notes.txt", "hello");
    writeFile(folder / "nan", "x");
    writeFile(folder / "inf", "x");
    writeFile(folder / "-", "x");
    writeFile(folder / ".1700000000.0.tmp-ab12cd", "{\"half");
    writeFile(folder / "5.5", "event");

    auto queue = make();

    EXPECT_EQ(queue->items(), std::vector<std::string>{"5.5"});
    EXPECT_FALSE(fs::exists(folder / ".1700000000.0.tmp-ab12cd"));
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
}

// A regular file blocks the folder path. The queue logs the failed folder creation and the failed
// load, logs the failed write on add, stores nothing, and leaves the file's contents untouched.
TEST_F(FileBackedQueueTest, AFileWhereTheFolderShouldBeIsSurvived)
{
    fs::create_directories(folder.parent_path());
    writeFile(folder, "not a folder");

    auto queue = make();
    queue->add("A");

    EXPECT_EQ(queue->depth(), 0u);
    EXPECT_TRUE(queue->peek(5).blobs.empty());
    EXPECT_EQ(log.linesStartingWith("[Beacon] Error trying to create caching folder ").size(), 1u);
    EXPECT_EQ(log.linesStartingWith("[Beacon] Failed to load files for queue ").size(), 1u);
    EXPECT_EQ(log.linesStartingWith("[Beacon] Could not write file ").size(), 1u);
    EXPECT_EQ(readFile(folder), "not a folder");
}

TEST_F(FileBackedQueueTest, AFailedWriteLeavesNoFileAndNoName)
{
    auto queue = make();
    queue->add("A");
    fs::remove_all(folder);
    // The folder is replaced by a file after construction, so the write of "B" cannot succeed.
    writeFile(folder, "in the way");

    queue->add("B");

    // Depth stays 1 because the earlier name for "A" is still listed. The loop then checks that no
    // temporary file was left beside the blocking file.
    EXPECT_EQ(queue->depth(), 1u);
    EXPECT_EQ(log.linesStartingWith("[Beacon] Could not write file ").size(), 1u);
    for (const auto& entry : fs::directory_iterator(folder.parent_path())) {
        EXPECT_EQ(entry.path().filename(), "beacon.queueFolder");
    }
}

// The old queue is a JSON array. Entries that are not events are skipped. Each event is stored as
// its own file, named from its timestamp, and the old file is deleted.
TEST_F(FileBackedQueueTest, MigratesTheOldSingleFileQueue)
{
    const auto old = temp / "key" / "beacon.queue.plist";
    fs::create_directories(old.parent_path());
    nlohmann::json events = nlohmann::json::array();
    events.push_back({{"event", "a"}, {"distinct_id", "x"}, {"timestamp", "2024-01-02T03:04:05.678Z"}});
    events.push_back("not an event");
    events.push_back({{"event", "b"}, {"distinct_id", "x"}});
    events.push_back({{"event", "c"}, {"distinct_id", "x"}, {"timestamp", "2024-01-02T03:04:05.678Z"}});
    events.push_back({{"event", "d"}, {"distinct_id", "x"}, {"timestamp", "yesterday"}});
    writeFile(old, events.dump());
    // The migration clock is later than every event timestamp, so events without a usable
    // timestamp sort after the dated ones.
    clock->set(platform::Clock::WallTime{std::chrono::seconds(1'800'000'000)});

    auto queue = make(old);

    EXPECT_FALSE(fs::exists(old));
    const auto names = queue->items();
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "1704164645.678");
    // The stored file holds the original event object, compared as JSON.
    EXPECT_EQ(nlohmann::json::parse(readFile(folder / names[0])), events[0]);
    // Same instant, yet its own file.
    EXPECT_GT(std::stod(names[1]), std::stod(names[0]));
    // Event "c" has the same timestamp as "a", so its name is bumped by less than a millisecond.
    EXPECT_LT(std::stod(names[1]), 1704164645.679);
    EXPECT_EQ(nlohmann::json::parse(readFile(folder / names[1])), events[3]);
    // No usable timestamp: named from the migration time.
    EXPECT_EQ(names[2], "1800000000.0");
    // Event "d" has an unparseable timestamp, also falls back to the migration time, and is bumped
    // above "b".
    EXPECT_GT(std::stod(names[3]), 1800000000.0);
    // Events added later come after every migrated one.
    queue->add("new");
    // Events added later still come after every migrated name.
    EXPECT_EQ(queue->peek(10).blobs.back(), "new");
}

struct BadOldQueue {
    const char* name;
    const char* contents;
    // Whether a "Failed to migrate queue" line is expected.
    bool logs;
};

// Lets gtest print the case by its name instead of raw bytes.
[[maybe_unused]] static void PrintTo(const BadOldQueue& value, std::ostream* out)
{
    *out << value.name;
}

class FileBackedQueueBadMigration : public FileBackedQueueTest, public ::testing::WithParamInterface<BadOldQueue> {};

TEST_P(FileBackedQueueBadMigration, DeletesTheOldFileAndMovesNothing)
{
    const auto old = temp / "key" / "beacon.queue.plist";
    fs::create_directories(old.parent_path());
    writeFile(old, GetParam().contents);

    auto queue = make(old);

    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(queue->depth(), 0u);
    // Valid JSON that yields nothing (an object, an empty array) is deleted silently. Unparseable
    // or empty text is deleted too, but logs one failure line.
    EXPECT_EQ(log.linesStartingWith("[Beacon] Failed to migrate queue ").size(), GetParam().logs ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Contents, FileBackedQueueBadMigration,
    ::testing::Values(BadOldQueue{"Object", R"({"event":"a"})", false}, BadOldQueue{"EmptyArray", "[]", false},
        BadOldQueue{"NotJson", "<plist>", true}, BadOldQueue{"Empty", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileBackedQueueTest, NoOldQueueFileMeansNoMigration)
{
    // The old queue path does not exist, so nothing is migrated and nothing is logged.
    auto queue = make(temp / "key" / "beacon.queue.plist");
    EXPECT_EQ(queue->depth(), 0u);
    EXPECT_TRUE(log.lines().empty());
}
