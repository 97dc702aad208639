#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

class Clock;
class SqliteOpener;

enum class ContactsAuthorizationStatus { notDetermined, denied, authorized };

// What the Contacts reader needs of the machine; every member defaults to the real one.
struct ContactsStoreEnvironment {
    // Home folder; empty means the signed-in user's.
    std::filesystem::path home;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<SqliteOpener> opener;
};

// Read-only view of the user's Contacts: the macOS store files (Core Data SQLite)
// under Library/Application Support/AddressBook, the top-level one first, then each
// account's Sources/<id>/ file in name order. The files are read whole into memory on
// first use and again when one of them (or its -wal) changes, checked at most once a
// second, so a look-up is a hash probe. Nothing is ever written to the store folder.
// Thread-safe.
class ContactsStore {
public:
    struct Contact {
        std::string givenName;
        std::string familyName;
        std::string nickname;

        bool operator==(const Contact&) const = default;
    };

    explicit ContactsStore(ContactsStoreEnvironment environment = {});
    ~ContactsStore();
    ContactsStore(const ContactsStore&) = delete;
    ContactsStore& operator=(const ContactsStore&) = delete;

    // The first contact with a number of the same digits, or where one number's digits
    // end with the other's and the shorter has 7 to 15 digits (the most a telephone
    // number has).
    std::optional<Contact> contactMatchingPhoneNumber(std::string_view phoneNumber);
    // The first contact with this address, compared without regard to case.
    std::optional<Contact> contactMatchingEmailAddress(std::string_view address);

    // Authorized when at least one store file can be read; denied when the AddressBook
    // folder exists but none can be, or after a request that answered no; otherwise
    // not determined.
    ContactsAuthorizationStatus authorizationStatus();

    // Stands in for the system prompt: looks at the files afresh, answers whether
    // access is now authorized and remembers that the user was asked.
    bool requestAccess();

    static std::filesystem::path addressBookFolder(const std::filesystem::path& home);

private:
    struct FileState {
        std::filesystem::path path;
        std::uintmax_t size = 0;
        std::int64_t modifiedNanos = 0;
        std::int64_t changedNanos = 0; // inode change time: permission changes count too
        std::uint64_t inode = 0;
        // SQLite's file change counter: file times are too coarse to see two quick writes.
        std::uint32_t changeCounter = 0;
        bool operator==(const FileState&) const = default;
    };
    struct Index;

    void refresh(bool force);
    std::vector<std::filesystem::path> storeFiles() const;
    std::vector<FileState> currentState(const std::vector<std::filesystem::path>& files) const;

    ContactsStoreEnvironment environment_;
    std::mutex mutex_;
    std::unique_ptr<Index> index_;
    std::optional<std::chrono::steady_clock::time_point> lastCheck_;
    std::vector<FileState> loadedState_;
    bool folderExists_ = false;
    bool accessRefused_ = false;
};

} // namespace platform
