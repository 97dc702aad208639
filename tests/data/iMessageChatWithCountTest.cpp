// The texts a listed chat shows. Tests run with TZ=UTC and an English locale; names
// come from a small Contacts store of the test's own.
#include "data/ContactsManager.h"
#include "data/iMessageRecords.h"

#include "fixtures/AddressBookBuilder.h"
#include "fixtures/IsolatesShown.h"
#include "fixtures/TempDir.h"
#include "platform/ContactsStore.h"
#include "platform/LogSink.h"

#include <gtest/gtest.h>

#include <chrono>

using data::Date;
using data::iMessageChatWithCount;
using data::iMessageHandle;

namespace {

// Adds the time of day to the UTC calendar day, so utc(2024, 12, 31, 23, 59, 59) is one second
// before utc(2025, 1, 1).
Date utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    using namespace std::chrono;
    return sys_days{std::chrono::year(year) / month / day} + hours(hour) + minutes(minute) + seconds(second);
}

// The address goes in phoneNumber whether it is a number or an e-mail, and nullopt models a handle
// with no address.
iMessageHandle handle(std::int64_t id, std::optional<std::string> address)
{
    return {.id = id, .phoneNumber = std::move(address), .service = "iMessage"};
}

// expected is the displayName() result with isolates shown; nullopt means the chat has no name at
// all.
struct NameCase {
    const char* name;
    std::optional<std::string> chatName;
    std::vector<iMessageHandle> participants;
    std::optional<std::string> expected;
};

// Makes gtest print only the case name in failure output, instead of the struct's bytes.
void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.name;
}

// Each case gets its own temporary home with a Contacts store holding two contacts. A
// ContactsManager reading that store is held in a SharedOverride kept for the fixture's lifetime.
class DisplayNameTest : public testing::TestWithParam<NameCase> {
protected:
    void SetUp() override
    {
        {
            fixtures::AddressBookBuilder book(fixtures::AddressBookBuilder::storePath(home.path()));
            // Stored formatted; ContactsNamesCountAsNamed finds her from the handle
            // "+15550100042", so lookup matches the number without its formatting.
            book.addContact({.firstName = "Maya", .lastName = "Rodriguez", .phoneNumbers = {"(555) 010-0042"}});
            book.addContact({.firstName = "Samuel", .nickname = "Sammy", .emailAddresses = {"Sam@Example.com"}});
        }
        contacts = std::make_unique<data::ContactsManager::SharedOverride>(std::make_shared<data::ContactsManager>(
            std::make_shared<platform::ContactsStore>(platform::ContactsStoreEnvironment{.home = home.path()}),
            std::make_shared<platform::CapturingLogSink>()));
    }

    fixtures::TempDir home;
    std::unique_ptr<data::ContactsManager::SharedOverride> contacts;
};

// The name with its direction isolates shown as "{" and "}".
std::optional<std::string> withIsolatesShown(std::optional<std::string> text)
{
    // Leaves an absent name absent, so the comparison also covers chats with no name.
    return text ? std::optional(fixtures::withIsolatesShown(std::move(*text))) : std::nullopt;
}

// A worked example from ContactsNamesCountAsNamed: zed, Maya Rodriguez and Sammy count as named
// and take the three slots. The number (555) 010-0009 matches no contact, begins with "(" and so
// counts as unnamed, leaving it for "& 1 more".
TEST_P(DisplayNameTest, NamesTheChat)
{
    // Only the chat's name and participants vary here; id, guid and style are the same for every
    // case.
    iMessageChatWithCount chat{.chat = {.id = 1, .guid = "g", .style = 43, .displayName = GetParam().chatName},
                               .participants = GetParam().participants};
    EXPECT_EQ(withIsolatesShown(chat.displayName()), GetParam().expected);
}

// E-mail addresses show their local part and count as named; formatted ten-digit
// numbers begin with "(" and texts still holding "@" count as unnamed. A composed title
// isolates each name, so that direction controls in one cannot reorder the rest.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayNameTest,
    testing::Values(
        NameCase{"UserGivenName", "Family 🏡", {handle(1, "ana@example.com")}, "Family 🏡"},
        NameCase{"EmptyNameFallsBackToParticipants", "", {handle(1, "ana@example.com"), handle(2, "ben@example.com")},
                 "{ana}, {ben}"},
        NameCase{"NoNameAndNoParticipantsIsAbsent", std::nullopt, {}, std::nullopt},
        NameCase{"EmptyNameAndNoParticipantsIsAbsent", "", {}, std::nullopt},
        NameCase{"ExactlyThreeGetNoSuffix",
                 std::nullopt,
                 {handle(1, "ana@example.com"), handle(2, "ben@example.com"), handle(3, "cy@example.com")},
                 "{ana}, {ben}, {cy}"},
        NameCase{"FiveShowThreeAndTwoMore",
                 std::nullopt,
                 {handle(1, "ana@example.com"), handle(2, "ben@example.com"), handle(3, "cy@example.com"),
                  handle(4, "dee@example.com"), handle(5, "eve@example.com")},
                 "{ana}, {ben}, {cy} & 2 more"},
        NameCase{"UnnamedComeAfterEveryNamedOne",
                 std::nullopt,
                 {handle(1, "+1 (555) 010-0001"), handle(2, "ana@example.com"), handle(3, "@@"),
                  handle(4, "ben@example.com")},
                 "{ana}, {ben}, {(555) 010-0001} & 1 more"},
        NameCase{"AllUnnamedKeepTheirOrder",
                 std::nullopt,
                 {handle(1, "5550100002"), handle(2, "@"), handle(3, "+15550100001")},
                 "{(555) 010-0002}, {@}, {(555) 010-0001}"},
        NameCase{"AnInternationalNumberShowsItsDigitsAndCountsAsNamed",
                 std::nullopt,
                 {handle(1, "+1 555 010 0001"), handle(2, "+44 7700 900123")},
                 "{447700900123}, {(555) 010-0001}"},
        NameCase{"ContactsNamesCountAsNamed",
                 std::nullopt,
                 {handle(1, "+1 (555) 010-0009"), handle(2, "zed@example.com"), handle(3, "+15550100042"),
                  handle(4, "sam@example.com")},
                 "{zed}, {Maya Rodriguez}, {Sammy} & 1 more"},
        NameCase{"AHandleWithoutAddressIsUnknown", std::nullopt, {handle(1, std::nullopt)}, "{Unknown}"},
        NameCase{"BlankAddressesAreUnknown",
                 std::nullopt,
                 {handle(1, "1555"), handle(2, ""), handle(3, " \t"), handle(4, "ana@example.com")},
                 "{1555}, {Unknown}, {Unknown} & 1 more"},
        NameCase{"AnOverrideInANameStaysInsideIt",
                 std::nullopt,
                 {handle(1, "eve\u202Eevil@example.com"), handle(2, "ana@example.com")},
                 "{eve\u202Eevil}, {ana}"},
        NameCase{"ALongNameIsShortenedAndTheRestStays",
                 std::nullopt,
                 {handle(1, std::string(150, 'x') + "@example.com"), handle(2, "ana@example.com"),
                  handle(3, "ben@example.com"), handle(4, "cy@example.com")},
                 "{" + std::string(100, 'x') + "\u2026}, {ana}, {ben} & 1 more"},
        NameCase{"AUserGivenNameIsShownAsItIs", "Eve\u202Eevil", {handle(1, "ana@example.com")}, "Eve\u202Eevil"}),
    [](const auto& info) { return std::string(info.param.name); });

// range and since are the expected dateRangeText() and sinceText() for the given oldest and newest
// dates.
struct DateCase {
    const char* name;
    std::optional<Date> oldest;
    std::optional<Date> newest;
    const char* range;
    const char* since;
};

void PrintTo(const DateCase& c, std::ostream* out)
{
    *out << c.name;
}

// Needs no fixture state, because both texts depend only on the two dates under the UTC time zone
// and English locale the tests run with.
class DateTextTest : public testing::TestWithParam<DateCase> {};

// From the cases: the range needs both dates, while the since text needs only the oldest. Two
// dates on one calendar day, even 23:59:58 apart, show a single date, and one second across
// midnight shows two.
TEST_P(DateTextTest, ShowsTheRangeAndTheStart)
{
    iMessageChatWithCount chat{.chat = {.id = 1, .guid = "g", .style = 43},
                               .oldestMessageDate = GetParam().oldest,
                               .newestMessageDate = GetParam().newest};
    EXPECT_EQ(chat.dateRangeText(), GetParam().range);
    EXPECT_EQ(chat.sinceText(), GetParam().since);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DateTextTest,
    testing::Values(
        DateCase{"NoDates", std::nullopt, std::nullopt, "No messages", "No messages"},
        DateCase{"OnlyTheOldest", utc(2024, 3, 5, 10), std::nullopt, "No messages", "Since Mar 5, 2024"},
        DateCase{"OnlyTheNewest", std::nullopt, utc(2024, 3, 5, 10), "No messages", "No messages"},
        DateCase{"SameDayHoursApart", utc(2024, 3, 5, 0, 0, 1), utc(2024, 3, 5, 23, 59, 59), "Mar 5, 2024",
                 "Since Mar 5, 2024"},
        DateCase{"OneSecondAcrossMidnight", utc(2024, 12, 31, 23, 59, 59), utc(2025, 1, 1), "Dec 31, 2024 - Jan 1, 2025",
                 "Since Dec 31, 2024"},
        DateCase{"SameDayOfAnotherYear", utc(2024, 6, 1, 12), utc(2025, 6, 1, 12), "Jun 1, 2024 - Jun 1, 2025",
                 "Since Jun 1, 2024"},
        DateCase{"TheReferenceDate", utc(2001, 1, 1), utc(2001, 1, 2), "Jan 1, 2001 - Jan 2, 2001",
                 "Since Jan 1, 2001"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
