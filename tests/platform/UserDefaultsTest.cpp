/*
 * Tests UserDefaults, a key-value store kept as JSON in one file. Typed values survive a new
 * instance and a missing file starts empty, while an unusable file is renamed aside with a log
 * line. When that rename fails, the store keeps values in memory and never writes. Concurrent
 * setters must lose no key, and invalid UTF-8 must be storable.
 */
#include "platform/UserDefaults.h"

#include "fixtures/TempDir.h"
#include "platform/WholeFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

using platform::UserDefaults;

TEST(UserDefaults, StoresTypedValuesThatSurviveANewInstance)
{
    fixtures::TempDir dir;
    const auto file = dir / "murmurex" / "defaults.json"; // folder made on first write
    {
        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.boolean("hasCompletedOnboarding"));
        defaults.set("hasCompletedOnboarding", true);
        defaults.set("BCNVersionKey", "1.2.0");
        defaults.set("count", 3);
        defaults.set("gone", "soon");
        defaults.removeObject("gone");
    }
    UserDefaults reread(file);
    EXPECT_TRUE(reread.boolean("hasCompletedOnboarding"));
    EXPECT_EQ(reread.string("BCNVersionKey"), "1.2.0");
    // 3 is not text, so string() gives nothing, yet boolean() reads it as true and object()
    // returns the raw JSON.
    EXPECT_EQ(reread.string("count"), std::nullopt); // not text
    EXPECT_TRUE(reread.boolean("count"));
    EXPECT_EQ(reread.object("count"), nlohmann::json(3));
    EXPECT_EQ(reread.object("gone"), std::nullopt);
    // synchronize() reports true when the file can be written; compare the failing case below.
    EXPECT_TRUE(reread.synchronize());
}

namespace {

// Defaults on a private file, with a clock that names set-aside copies and a log to read.
struct DefaultsOnDisk {
    fixtures::TempDir dir;
    std::filesystem::path file = dir / "defaults.json";
    // The clock is frozen, so the set-aside name is known in advance: aside is the file name plus
    // .corrupt- and this count of seconds.
    std::shared_ptr<platform::ManualClock> clock
        = std::make_shared<platform::ManualClock>(platform::Clock::WallTime {std::chrono::seconds(1'765'560'000)});
    std::shared_ptr<platform::CapturingLogSink> log = std::make_shared<platform::CapturingLogSink>();
    std::filesystem::path aside = dir / "defaults.json.corrupt-1765560000";

    // Each call builds a new instance on the same file, clock and log, so a second call reads what
    // the first wrote to disk.
    UserDefaults make() const { return UserDefaults(file, {.clock = clock, .log = log}); }
};

std::optional<std::string> contentsOf(const std::filesystem::path& path)
{
    std::error_code error;
    // The read error is ignored; a file that cannot be read comes back as an empty optional.
    return platform::readWholeFile(path, error);
}

} // namespace

TEST(UserDefaults, OnlyAMissingFileCountsAsEmpty)
{
    DefaultsOnDisk disk;
    auto defaults = disk.make();
    EXPECT_EQ(defaults.object("a"), std::nullopt);
    defaults.set("a", 1);
    EXPECT_EQ(disk.make().object("a"), nlohmann::json(1));
    // A missing file is the normal first run, so nothing is logged.
    EXPECT_TRUE(disk.log->lines().empty());
}

TEST(UserDefaults, UnusableFilesAreMovedAsideWithTheirBytes)
{
    // The last one nests deeper than any JSON read allows; writing it back would exhaust the stack.
    const std::string contents[] = {"", "{\"a\":", "[1,2]", "\"text\"", std::string("\x00\xff\xfe", 3), "{\"a\":\"\xff\"}",
        "{\"a\":" + std::string(1'000'000, '[') + std::string(1'000'000, ']') + "}"};
    // A fresh disk for each content, so every aside lands at the same predictable name without
    // colliding with one from an earlier pass.
    for (const auto& content : contents) {
        DefaultsOnDisk disk;
        // writeFileAtomically returns a false value on success, as here and in the whole-file
        // tests.
        ASSERT_FALSE(platform::writeFileAtomically(disk.file, content));
        auto defaults = disk.make();
        EXPECT_EQ(defaults.object("a"), std::nullopt);
        EXPECT_EQ(contentsOf(disk.aside), content) << "the old values stay for the user to recover";
        // Exactly one line per load, naming the aside path so the old values can be found.
        ASSERT_EQ(disk.log->lines().size(), 1u);
        EXPECT_NE(disk.log->lines()[0].find("moved it to " + disk.aside.string()), std::string::npos)
            << disk.log->lines()[0];
        defaults.set("b", "ok");
        EXPECT_EQ(disk.make().string("b"), "ok");
        // Writing the new file leaves the set-aside copy as it was.
        EXPECT_EQ(contentsOf(disk.aside), content);
    }
}

TEST(UserDefaults, AFileThatCannotBeReadIsMovedAside)
{
    DefaultsOnDisk disk;
    // A folder at the file's path cannot be read as a file; the whole folder, contents included,
    // is what gets moved aside.
    std::filesystem::create_directories(disk.file / "inside");
    auto defaults = disk.make();
    EXPECT_EQ(defaults.object("a"), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_directory(disk.aside / "inside"));
    EXPECT_NE(disk.log->lines().at(0).find("could not be read"), std::string::npos) << disk.log->lines()[0];
    defaults.set("b", true);
    EXPECT_TRUE(disk.make().boolean("b"));
}

TEST(UserDefaults, AFileThatCannotBeMovedAsideIsNeverWritten)
{
    DefaultsOnDisk disk;
    const std::string damaged = "{\"BCNBuildKeyV2\":\"41\",";
    ASSERT_FALSE(platform::writeFileAtomically(disk.file, damaged));
    // An earlier copy set aside in the same second holds the name.
    ASSERT_FALSE(platform::writeFileAtomically(disk.aside, "earlier"));

    // With the aside name taken the rename fails, and from then on set and removeObject change
    // only memory.
    auto defaults = disk.make();
    defaults.set("BCNBuildKeyV2", "42");
    defaults.removeObject("BCNBuildKeyV2");
    defaults.set("hasCompletedOnboarding", true);
    EXPECT_TRUE(defaults.boolean("hasCompletedOnboarding")) << "the run goes on with values in memory";
    // synchronize() reports false because nothing reaches the disk.
    EXPECT_FALSE(defaults.synchronize());

    EXPECT_EQ(contentsOf(disk.file), damaged);
    EXPECT_EQ(contentsOf(disk.aside), "earlier");
    // Only the failed load logs; the later writes add no lines.
    ASSERT_EQ(disk.log->lines().size(), 1u);
    EXPECT_NE(disk.log->lines()[0].find("kept in memory only"), std::string::npos) << disk.log->lines()[0];
}

TEST(UserDefaults, ConcurrentWritersLoseNothing)
{
    fixtures::TempDir dir;
    const auto file = dir / "defaults.json";
    UserDefaults defaults(file);
    std::vector<std::thread> threads;
    // 8 threads × 10 keys each, with reads mixed in; all 80 keys must be on disk for a new
    // instance once the threads are joined.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                defaults.set("k" + std::to_string(t) + "-" + std::to_string(i), i);
                (void)defaults.object("k0-0");
            }
        });
    for (auto& t : threads)
        t.join();
    UserDefaults reread(file);
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(reread.object("k" + std::to_string(t) + "-" + std::to_string(i)), nlohmann::json(i));
}

TEST(UserDefaults, InvalidUtf8IsStoredWithoutThrowing)
{
    fixtures::TempDir dir;
    UserDefaults defaults(dir / "defaults.json");
    EXPECT_NO_THROW(defaults.set("bad", std::string("a\xff")));
    // Only that the value reads back as some string is checked, not its exact bytes.
    EXPECT_TRUE(UserDefaults(dir / "defaults.json").string("bad").has_value());
}
