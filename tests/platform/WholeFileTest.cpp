/*
 * Tests the whole-file helpers. writeFileAtomically replaces a file's bytes so that readers see
 * only complete versions and no temporaries are left, and it returns a true value only on failure.
 * readWholeFile returns the bytes, or an empty optional with an error code.
 * isAtomicWriteTemporaryName recognises the temporary names.
 */
#include "platform/WholeFile.h"

#include "fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Sorted, so the listing compares equal whatever order the directory yields.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(WholeFile, WritesReplacesAndReadsBackExactBytes)
{
    fixtures::TempDir dir;
    const auto file = dir / "data.json";
    const std::string binary("a\0b\xff\n", 5);
    // The longer first version makes any leftover tail visible after the shorter rewrite; the
    // binary string holds a NUL and a 0xFF byte, which must survive.
    ASSERT_FALSE(platform::writeFileAtomically(file, "first version, longer"));
    ASSERT_FALSE(platform::writeFileAtomically(file, binary));
    std::error_code error;
    EXPECT_EQ(platform::readWholeFile(file, error), binary);
    EXPECT_FALSE(error);
    ASSERT_FALSE(platform::writeFileAtomically(file, ""));
    // An empty write leaves an empty file, not a missing one.
    EXPECT_EQ(platform::readWholeFile(file, error), "");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"data.json"}); // no temporaries left
}

TEST(WholeFile, ReportsFailuresWithoutLeavingTemporaries)
{
    fixtures::TempDir dir;
    std::error_code error;
    EXPECT_FALSE(platform::readWholeFile(dir / "missing", error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(platform::readWholeFile(dir.path(), error));
    EXPECT_EQ(error, std::errc::is_a_directory);

    // The missing folder is not created: the later listing holds only occupied.
    EXPECT_TRUE(platform::writeFileAtomically(dir / "no-such-folder" / "file", "x"));
    fs::create_directory(dir / "occupied");
    EXPECT_TRUE(platform::writeFileAtomically(dir / "occupied", "x")); // cannot rename over a folder
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"occupied"});
}

TEST(WholeFile, ReadersNeverSeeAPartialFile)
{
    fixtures::TempDir dir;
    const auto file = dir / "shared";
    const std::string a(200'000, 'a');
    const std::string b(100'000, 'b');
    ASSERT_FALSE(platform::writeFileAtomically(file, a));
    std::atomic<bool> stop{false};
    // The writer alternates, b on even passes and a on odd, while the main thread reads as fast as
    // it can; the two versions differ in length and letter, so a torn read matches neither.
    std::thread writer([&] {
        for (int i = 0; i < 50; ++i)
            platform::writeFileAtomically(file, i % 2 ? a : b);
        stop = true;
    });
    int reads = 0;
    while (!stop) {
        std::error_code error;
        const auto text = platform::readWholeFile(file, error);
        ASSERT_TRUE(text);
        ASSERT_TRUE(*text == a || *text == b);
        ++reads;
    }
    writer.join();
    EXPECT_GT(reads, 0);
}

TEST(WholeFile, RecognisesTemporaryNames)
{
    struct Case {
        const char* name;
        bool temporary;
    };
    const Case cases[] = {
        {".beacon.optOut.tmp-a1B2c3", true},
        {".1700000000.5.tmp-XXXXXX", true},
        {"beacon.optOut", false},
        {"1700000000.5", false},
        {".tmp-abcdef", false},
        {".x.tmp-abc", false},
    };
    // The two true cases have a leading dot, a base name, .tmp- and a six-character suffix;
    // .tmp-abcdef with no base and .x.tmp-abc with its three-character suffix are rejected.
    for (const auto& c : cases)
        EXPECT_EQ(platform::isAtomicWriteTemporaryName(c.name), c.temporary) << c.name;
}
