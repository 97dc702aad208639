#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class SqliteOpener;

// Everything the Contacts reader takes from one store file, in primary-key order.
struct AddressBookContents {
    struct Person {
        std::int64_t key = 0; // Z_PK
        std::string givenName;
        std::string familyName;
        std::string nickname;
    };
    struct Address {
        std::int64_t owner = 0; // Z_PK of the person
        std::string value;
    };
    std::vector<Person> people;
    std::vector<Address> phoneNumbers;
    std::vector<Address> emailAddresses;
};

// Reads one AddressBook-v22.abcddb without writing anything next to it: a file without
// a pending write-ahead log is opened immutable (no locks, no -shm); one with a pending
// log is read from a private copy of both files so that recent changes are seen.
// Returns nothing when the file cannot be opened or its tables cannot be read.
std::optional<AddressBookContents> readAddressBookFile(const std::filesystem::path& file, SqliteOpener& opener);

} // namespace platform
