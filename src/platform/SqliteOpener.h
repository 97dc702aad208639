#pragma once

#include <filesystem>
#include <memory>
#include <string>

struct sqlite3;

namespace platform {

// The seam through which SQLite connections are opened, so that tests (which run
// as root and can read every file) can still see a refused open.
class SqliteOpener {
public:
    virtual ~SqliteOpener() = default;
    // Same contract as sqlite3_open_v2 with no VFS name: returns the result code and
    // may leave a handle in *db even on failure; the caller closes it.
    virtual int open(const std::string& path, sqlite3** db, int flags) = 0;
};

class RealSqliteOpener final : public SqliteOpener {
public:
    int open(const std::string& path, sqlite3** db, int flags) override;
};

std::shared_ptr<SqliteOpener> realSqliteOpener();

// The seam for "can this file be opened for reading".
class FileReadProbe {
public:
    virtual ~FileReadProbe() = default;
    // Opens the file for reading and closes it again at once; reads no bytes.
    // Returns an empty string on success, else a description of the failure.
    virtual std::string tryOpenForReading(const std::filesystem::path& path) = 0;
};

class RealFileReadProbe final : public FileReadProbe {
public:
    std::string tryOpenForReading(const std::filesystem::path& path) override;
};

std::shared_ptr<FileReadProbe> realFileReadProbe();

} // namespace platform
