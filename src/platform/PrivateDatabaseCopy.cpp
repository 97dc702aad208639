#include "platform/PrivateDatabaseCopy.h"

#include "platform/SqliteFiles.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr fs::perms kPrivateFile = fs::perms::owner_read | fs::perms::owner_write;

// Creates one folder with mode 0700; an existing one is kept as it is.
bool makePrivateFolder(const fs::path& path)
{
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    std::error_code error;
    return errno == EEXIST && fs::is_directory(path, error);
}

bool processIsGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

std::int64_t nanosecondsOf(const struct timespec& time)
{
    return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

void removeQuietly(const fs::path& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

} // namespace

PrivateDatabaseCopy::PrivateDatabaseCopy(fs::path parent)
    : parent_(std::move(parent))
{
}

PrivateDatabaseCopy::~PrivateDatabaseCopy()
{
    std::error_code ignored;
    if (!folder_.empty())
        fs::remove_all(folder_, ignored);
}

std::optional<PrivateDatabaseCopy::Signature> PrivateDatabaseCopy::signatureOf(const fs::path& database)
{
    struct stat info{};
    if (::stat(database.c_str(), &info) != 0)
        return std::nullopt;
    Signature signature{.databaseSize = info.st_size, .databaseModified = nanosecondsOf(info.st_mtim)};
    if (::stat(writeAheadLogPath(database).c_str(), &info) == 0) {
        signature.logSize = info.st_size;
        signature.logModified = nanosecondsOf(info.st_mtim);
    }
    return signature;
}

bool PrivateDatabaseCopy::makeFolder()
{
    if (!folder_.empty())
        return true;
    // Every level this creates is private; the cache folder itself may already exist.
    std::error_code error;
    fs::create_directories(parent_.parent_path(), error);
    if (error || !makePrivateFolder(parent_))
        return false;
    // One folder per copy, named after the process so a later start can tell it is stale:
    // two readers in one process never share (or remove) each other's files.
    std::string folder = (parent_ / (std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(folder.data()) == nullptr)
        return false;
    folder_ = folder;
    return true;
}

bool PrivateDatabaseCopy::copyOnce(const fs::path& database, const fs::path& copy, bool withLog)
{
    // The old -shm indexes the old log; SQLite rebuilds it from the new one.
    removeQuietly(copy.string() + "-shm");
    std::error_code error;
    fs::copy_file(database, copy, fs::copy_options::overwrite_existing, error);
    if (!error)
        fs::permissions(copy, kPrivateFile, error);
    if (error)
        return false;
    if (!withLog) {
        removeQuietly(writeAheadLogPath(copy));
        return true;
    }
    fs::copy_file(writeAheadLogPath(database), writeAheadLogPath(copy), fs::copy_options::overwrite_existing, error);
    if (!error)
        fs::permissions(writeAheadLogPath(copy), kPrivateFile, error);
    return !error;
}

std::optional<fs::path> PrivateDatabaseCopy::copyOf(const fs::path& database)
{
    if (!makeFolder())
        return std::nullopt;
    const fs::path copy = folder_ / database.filename();
    std::error_code error;
    if (source_ == database && copied_ && signatureOf(database) == copied_ && fs::exists(copy, error))
        return copy;

    copied_.reset();
    source_ = database;
    // Messages may write while we copy: a pair that changed meanwhile may not match, so
    // copy again until both files held still (a few tries; a busy writer gets the last).
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto before = signatureOf(database);
        if (!before || !copyOnce(database, copy, before->logSize >= 0))
            return std::nullopt;
        const auto after = signatureOf(database);
        if (after == before) {
            copied_ = before;
            break;
        }
    }
    return copy;
}

void PrivateDatabaseCopy::removeLeftovers(const fs::path& parent)
{
    std::error_code error;
    for (fs::directory_iterator entry(parent, error), end; !error && entry != end; entry.increment(error)) {
        const std::string fileName = entry->path().filename().string();
        const std::string name = fileName.substr(0, fileName.find('-'));
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 9)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid != ::getpid() && processIsGone(pid)) {
            std::error_code ignored;
            fs::remove_all(entry->path(), ignored);
        }
    }
}

} // namespace platform
