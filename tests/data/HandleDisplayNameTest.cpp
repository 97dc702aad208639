/*
 * Checks how a handle becomes the name shown for it: the contact's name when the address book has
 * one, else the address formatted for display. A blank handle gives Unknown and the user gives Me.
 * The address used is the phone number field, or the uncanonicalized id when that is missing or
 * blank. A recording manager shows which normalised keys are looked up, and a last test checks
 * that a handle's own displayName goes through the shared manager on each call.
 */
#include "data/HandleDisplayName.h"

#include "data/ContactsManager.h"
#include "fixtures/AddressBookBuilder.h"
#include "fixtures/TempDir.h"
#include "platform/Clock.h"
#include "platform/LogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using data::ContactsManager;
using data::iMessageHandle;
using fixtures::AddressBookBuilder;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// A handle with id 1 and only the given address fields set.
iMessageHandle address(std::optional<std::string> phoneNumber, std::optional<std::string> uncanonicalized = std::nullopt)
{
    return iMessageHandle{.id = 1, .phoneNumber = std::move(phoneNumber), .uncanonicalized_id = std::move(uncanonicalized)};
}

// Records what the rule asks for and answers from a fixed table.
class RecordingContactsManager final : public ContactsManager {
public:
    // The base store points at a home with no address book, so answers come only from names_.
    explicit RecordingContactsManager(std::map<std::string, std::string> names, const std::filesystem::path& home)
        : ContactsManager(std::make_shared<platform::ContactsStore>(platform::ContactsStoreEnvironment{.home = home}),
                          std::make_shared<platform::CapturingLogSink>())
        , names_(std::move(names))
    {
    }
    // Every key asked for is recorded in order. The table's empty name for 15551234567 is returned
    // as it is, and the test expects that to fall back to the formatted phone.
    std::optional<std::string> contactName(std::string_view handle) const override
    {
        asked.emplace_back(handle);
        const auto entry = names_.find(std::string(handle));
        if (entry == names_.end())
            return std::nullopt;
        return entry->second;
    }
    // Mutable because contactName is const.
    mutable std::vector<std::string> asked;

private:
    std::map<std::string, std::string> names_;
};

struct DisplayCase {
    const char* label;
    iMessageHandle handle;
    std::string expected;
};

class HandleDisplayNameTest : public testing::Test {
protected:
    // Five contacts: one without a nickname, and one with a nickname, a dotted phone and a
    // mixed-case e-mail. Then one with no name at all, one whose only phone has five digits, and
    // one with only a family name.
    void SetUp() override
    {
        AddressBookBuilder book(AddressBookBuilder::storePath(home.path()));
        book.addContact({.firstName = "John", .lastName = "Appleseed", .phoneNumbers = {"+1 (555) 123-4567"}});
        book.addContact({.firstName = "Jessica", .lastName = "Jones", .nickname = "Jess",
                         .phoneNumbers = {"555.987.6543"}, .emailAddresses = {"Jess@Example.com"}});
        book.addContact({.phoneNumbers = {"555-000-1111"}, .emailAddresses = {"blank@example.com"}});
        book.addContact({.firstName = "Five", .phoneNumbers = {"12345"}});
        book.addContact({.lastName = "Ng", .emailAddresses = {"ann@example.org"}});
    }
    std::shared_ptr<ContactsManager> makeManager(const std::filesystem::path& at)
    {
        return std::make_shared<ContactsManager>(
            std::make_shared<platform::ContactsStore>(
                platform::ContactsStoreEnvironment{.home = at, .clock = std::make_shared<platform::ManualClock>()}),
            log);
    }

    fixtures::TempDir home;
    fixtures::TempDir emptyHome;
    std::shared_ptr<platform::CapturingLogSink> log = std::make_shared<platform::CapturingLogSink>();
};

// +15551234567 and (555) 987-6543 match the saved numbers by their digits. 12345 would match Five
// but is too short to be looked up. The tel: form has too many other characters to count as a
// phone, so only its formatted digits show. A nameless contact falls back to the formatted
// address, and whitespace, including a no-break space, counts as blank.
TEST_F(HandleDisplayNameTest, ContactsNameElseFormattedAddress)
{
    const DisplayCase cases[] = {
        {"phone matching a contact without nickname", address("+15551234567"), "John Appleseed"},
        {"formatted phone matching a contact with nickname", address("(555) 987-6543"), "Jess"},
        {"e-mail looked up lower-cased", address("JESS@example.com"), "Jess"},
        {"unknown e-mail shows its local part", address("nobody@example.com"), "nobody"},
        {"unknown phone is formatted", address("+1 (555) 222-3333"), "(555) 222-3333"},
        {"contact without any name shows the formatted phone", address("+1 555 000 1111"), "(555) 000-1111"},
        {"contact without any name shows the e-mail's local part", address("blank@example.com"), "blank"},
        {"five digits are not looked up", address("12345"), "12345"},
        {"eleven digits among eight others are not looked up", address("tel: +1 (555) 123-4567"), "(555) 123-4567"},
        {"only @ characters", address("@@@"), "@@@"},
        {"uncanonicalized id when there is no phone number", address(std::nullopt, "ann@example.org"), "Ng"},
        {"phone number wins over uncanonicalized id", address("ann@example.org", "+15551234567"), "Ng"},
        {"no address", address(std::nullopt), "Unknown"},
        {"empty address", address(""), "Unknown"},
        {"blank addresses", address(" \t", "\u00A0"), "Unknown"},
        {"uncanonicalized id when the phone number is blank", address("  ", "ann@example.org"), "Ng"},
        {"the user", iMessageHandle::me(), "Me"},
    };
    auto manager = makeManager(home.path());
    for (const auto& c : cases)
        EXPECT_EQ(data::handleDisplayName(c.handle, *manager), c.expected) << c.label;
    // Look-ups, found or not, write nothing to the log.
    EXPECT_THAT(log->lines(), IsEmpty());
}

// emptyHome has no address book, so nothing is found. A known e-mail still shows its local part,
// and a twelve-digit number shows its bare digits.
TEST_F(HandleDisplayNameTest, WithoutAccessEveryHandleShowsItsFormattedAddressSilently)
{
    const DisplayCase cases[] = {
        {"known phone", address("+15551234567"), "(555) 123-4567"},
        {"known e-mail", address("Jess@Example.com"), "Jess"},
        {"twelve digits", address("+44 20 7946 0958"), "442079460958"},
        {"the user", iMessageHandle::me(), "Me"},
    };
    auto manager = makeManager(emptyHome.path());
    for (const auto& c : cases)
        EXPECT_EQ(data::handleDisplayName(c.handle, *manager), c.expected) << c.label;
    EXPECT_THAT(log->lines(), IsEmpty());
}

// The manager sees the e-mail lower-cased and the phone reduced to its digits. The five-digit
// address and the user are never looked up, so exactly two keys are asked.
TEST_F(HandleDisplayNameTest, LookUpUsesTheNormalisedAddressAndOnlyForAddresses)
{
    RecordingContactsManager manager({{"15551234567", ""}, {"john.doe@example.com", "Johnny"}}, emptyHome.path());
    EXPECT_EQ(data::handleDisplayName(address("John.Doe@Example.COM"), manager), "Johnny");
    EXPECT_EQ(data::handleDisplayName(address("+1 (555) 123-4567"), manager), "(555) 123-4567");
    EXPECT_EQ(data::handleDisplayName(address("12345"), manager), "12345");
    EXPECT_EQ(data::handleDisplayName(iMessageHandle::me(), manager), "Me");
    EXPECT_THAT(manager.asked, ElementsAre("john.doe@example.com", "15551234567"));
}

TEST_F(HandleDisplayNameTest, MemberUsesTheSharedManagerOnEveryEvaluation)
{
    // Written before the first look-up, so the store exists but holds no contacts yet.
    AddressBookBuilder book(AddressBookBuilder::storePath(emptyHome.path()));
    auto clock = std::make_shared<platform::ManualClock>();
    auto manager = std::make_shared<ContactsManager>(
        std::make_shared<platform::ContactsStore>(platform::ContactsStoreEnvironment{.home = emptyHome.path(), .clock = clock}),
        log);
    ContactsManager::SharedOverride useIt(manager);
    const iMessageHandle handle = address("+15559876543");
    EXPECT_EQ(handle.displayName(), "(555) 987-6543");
    // Names are not cached: a contact added later shows once the store has reloaded.
    book.addContact({.firstName = "Later", .phoneNumbers = {"5559876543"}});
    // The test relies on this one-second advance for the store to reload and see the new contact.
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(handle.displayName(), "Later");
    // A blank phone number with an empty uncanonicalized id gives Unknown.
    EXPECT_EQ(address(" ", "").displayName(), "Unknown");
}

TEST(HandleMeTest, IsTheUsersEntry)
{
    const iMessageHandle me = iMessageHandle::me();
    EXPECT_EQ(me.id, -1);
    EXPECT_EQ(me.phoneNumber, "Me");
    EXPECT_EQ(me.uncanonicalized_id, "Me");
    EXPECT_EQ(me.countryCode, std::nullopt);
    EXPECT_EQ(me.service, std::nullopt);
}

} // namespace
