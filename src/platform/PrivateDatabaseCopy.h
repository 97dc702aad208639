#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

// A private copy of an SQLite database and its write-ahead log, for reading a database
// in a folder this process cannot write: beside the copy SQLite may create the -shm
// index that WAL mode needs, while the original stays untouched.
//
// The copy lives in a folder of this process's own (mode 0700, files 0600) under the
// given parent folder, and is made again only when the original's file or log changed
// size or modification time. Destroying the object removes the folder; folders left by
// processes that are gone (a crash, a kill) are removed by removeLeftovers().
class PrivateDatabaseCopy {
public:
    explicit PrivateDatabaseCopy(std::filesystem::path parent);
    ~PrivateDatabaseCopy();
    PrivateDatabaseCopy(const PrivateDatabaseCopy&) = delete;
    PrivateDatabaseCopy& operator=(const PrivateDatabaseCopy&) = delete;

    // The path of an up-to-date copy of database (with its log, when it has one), or
    // nothing when it could not be made. No connection may be open on an earlier copy.
    std::optional<std::filesystem::path> copyOf(const std::filesystem::path& database);

    // This process's folder (made on the first copy).
    const std::filesystem::path& folder() const { return folder_; }

    // Removes the folders under parent whose process no longer runs.
    static void removeLeftovers(const std::filesystem::path& parent);

private:
    // Size and modification time of the database and of its log (-1 when absent).
    struct Signature {
        std::int64_t databaseSize = -1;
        std::int64_t databaseModified = -1;
        std::int64_t logSize = -1;
        std::int64_t logModified = -1;
        bool operator==(const Signature&) const = default;
    };
    static std::optional<Signature> signatureOf(const std::filesystem::path& database);
    bool makeFolder();
    bool copyOnce(const std::filesystem::path& database, const std::filesystem::path& copy, bool withLog);

    std::filesystem::path parent_;
    std::filesystem::path folder_;
    std::filesystem::path source_;
    std::optional<Signature> copied_;
};

} // namespace platform
