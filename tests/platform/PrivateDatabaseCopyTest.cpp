/*
 * Tests PrivateDatabaseCopy, which copies a database and its "-wal" log into a folder of its own
 * under a parent, with owner-only permissions. The folder name starts with the process id and a
 * dash. A later copyOf() copies again only when the database or log changed, was touched or went
 * away, and drops the copied log when the source log is gone. The folder goes with the object, and
 * removeLeftovers() deletes folders of processes that have ended. Before each test the fixture
 * writes a source database and log into a temporary directory.
 */
#include "platform/PrivateDatabaseCopy.h"

#include "fixtures/TempDir.h"
#include "platform/WholeFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives "<missing>" when the file cannot be read, so a missing copy never matches expected
// content.
std::string bytesOf(const fs::path& file)
{
    std::error_code error;
    return platform::readWholeFile(file, error).value_or("<missing>");
}

void write(const fs::path& file, std::string_view bytes)
{
    // writeFileAtomically is expected to return a false value on success, so any error fails the
    // test; ASSERT here only returns from this helper.
    ASSERT_FALSE(platform::writeFileAtomically(file, bytes));
}

fs::perms modeOf(const fs::path& path)
{
    // Masks off everything but the permission bits.
    return fs::status(path).permissions() & fs::perms::mask;
}

class PrivateDatabaseCopyTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(source.parent_path());
        write(source, "database");
        write(source.string() + "-wal", "log");
    }

    fixtures::TempDir dir;
    const fs::path source = dir / "Messages/chat.db";
    // SetUp does not create this folder; the copier must create it, with the mode checked below.
    const fs::path parent = dir / "cache/app.murmurex/copies";
};

TEST_F(PrivateDatabaseCopyTest, CopiesTheDatabaseAndItsLogIntoAPrivateFolder)
{
    platform::PrivateDatabaseCopy copies(parent);
    const auto copy = copies.copyOf(source);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->parent_path().parent_path(), parent);
    // The process-id prefix is what removeLeftovers later checks to decide whether a folder's
    // owner has ended.
    EXPECT_TRUE(copy->parent_path().filename().string().starts_with(std::to_string(getpid()) + "-"));
    EXPECT_EQ(copy->filename(), "chat.db");
    EXPECT_EQ(copies.folder(), copy->parent_path());
    EXPECT_EQ(bytesOf(*copy), "database");
    EXPECT_EQ(bytesOf(copy->string() + "-wal"), "log");
    EXPECT_EQ(modeOf(parent), fs::perms::owner_all);
    EXPECT_EQ(modeOf(copies.folder()), fs::perms::owner_all);
    EXPECT_EQ(modeOf(*copy), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(modeOf(copy->string() + "-wal"), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(PrivateDatabaseCopyTest, CopiesAgainOnlyWhenTheDatabaseOrItsLogChanged)
{
    platform::PrivateDatabaseCopy copies(parent);
    const fs::path copy = *copies.copyOf(source);
    // Overwriting the copy with "kept" shows whether the next copyOf replaced it.
    const auto markCopy = [&] { write(copy, "kept"); };
    const auto later = [&](const fs::path& file) {
        // Moves the modification time 5 s ahead without changing the bytes.
        fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
    };

    const struct {
        const char* change;
        std::function<void()> apply;
        bool copiedAgain;
    } steps[] = {
        {"nothing", [] {}, false},
        {"the log grew", [&] { write(source.string() + "-wal", "longer log"); }, true},
        {"the database was touched", [&] { later(source); }, true},
        {"the log was touched", [&] { later(source.string() + "-wal"); }, true},
        {"the log was checkpointed away", [&] { fs::remove(source.string() + "-wal"); }, true},
        {"nothing again", [] {}, false},
    };
    for (const auto& step : steps) {
        markCopy();
        step.apply();
        // The copy path stays the same whether or not the files were copied again.
        EXPECT_EQ(copies.copyOf(source), copy) << step.change;
        EXPECT_EQ(bytesOf(copy), step.copiedAgain ? "database" : "kept") << step.change;
    }
    // The last change removed the source log, so the copied log was removed too.
    EXPECT_FALSE(fs::exists(copy.string() + "-wal"));
}

TEST_F(PrivateDatabaseCopyTest, TheFolderGoesWithTheObjectAndLeftoversOfEndedProcessesGoOnTheNextStart)
{
    fs::path folder;
    {
        platform::PrivateDatabaseCopy copies(parent);
        ASSERT_TRUE(copies.copyOf(source));
        folder = copies.folder();
        ASSERT_TRUE(fs::exists(folder));
    }
    EXPECT_FALSE(fs::exists(folder));

    // A process that has ended, one that still runs, and a name that is no process.
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    const std::string endedFolder = std::to_string(ended) + "-a1B2c3";
    // The parent of the test process is still running, so its folder must survive.
    const std::string runningFolder = std::to_string(getppid()) + "-d4E5f6";
    for (const auto& name : {endedFolder, runningFolder, std::string("notes")})
        fs::create_directories(parent / name / "inside");
    platform::PrivateDatabaseCopy::removeLeftovers(parent);
    EXPECT_FALSE(fs::exists(parent / endedFolder));
    EXPECT_TRUE(fs::exists(parent / runningFolder));
    EXPECT_TRUE(fs::exists(parent / "notes"));
    // A parent that does not exist must not throw.
    platform::PrivateDatabaseCopy::removeLeftovers(dir / "no such folder");
}

TEST_F(PrivateDatabaseCopyTest, TwoReadersInOneProcessKeepApartCopies)
{
    std::optional<fs::path> first;
    {
        platform::PrivateDatabaseCopy one(parent);
        platform::PrivateDatabaseCopy other(parent);
        first = one.copyOf(source);
        const auto second = other.copyOf(source);
        ASSERT_TRUE(first && second);
        // Same process, different folders, so the process-id prefix alone does not name a folder.
        EXPECT_NE(first->parent_path(), second->parent_path());
    }
    EXPECT_FALSE(fs::exists(*first));
    platform::PrivateDatabaseCopy survivor(parent);
    const auto kept = survivor.copyOf(source);
    {
        // Destroying another copier from the same process must leave survivor's folder and copy
        // alone.
        platform::PrivateDatabaseCopy shortLived(parent);
        ASSERT_TRUE(shortLived.copyOf(source));
    }
    ASSERT_TRUE(kept);
    EXPECT_EQ(bytesOf(*kept), "database");
}

TEST_F(PrivateDatabaseCopyTest, AMissingDatabaseGivesNoCopy)
{
    platform::PrivateDatabaseCopy copies(parent);
    // The copy comes back as an empty optional.
    EXPECT_FALSE(copies.copyOf(dir / "Messages/missing.db"));
}

} // namespace
