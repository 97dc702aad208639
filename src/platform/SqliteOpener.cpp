/*
 * Gives the real versions of the two seams. The opener passes straight through to sqlite3_open_v2
 * with the default VFS. The probe opens the file raw and turns errno into a sentence that names
 * only the file, not its folder. Each is one shared instance, made on first call.
 */
#include "platform/SqliteOpener.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int RealSqliteOpener::open(const std::string& path, sqlite3** db, int flags)
{
    return sqlite3_open_v2(path.c_str(), db, flags, nullptr);
}

std::shared_ptr<SqliteOpener> realSqliteOpener()
{
    // This is a function-local static, so every caller gets the same opener and it is built once,
    // safely, even across threads.
    static const auto opener = std::make_shared<RealSqliteOpener>();
    return opener;
}

std::string RealFileReadProbe::tryOpenForReading(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // errno is saved at once, because building the message strings below could overwrite it.
        const int error = errno;
        if (error == ENOENT)
            return "The file \"" + path.filename().string() + "\" couldn't be opened because there is no such file.";
        if (error == EACCES || error == EPERM)
            return "The file \"" + path.filename().string() + "\" couldn't be opened because you don't have permission to view it.";
        return "The file \"" + path.filename().string() + "\" couldn't be opened: " + std::strerror(error) + ".";
    }
    struct stat info{};
    // A read-only open can succeed on a directory, so fstat tells a folder apart. A failed fstat
    // counts as not a folder.
    const bool isDirectory = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    ::close(fd);
    if (isDirectory)
        return "The file \"" + path.filename().string() + "\" couldn't be opened because it is a folder.";
    return {};
}

std::shared_ptr<FileReadProbe> realFileReadProbe()
{
    static const auto probe = std::make_shared<RealFileReadProbe>();
    return probe;
}

} // namespace platform
