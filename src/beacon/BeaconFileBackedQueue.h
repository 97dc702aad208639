#pragma once

#include "beacon/ReadWriteLock.h"
#include "platform/Clock.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace beacon {

// The events waiting for upload, one file per event in a folder of their own, so that they survive a
// restart. It stores opaque byte blobs, oldest first; the order lives in the file names alone, each
// the seconds since 1970 at which the blob was added (e.g. "1700000000.25"), compared as numbers.
// Names are unique and strictly increasing, even when the clock stands still or goes back.
class BeaconFileBackedQueue {
public:
    // What a peek read, and which names it passed over to get there (read, missing or unreadable):
    // exactly the entries to remove once the blobs have been delivered.
    struct Peeked {
        std::vector<std::string> blobs;
        std::vector<std::string> names;
    };

    // Creates the folder, moves the events of the old single-file queue `oldQueue` (when given) into
    // it and loads the names found there.
    explicit BeaconFileBackedQueue(std::filesystem::path queue,
        std::optional<std::filesystem::path> oldQueue = std::nullopt,
        std::shared_ptr<platform::Clock> clock = platform::systemClock());
    BeaconFileBackedQueue(const BeaconFileBackedQueue&) = delete;
    BeaconFileBackedQueue& operator=(const BeaconFileBackedQueue&) = delete;

    const std::filesystem::path& folder() const { return queue_; }
    std::size_t depth() const;
    std::vector<std::string> items() const;

    // Stores one blob as a whole file; a failed write leaves no file and no name.
    void add(const std::string& contents);
    // The contents of up to `count` files from the head, oldest first. Removes no name.
    Peeked peek(std::size_t count) const;
    // Removes up to `count` names from the head and deletes their files.
    void pop(std::size_t count);
    // Removes exactly these names, wherever they are in the list, and deletes their files; names no
    // longer listed are left alone (another path already removed them).
    void remove(const std::vector<std::string>& names);
    // Removes the name at `index` and deletes its file; nothing when the list is empty or the index
    // lies outside it.
    void deleteAt(std::size_t index);

    // The name for the moment `secondsSince1970`: the shortest decimal text that reads back as the
    // same number, always with a fraction ("1700000000.0").
    static std::string fileName(double secondsSince1970);

private:
    void setup(const std::optional<std::filesystem::path>& oldQueue);
    void migrate(const std::filesystem::path& oldQueue);
    // Strictly after every name handed out or found so far, and at least `seconds`.
    double nextName(double seconds);
    std::filesystem::path pathOf(const std::string& name) const;

    std::filesystem::path queue_;
    std::shared_ptr<platform::Clock> clock_;
    ReadWriteLock<std::vector<std::string>> items_;
    // Serialises naming, writing and appending, so that the list keeps the order of the names.
    std::mutex addMutex_;
    double lastName_ = 0;
};

} // namespace beacon
