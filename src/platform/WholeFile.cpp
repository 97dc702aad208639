/*
 * Reads whole files and replaces files atomically through POSIX calls, reporting failures as
 * std::error_code values built from errno. A non-copyable descriptor owner closes each descriptor
 * on every return path. writeFileAtomically writes to a temporary made by mkostemp, syncs it,
 * closes it, renames it over the target and then syncs the folder; isAtomicWriteTemporaryName
 * recognizes the names built there from the shared marker.
 */
#include "platform/WholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::error_code lastError()
{
    // errno must be read right after the failing call, before any other call can change it.
    return {errno, std::generic_category()};
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : fd_(fd)
    {
    }
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports a failure of close itself.
    std::error_code close()
    {
        const int fd = fd_;
        // Cleared before closing, so the destructor never closes the number a second time, even
        // when close fails.
        fd_ = -1;
        return ::close(fd) == 0 ? std::error_code{} : lastError();
    }

private:
    int fd_;
};

std::error_code writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // write may take fewer bytes than asked; the loop drops what was written and retries the
        // rest, and retries an interrupted call.
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

constexpr std::string_view kTemporaryMarker = ".tmp-";

} // namespace

std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::error_code& error)
{
    error.clear();
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        error = lastError();
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        error = lastError();
        return std::nullopt;
    }
    // Checked before reading, so a folder gets the is_a_directory error instead of whatever read
    // would report.
    if (S_ISDIR(info.st_mode)) {
        error = std::make_error_code(std::errc::is_a_directory);
        return std::nullopt;
    }
    std::string content;
    // Only a regular file reports a meaningful size; for pipes and devices the string simply grows
    // as it reads.
    if (S_ISREG(info.st_mode) && info.st_size > 0)
        content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = lastError();
            return std::nullopt;
        }
        // A read of zero bytes is end of file.
        if (got == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view bytes)
{
    const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // For "/a/notes.json" the pattern is "/a/.notes.json.tmp-XXXXXX"; keeping it in the same
    // folder keeps the rename on one file system.
    std::string pattern = (folder / ("." + path.filename().string() + std::string(kTemporaryMarker) + "XXXXXX")).string();
    // mkostemp replaces the six X's in place, so it needs a writable, nul-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');

    FileDescriptor file(::mkostemp(name.data(), O_CLOEXEC));
    if (file.get() < 0)
        return lastError();
    const std::string temporary(name.data());

    // Every failure after the temporary exists removes it before returning the error.
    auto fail = [&](std::error_code error) {
        ::unlink(temporary.c_str());
        return error;
    };
    if (auto error = writeAll(file.get(), bytes))
        return fail(error);
    // The data reaches the disk before the name can point at it.
    if (::fsync(file.get()) != 0)
        return fail(lastError());
    // Closed explicitly so that a failing close is reported; the destructor then has nothing left
    // to close.
    if (auto error = file.close())
        return fail(error);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return fail(lastError());

    // Make the rename itself durable; a failure here leaves a complete file in
    // place, so it is not reported.
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0)
        ::fsync(directory.get());
    return {};
}

bool isAtomicWriteTemporaryName(std::string_view fileName)
{
    // At least 12 characters: the leading dot, ".tmp-" and six characters; ".tmp-abcdef" alone is
    // too short.
    if (fileName.size() < 1 + kTemporaryMarker.size() + 6 || fileName.front() != '.')
        return false;
    const auto marker = fileName.rfind(kTemporaryMarker);
    // The last ".tmp-" must be followed by exactly six characters of any kind, as in
    // ".notes.json.tmp-a1B2c3".
    return marker != std::string_view::npos && marker + kTemporaryMarker.size() + 6 == fileName.size();
}

} // namespace platform
