/*
 * Tests ContactsStore against address-book SQLite files built in a temporary home folder. It
 * covers how phone numbers and email addresses match, which contact wins when several match, and
 * how entity numbers decide what counts as a contact. It also covers when changed files are
 * reloaded, that reading leaves every file in the folder unchanged, and how authorization follows
 * what can be opened. Files are built with AddressBookBuilder, usually in an inner block so the
 * builders are gone before the store reads. The store shares the fixture's ManualClock, so reload
 * timing can be stepped exactly.
 */
#include "platform/ContactsStore.h"

#include "fixtures/AddressBookBuilder.h"
#include "fixtures/PeakMemory.h"
#include "fixtures/TempDir.h"
#include "platform/Clock.h"
#include "platform/SqliteOpener.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <map>

using fixtures::AddressBookBuilder;
using platform::ContactsAuthorizationStatus;
using platform::ContactsStore;

namespace {

// Refuses every open, as the system does for an app without Contacts access.
class RefusingOpener final : public platform::SqliteOpener {
public:
    // The handle is set to null and SQLITE_PERM is returned, so every database looks unopenable
    // even when a valid file is present.
    int open(const std::string&, sqlite3** db, int) override
    {
        *db = nullptr;
        return SQLITE_PERM;
    }
};

// Opens the file directly, so it also creates a new database where none exists. It runs one or
// more statements and shows SQLite's message on failure. If the open fails, ASSERT_EQ returns
// early, and sqlite3_free on a null message does nothing.
void exec(const std::filesystem::path& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(result, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes)
{
    // Parent folders are created first because the store paths sit in subfolders that may not
    // exist yet.
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream is flushed and closed at the end of this statement.
    std::ofstream(file, std::ios::binary) << bytes;
}

// Every file under a folder with its bytes.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    // Keys are full paths and only regular files count. A file that is added, removed or rewritten
    // in any subfolder therefore changes the map.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream stream(entry.path(), std::ios::binary);
        files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(stream), {});
    }
    return files;
}

class ContactsStoreTest : public testing::Test {
protected:
    // The opener is null by default, which leaves the choice of opener to ContactsStore. The clock
    // is the fixture's own, so advancing it here also moves the store.
    std::unique_ptr<ContactsStore> makeStore(std::shared_ptr<platform::SqliteOpener> opener = nullptr)
    {
        return std::make_unique<ContactsStore>(
            platform::ContactsStoreEnvironment{.home = home.path(), .clock = clock, .opener = std::move(opener)});
    }
    // Uses the same static helper the store uses, so snapshots cover exactly the folder it reads.
    std::filesystem::path folder() const { return ContactsStore::addressBookFolder(home.path()); }

    // Reduces a lookup to the first name, with nullopt when no contact matched, so cases can state
    // just a name.
    static std::optional<std::string> given(const std::optional<ContactsStore::Contact>& contact)
    {
        if (!contact)
            return std::nullopt;
        return contact->givenName;
    }

    fixtures::TempDir home;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
};

// A lookup case: expected holds the matched contact's first name, or nullopt when nothing may
// match.
struct MatchCase {
    const char* label;
    std::string query;
    std::optional<std::string> expected;
};

TEST_F(ContactsStoreTest, PhoneNumbersMatchByDigitsOrByALongEnoughSuffix)
{
    {
        AddressBookBuilder book(AddressBookBuilder::storePath(home.path()));
        book.addContact({.firstName = "Full", .phoneNumbers = {"+1 (555) 123-4567"}});
        book.addContact({.firstName = "Local", .phoneNumbers = {"867-5309"}});
        book.addContact({.firstName = "Short", .phoneNumbers = {"12345"}});
        book.addContact({.firstName = "NoDigits", .phoneNumbers = {"ext."}});
    }
    auto store = makeStore();
    // Per these cases, digits must be equal, or one digit string must end the other with at least
    // seven digits in the shorter one. For example, 1234567 ends 15551234567, but 234567 has only
    // six digits. A stored 12345 matches only the exact query 12345, not 9912345. An empty query
    // does not match the digitless "ext." either.
    const MatchCase cases[] = {
        {"same digits", "15551234567", "Full"},
        {"same digits written differently", "+1 555 123 4567", "Full"},
        {"query is a ten-digit suffix", "5551234567", "Full"},
        {"query is a seven-digit suffix", "1234567", "Full"},
        {"six-digit suffix is too short", "234567", std::nullopt},
        {"stored seven digits end the query", "15558675309", "Local"},
        {"stored five digits equal the query", "12345", "Short"},
        {"stored five digits end the query but are too short", "9912345", std::nullopt},
        {"one digit off", "5551234568", std::nullopt},
        {"no digits never match", "", std::nullopt},
        {"arabic-indic digits match ascii ones", "\xD9\xA8\xD9\xA6\xD9\xA7\xD9\xA5\xD9\xA3\xD9\xA0\xD9\xA9", "Local"},
    };
    // Each expectation carries its label, so a failure names the case.
    for (const auto& c : cases)
        EXPECT_EQ(given(store->contactMatchingPhoneNumber(c.query)), c.expected) << c.label;
}

// No telephone number has more than 15 digits, so no longer suffix is stored or looked
// up: a stored number of 20,000 digits takes what its digits take, not every suffix of
// them (which came to gigabytes).
TEST_F(ContactsStoreTest, PhoneNumberSuffixesMatchUpToFifteenDigits)
{
    // 2000 repeats of ten digits make 20,000.
    std::string endless;
    for (int i = 0; i < 2000; ++i)
        endless += "9876543210";
    {
        AddressBookBuilder book(AddressBookBuilder::storePath(home.path()));
        book.addContact({.firstName = "International", .phoneNumbers = {"0011 44 20 7946 0958"}});
        book.addContact({.firstName = "Fifteen", .phoneNumbers = {"123 456 789 012 345"}});
        book.addContact({.firstName = "Endless", .phoneNumbers = {endless}});
    }
    auto store = makeStore();
    // Measured from here, so only memory added by the first query counts. The limit is 64 << 20
    // bytes, that is 64 MiB.
    const fixtures::PeakMemory peak;
    ASSERT_EQ(store->authorizationStatus(), ContactsAuthorizationStatus::authorized);
    EXPECT_LT(peak.growth(), 64u << 20) << "bytes added by reading the store";

    // Per these cases, a shared ending counts only up to 15 digits. The stored 0011 44 20 7946
    // 0958 has 16 digits, so the 12-digit and 15-digit endings match it, but the 17-digit query 1
    // 0011 44 20 7946 0958 would need all 16. The full 20,000 digits match as equal digits; the
    // last 15 match, the last 16 do not. A 20,000-digit query matches Fifteen because its last 15
    // digits are that stored number.
    const MatchCase cases[] = {
        {"a 12-digit handle ends a stored 16-digit number", "+44 20 7946 0958", "International"},
        {"a 15-digit suffix", "011 44 20 7946 0958", "International"},
        {"a 7-digit suffix", "946 0958", "International"},
        {"a 16-digit handle ends with a stored 15-digit number", "9 123 456 789 012 345", "Fifteen"},
        {"a 16-digit suffix is longer than any telephone number", "1 0011 44 20 7946 0958", std::nullopt},
        {"all 20,000 digits", endless, "Endless"},
        {"the last 15 of them", endless.substr(endless.size() - 15), "Endless"},
        {"the last 16 of them", endless.substr(endless.size() - 16), std::nullopt},
        {"a handle of 20,000 digits ending with a stored number", std::string(19'985, '1') + "123456789012345",
         "Fifteen"},
    };
    // Each expectation carries its label, so a failure names the case.
    for (const auto& c : cases)
        EXPECT_EQ(given(store->contactMatchingPhoneNumber(c.query)), c.expected) << c.label;
}

TEST_F(ContactsStoreTest, EmailAddressesMatchWithoutRegardToCase)
{
    {
        AddressBookBuilder book(AddressBookBuilder::storePath(home.path()));
        book.addContact({.firstName = "John", .emailAddresses = {"John.Doe@Example.com"}});
        book.addContact({.firstName = "Emile", .emailAddresses = {"\xC3\x89mile@example.fr"}});
    }
    auto store = makeStore();
    // Matching ignores case for ASCII letters and also for the non-ASCII first letter. A different
    // local part, or an empty query, finds nothing.
    const MatchCase cases[] = {
        {"lower-cased query", "john.doe@example.com", "John"},
        {"upper-cased query", "JOHN.DOE@EXAMPLE.COM", "John"},
        {"non-ascii letters", "\xC3\xA9mile@example.fr", "Emile"},
        {"other address", "john@example.com", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(given(store->contactMatchingEmailAddress(c.query)), c.expected) << c.label;
}

TEST_F(ContactsStoreTest, NameFieldsAreReadAsStored)
{
    {
        AddressBookBuilder book(AddressBookBuilder::storePath(home.path()));
        book.addContact({.firstName = "Jessica", .lastName = "Jones", .nickname = "Jess", .phoneNumbers = {"5550001111"}});
        book.addContact({.phoneNumbers = {"5550002222"}});
    }
    auto store = makeStore();
    // Contact compares all three name fields. A contact stored with no names still matches and
    // equals a default Contact, which differs from nullopt.
    EXPECT_EQ(store->contactMatchingPhoneNumber("5550001111"), (ContactsStore::Contact{"Jessica", "Jones", "Jess"}));
    EXPECT_EQ(store->contactMatchingPhoneNumber("5550002222"), (ContactsStore::Contact{}));
}

TEST_F(ContactsStoreTest, FirstMatchingContactWinsAcrossFilesAndWithinOne)
{
    {
        AddressBookBuilder top(AddressBookBuilder::storePath(home.path()));
        top.addContact({.firstName = "TopShort", .phoneNumbers = {"5551234567"}});
        top.addContact({.firstName = "TopLong", .phoneNumbers = {"15551234567"}});
        // This account file is written before A-source, yet the lookup of 5559990000 below finds
        // A-source's contact, so search order is not the order of writing.
        AddressBookBuilder second(AddressBookBuilder::sourceStorePath(home.path(), "B-source"));
        second.addContact({.firstName = "Second",
                           .phoneNumbers = {"15551234567", "5559990000"},
                           .emailAddresses = {"shared@example.com"}});
        AddressBookBuilder first(AddressBookBuilder::sourceStorePath(home.path(), "A-source"));
        first.addContact({.firstName = "First", .phoneNumbers = {"5559990000"}});
    }
    auto store = makeStore();
    // The exact match of TopLong loses to the suffix match of the earlier TopShort.
    EXPECT_EQ(given(store->contactMatchingPhoneNumber("15551234567")), "TopShort");
    // Both account files hold 5559990000, and the contact in A-source is the one returned.
    EXPECT_EQ(given(store->contactMatchingPhoneNumber("5559990000")), "First");
    // Only the B-source contact has this address, so searching goes on into later files when
    // earlier ones have no match.
    EXPECT_EQ(given(store->contactMatchingEmailAddress("shared@example.com")), "Second");
}

TEST_F(ContactsStoreTest, ContactEntityIsFoundThroughTheEntityTable)
{
    const auto file = AddressBookBuilder::storePath(home.path());
    {
        AddressBookBuilder book(file);
        book.addContact({.firstName = "Person", .phoneNumbers = {"5551112222"}});
    }
    // Another release numbers its entities differently and has a contact sub-entity; a
    // group record owning a number is not a contact.
    exec(file, "UPDATE ZABCDRECORD SET Z_ENT = 41 WHERE Z_ENT = 22;"
               "UPDATE Z_PRIMARYKEY SET Z_ENT = 41 WHERE Z_NAME = 'ABCDContact';"
               "INSERT INTO Z_PRIMARYKEY (Z_ENT, Z_NAME, Z_SUPER, Z_MAX) VALUES (42, 'ABCDSubContact', 41, 0);"
               "INSERT INTO ZABCDRECORD (Z_PK, Z_ENT, ZFIRSTNAME) VALUES (100, 42, 'Sub'), (101, 19, 'Group'), "
               "  (102, 22, 'Stale');"
               "INSERT INTO ZABCDPHONENUMBER (ZOWNER, ZFULLNUMBER) VALUES (100, '5553334444'), "
               "  (101, '5556667777'), (102, '5558889999'), (999, '5550000000');");
    // After these updates the contact entity is 41, and entity 42 has 41 as its Z_SUPER. Record
    // 100 (entity 42) counts as a contact. Record 101 (entity 19) and record 102 (entity 22, no
    // longer the contact number) do not. Owner 999 has no record at all.
    auto store = makeStore();
    EXPECT_EQ(given(store->contactMatchingPhoneNumber("5551112222")), "Person");
    EXPECT_EQ(given(store->contactMatchingPhoneNumber("5553334444")), "Sub");
    EXPECT_EQ(store->contactMatchingPhoneNumber("5556667777"), std::nullopt);
    EXPECT_EQ(store->contactMatchingPhoneNumber("5558889999"), std::nullopt);
    EXPECT_EQ(store->contactMatchingPhoneNumber("5550000000"), std::nullopt);
}

TEST_F(ContactsStoreTest, ChangedFilesAreReloadedAtMostOnceASecond)
{
    // The builder stays open for the whole test so that contacts can be added after the store has
    // read the file.
    AddressBookBuilder book(AddressBookBuilder::storePath(home.path()));
    book.addContact({.firstName = "Old", .phoneNumbers = {"5551112222"}});
    auto store = makeStore();
    ASSERT_EQ(given(store->contactMatchingPhoneNumber("5551112222")), "Old");

    book.addContact({.firstName = "New", .phoneNumbers = {"5553334444"}});
    // 999 ms after the store was made, the changed file is not read again.
    clock->advance(std::chrono::milliseconds(999));
    EXPECT_EQ(store->contactMatchingPhoneNumber("5553334444"), std::nullopt);
    // At exactly 1000 ms the check runs and the new contact appears.
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(given(store->contactMatchingPhoneNumber("5553334444")), "New");

    // A new account's file counts after the next check, too.
    AddressBookBuilder source(AddressBookBuilder::sourceStorePath(home.path(), "account"));
    source.addContact({.firstName = "Account", .emailAddresses = {"a@example.com"}});
    EXPECT_EQ(store->contactMatchingEmailAddress("a@example.com"), std::nullopt);
    // A second more and the folder is checked again, so the new account file joins the search.
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(given(store->contactMatchingEmailAddress("a@example.com")), "Account");
}

TEST_F(ContactsStoreTest, ReadingChangesNoFileInTheStoreFolder)
{
    {
        AddressBookBuilder book(AddressBookBuilder::storePath(home.path()));
        book.addContact({.firstName = "Person", .phoneNumbers = {"5551112222"}});
        AddressBookBuilder source(AddressBookBuilder::sourceStorePath(home.path(), "account"));
        source.addContact({.firstName = "Other", .phoneNumbers = {"5553334444"}});
    }
    // Taken before the store exists and compared only after it is destroyed. Any file the store
    // creates, changes or leaves behind, including its own journal or shared-memory files, shows
    // up as a difference.
    const auto before = snapshot(folder());
    auto store = makeStore();
    EXPECT_EQ(given(store->contactMatchingPhoneNumber("5553334444")), "Other");
    EXPECT_EQ(store->authorizationStatus(), ContactsAuthorizationStatus::authorized);
    store.reset();
    EXPECT_EQ(snapshot(folder()), before);
}

TEST_F(ContactsStoreTest, PendingWriteAheadLogIsSeenWithoutTouchingTheStore)
{
    const auto file = AddressBookBuilder::storePath(home.path());
    {
        AddressBookBuilder book(file);
        book.addContact({.firstName = "Committed", .phoneNumbers = {"5551112222"}});
    }
    // The Contacts service keeps its connection open with changes still in the log.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
    // With automatic checkpoints off, the new rows live only in the -wal file while this
    // connection stays open. The assertion below confirms the log is not empty.
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                           "INSERT INTO ZABCDRECORD (Z_PK, Z_ENT, ZFIRSTNAME) VALUES (50, 22, 'Logged');"
                           "INSERT INTO ZABCDPHONENUMBER (ZOWNER, ZFULLNUMBER) VALUES (50, '5553334444');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_GT(std::filesystem::file_size(file.string() + "-wal"), 0u);
    const auto before = snapshot(folder());

    auto store = makeStore();
    EXPECT_EQ(given(store->contactMatchingPhoneNumber("5551112222")), "Committed");
    EXPECT_EQ(given(store->contactMatchingPhoneNumber("5553334444")), "Logged");
    store.reset();
    // Bytes in the main file, the -wal file and any -shm file must all be unchanged, so the store
    // read the log without checkpointing it.
    EXPECT_EQ(snapshot(folder()), before);
    // Closing the last connection can checkpoint the log into the store, so the writer is closed
    // only after the comparison.
    sqlite3_close(writer);
}

// One authorization case. arrange builds files under a fresh home, and refuseOpens swaps in
// RefusingOpener. status is what is expected before any request, and requestGranted is the
// expected answer to requestAccess.
struct StatusCase {
    const char* label;
    std::function<void(const std::filesystem::path& home)> arrange;
    bool refuseOpens;
    ContactsAuthorizationStatus status;
    bool requestGranted;
};

TEST_F(ContactsStoreTest, AuthorizationFollowsWhatCanBeRead)
{
    const auto validStore = [](const std::filesystem::path& file) {
        AddressBookBuilder book(file);
        book.addContact({.firstName = "Person", .phoneNumbers = {"5551112222"}});
    };
    using enum ContactsAuthorizationStatus;
    // No folder at all gives notDetermined. A folder with nothing readable, including refused
    // opens, gives denied. Any one readable store, whether the main one or an account store, gives
    // authorized, even beside a garbage account file.
    const StatusCase cases[] = {
        {"no folder", [](const auto&) {}, false, notDetermined, false},
        {"empty folder", [](const auto& h) { std::filesystem::create_directories(ContactsStore::addressBookFolder(h)); },
         false, denied, false},
        {"readable store", [&](const auto& h) { validStore(AddressBookBuilder::storePath(h)); }, false, authorized, true},
        {"readable account store only",
         [&](const auto& h) { validStore(AddressBookBuilder::sourceStorePath(h, "x")); }, false, authorized, true},
        {"refused opens", [&](const auto& h) { validStore(AddressBookBuilder::storePath(h)); }, true, denied, false},
        {"garbage bytes", [](const auto& h) { writeBytes(AddressBookBuilder::storePath(h), std::string(4096, '\x5A')); },
         false, denied, false},
        {"empty file", [](const auto& h) { writeBytes(AddressBookBuilder::storePath(h), ""); }, false, denied, false},
        {"missing tables",
         [](const auto& h) {
             // sqlite3_open creates files but not folders, so the folder is made first. The
             // resulting database holds only one table and no contact data.
             std::filesystem::create_directories(AddressBookBuilder::storePath(h).parent_path());
             exec(AddressBookBuilder::storePath(h), "CREATE TABLE ZABCDRECORD (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER)");
         },
         false, denied, false},
        {"folder in place of the file",
         [](const auto& h) { std::filesystem::create_directories(AddressBookBuilder::storePath(h)); }, false, denied,
         false},
        {"garbage account store beside a good one",
         [&](const auto& h) {
             validStore(AddressBookBuilder::storePath(h));
             writeBytes(AddressBookBuilder::sourceStorePath(h, "bad"), "not a database");
         },
         false, authorized, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own home so that no case sees another's files. The fixture's clock is
        // shared because no case advances it.
        fixtures::TempDir caseHome;
        c.arrange(caseHome.path());
        std::shared_ptr<platform::SqliteOpener> opener;
        if (c.refuseOpens)
            opener = std::make_shared<RefusingOpener>();
        ContactsStore store({.home = caseHome.path(), .clock = clock, .opener = opener});
        EXPECT_EQ(store.authorizationStatus(), c.status);
        // The stored Person is found only when the status says authorized.
        EXPECT_EQ(given(store.contactMatchingPhoneNumber("5551112222")),
                  c.status == authorized ? std::optional<std::string>("Person") : std::nullopt);
        EXPECT_EQ(store.requestAccess(), c.requestGranted);
        // A request that answered no leaves the status at denied.
        EXPECT_EQ(store.authorizationStatus(), c.requestGranted ? authorized : denied);
    }
}

TEST_F(ContactsStoreTest, RequestLooksAtTheFilesAfresh)
{
    // The store is made before any address-book folder exists.
    auto store = makeStore();
    EXPECT_EQ(store->authorizationStatus(), ContactsAuthorizationStatus::notDetermined);
    {
        AddressBookBuilder book(AddressBookBuilder::storePath(home.path()));
        book.addContact({.firstName = "Person", .phoneNumbers = {"5551112222"}});
    }
    // No second has passed, yet the answer to a request reflects the new store.
    EXPECT_TRUE(store->requestAccess());
    EXPECT_EQ(store->authorizationStatus(), ContactsAuthorizationStatus::authorized);
}

} // namespace
