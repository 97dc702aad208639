/*
 * Builds an in-memory index of every Contacts store file and answers phone and email look-ups from
 * it. Each public call takes the mutex and calls refresh, which at most once a second stats every
 * store file and its -wal. It rebuilds the Index only when that state differs from the state last
 * loaded. Index::add gives each person a position in one contact list and maps folded phone
 * digits, their 7-to-15-digit suffixes and lowercased addresses to the lowest position carrying
 * them. Authorization comes from the count of files read, whether the folder exists and whether a
 * request found nothing.
 */
#include "platform/ContactsStore.h"

#include "platform/AddressBookFile.h"
#include "platform/Clock.h"
#include "platform/HomeFolder.h"
#include "platform/SqliteOpener.h"
#include "platform/UnicodeText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <sys/stat.h>
#include <system_error>

namespace platform {

namespace {

constexpr const char* kStoreFileName = "AddressBook-v22.abcddb";
// A number of fewer than 7 digits, stored or asked for, only ever matches exactly.
constexpr std::size_t kShortestSuffixMatch = 7;
// No telephone number has more than 15 digits (E.164), so a longer suffix never stands
// for one; without this bound a number of n digits would store n suffixes of up to n.
constexpr std::size_t kLongestSuffixMatch = 15;
// Being the largest size_t, it loses every std::min against a real position.
constexpr std::size_t kNoContact = std::numeric_limits<std::size_t>::max();

// The digits of a phone number as one code point each, decimal digits of every script
// folded to ASCII so that the same number written in two scripts matches.
std::u32string digitKey(std::string_view phoneNumber)
{
    std::u32string key;
    // u_charDigitValue gives 0 to 9 for a decimal digit of any script, so an Arabic-Indic three is
    // stored as U'3'. Anything else is kept as its own code point.
    for (std::string_view cluster : numberCharacters(phoneNumber)) {
        int32_t i = 0;
        UChar32 first;
        // At most 4 bytes, the longest UTF-8 code point, are read for the first code point of each
        // piece.
        U8_NEXT(cluster.data(), i, static_cast<int32_t>(std::min<std::size_t>(cluster.size(), 4)), first);
        const int32_t decimal = u_charDigitValue(first);
        key.push_back(decimal >= 0 && decimal <= 9 ? static_cast<char32_t>(U'0' + decimal)
                                                   : static_cast<char32_t>(first));
    }
    return key;
}

std::int64_t nanoseconds(const timespec& time)
{
    // Seconds and nanoseconds are combined so that two stat times compare at full precision.
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Bytes 24..27 of an SQLite file: bumped by every committed write that reaches the file.
std::uint32_t changeCounter(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    unsigned char header[28] = {};
    // A file that cannot be opened or is shorter than the 28-byte header gives counter 0.
    if (!stream.read(reinterpret_cast<char*>(header), sizeof header))
        return 0;
    // The counter is big-endian: bytes 00 00 01 02 give 258.
    return (std::uint32_t{header[24]} << 24) | (std::uint32_t{header[25]} << 16) | (std::uint32_t{header[26]} << 8) |
           std::uint32_t{header[27]};
}

// Inserts a new key or lowers an existing one's position. Positions grow in reading order, so each
// map points at the earliest contact carrying the key.
template <typename Map, typename Key>
void keepFirst(Map& map, Key&& key, std::size_t position)
{
    auto [entry, inserted] = map.try_emplace(std::forward<Key>(key), position);
    if (!inserted)
        entry->second = std::min(entry->second, position);
}

// A missing key gives kNoContact, so callers can fold several look-ups with std::min.
template <typename Map, typename Key>
std::size_t find(const Map& map, const Key& key)
{
    const auto entry = map.find(key);
    return entry == map.end() ? kNoContact : entry->second;
}

} // namespace

// Every contact of the readable files in reading order; the maps give the position of
// the first contact that carries a key.
struct ContactsStore::Index {
    std::vector<Contact> contacts;
    std::unordered_map<std::u32string, std::size_t> phoneNumbers;
    // Proper suffixes of 7 to 15 digits of every number, for queries shorter than the stored number.
    std::unordered_map<std::u32string, std::size_t> phoneNumberSuffixes;
    std::unordered_map<std::string, std::size_t> emailAddresses;
    std::size_t readableFiles = 0;

    void add(const AddressBookContents& file)
    {
        // Counted for every file that was read, even one without people; authorizationStatus rests
        // on this count.
        ++readableFiles;
        // Z_PK values are local to one file, so the key-to-position map starts fresh for each
        // file.
        std::unordered_map<std::int64_t, std::size_t> positions;
        for (const auto& person : file.people) {
            // A repeated key keeps its first row's position and adds no second contact.
            if (positions.try_emplace(person.key, contacts.size()).second)
                contacts.push_back({person.givenName, person.familyName, person.nickname});
        }
        for (const auto& number : file.phoneNumbers) {
            const std::size_t position = find(positions, number.owner);
            const std::u32string key = digitKey(number.value);
            if (position == kNoContact || key.empty())
                continue;
            // Suffixes are proper and at most 15 digits long. For 4155550123 the stored suffixes
            // are 5550123, 55550123 and 155550123; a number of 7 digits or fewer stores none. The
            // empty check above keeps size() - 1 from wrapping.
            const std::size_t longest = std::min(key.size() - 1, kLongestSuffixMatch);
            for (std::size_t length = kShortestSuffixMatch; length <= longest; ++length)
                keepFirst(phoneNumberSuffixes, key.substr(key.size() - length), position);
            keepFirst(phoneNumbers, key, position);
        }
        for (const auto& address : file.emailAddresses) {
            const std::size_t position = find(positions, address.owner);
            std::string key = lowercased(address.value);
            // An address whose owner is not among this file's people, or that lowercases to empty,
            // is skipped.
            if (position != kNoContact && !key.empty())
                keepFirst(emailAddresses, std::move(key), position);
        }
    }

    // Takes the earliest position over three cases: the same digits; the query is a stored suffix;
    // or a stored number is a 7-to-15-digit suffix of the query. A query of 14155550123 finds a
    // contact stored as 4155550123 through the loop below; a query of 5550123 finds it through the
    // suffix map.
    std::size_t matchPhoneNumber(const std::u32string& key) const
    {
        // Besides ruling out empty input, this keeps key.size() - 1 below from wrapping.
        if (key.empty())
            return kNoContact;
        std::size_t best = find(phoneNumbers, key);
        if (key.size() >= kShortestSuffixMatch)
            best = std::min(best, find(phoneNumberSuffixes, key));
        const std::size_t longest = std::min(key.size() - 1, kLongestSuffixMatch);
        for (std::size_t length = kShortestSuffixMatch; length <= longest; ++length)
            best = std::min(best, find(phoneNumbers, key.substr(key.size() - length)));
        return best;
    }
};

// Each unset member of the environment is filled with the real one, so the rest of the class never
// checks for null.
ContactsStore::ContactsStore(ContactsStoreEnvironment environment)
    : environment_(std::move(environment))
{
    if (environment_.home.empty())
        environment_.home = homeFolder();
    if (!environment_.clock)
        environment_.clock = systemClock();
    if (!environment_.opener)
        environment_.opener = realSqliteOpener();
}

ContactsStore::~ContactsStore() = default;

std::filesystem::path ContactsStore::addressBookFolder(const std::filesystem::path& home)
{
    return home / "Library/Application Support/AddressBook";
}

std::optional<ContactsStore::Contact> ContactsStore::contactMatchingPhoneNumber(std::string_view phoneNumber)
{
    // The key needs no shared state, so it is built before the lock is taken.
    const std::u32string key = digitKey(phoneNumber);
    std::lock_guard lock(mutex_);
    refresh(false);
    // refresh always leaves index_ set, so it can be dereferenced here.
    const std::size_t position = index_->matchPhoneNumber(key);
    if (position == kNoContact)
        return std::nullopt;
    // A copy is returned, so the contact stays valid after the lock is released and the index is
    // replaced.
    return index_->contacts[position];
}

std::optional<ContactsStore::Contact> ContactsStore::contactMatchingEmailAddress(std::string_view address)
{
    const std::string key = lowercased(address);
    std::lock_guard lock(mutex_);
    refresh(false);
    // An address that lowercases to empty never matches, just as add never stores an empty key.
    const std::size_t position = key.empty() ? kNoContact : find(index_->emailAddresses, key);
    if (position == kNoContact)
        return std::nullopt;
    return index_->contacts[position];
}

ContactsAuthorizationStatus ContactsStore::authorizationStatus()
{
    std::lock_guard lock(mutex_);
    refresh(false);
    if (index_->readableFiles > 0)
        return ContactsAuthorizationStatus::authorized;
    // Denied when an earlier request found nothing readable, or when the folder exists but no file
    // could be read.
    if (accessRefused_ || folderExists_)
        return ContactsAuthorizationStatus::denied;
    return ContactsAuthorizationStatus::notDetermined;
}

bool ContactsStore::requestAccess()
{
    std::lock_guard lock(mutex_);
    // force skips both the one-second throttle and the unchanged-state check, so every file is
    // read again.
    refresh(true);
    const bool granted = index_->readableFiles > 0;
    // accessRefused_ is never cleared, but authorizationStatus checks readable files first, so a
    // later successful read still reports authorized.
    if (!granted)
        accessRefused_ = true;
    return granted;
}

std::vector<std::filesystem::path> ContactsStore::storeFiles() const
{
    const std::filesystem::path folder = addressBookFolder(environment_.home);
    // The top-level file is listed whether or not it exists; a file that cannot be opened adds
    // nothing to the index.
    std::vector<std::filesystem::path> files{folder / kStoreFileName};
    std::vector<std::filesystem::path> sources;
    std::error_code error;
    // An error opening or stepping through Sources ends the listing with what was found so far.
    // Each entry gets the store file name appended without checking that it exists.
    for (std::filesystem::directory_iterator entry(folder / "Sources", error), end; !error && entry != end;
         entry.increment(error))
        sources.push_back(entry->path() / kStoreFileName);
    // Sorting gives name order, since directory_iterator's order is unspecified.
    std::sort(sources.begin(), sources.end());
    files.insert(files.end(), sources.begin(), sources.end());
    return files;
}

std::vector<ContactsStore::FileState> ContactsStore::currentState(const std::vector<std::filesystem::path>& files) const
{
    std::vector<FileState> state;
    for (const auto& file : files) {
        // The -wal file is checked as well, since a commit can sit in the log without touching the
        // main file.
        for (const std::filesystem::path& path : {file, std::filesystem::path(file.string() + "-wal")}) {
            struct stat info{};
            // A missing file is left out of the state, so a file that appears or disappears
            // changes the vector and causes a reload.
            if (::stat(path.c_str(), &info) != 0)
                continue;
            // The change counter is read only for the main file; -wal entries carry 0.
            state.push_back({.path = path,
                             .size = static_cast<std::uintmax_t>(info.st_size),
                             .modifiedNanos = nanoseconds(info.st_mtim),
                             .changedNanos = nanoseconds(info.st_ctim),
                             .inode = static_cast<std::uint64_t>(info.st_ino),
                             .changeCounter = path == file ? changeCounter(path) : 0});
        }
    }
    return state;
}

void ContactsStore::refresh(bool force)
{
    const auto now = environment_.clock->steadyNow();
    // Steady time is used, so changing the wall clock neither stops nor speeds up the checks.
    if (index_ && !force && lastCheck_ && now - *lastCheck_ < std::chrono::seconds(1))
        return;
    // The time is recorded before the check, so an unchanged state still holds off the next check
    // for a second.
    lastCheck_ = now;

    std::error_code error;
    // The folder is looked at again on every check, even when the index is kept.
    folderExists_ = std::filesystem::is_directory(addressBookFolder(environment_.home), error);
    const std::vector<std::filesystem::path> files = storeFiles();
    std::vector<FileState> state = currentState(files);
    if (index_ && !force && state == loadedState_)
        return;

    // The new index is built aside and then swapped in; an unreadable file adds nothing and is not
    // counted in readableFiles.
    auto index = std::make_unique<Index>();
    for (const auto& file : files)
        if (const auto contents = readAddressBookFile(file, *environment_.opener))
            index->add(*contents);
    index_ = std::move(index);
    // The stored state is the one taken before reading, so a write that lands during the read
    // changes the next state and causes another rebuild.
    loadedState_ = std::move(state);
}

} // namespace platform
