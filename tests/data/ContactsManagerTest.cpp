/*
 * Checks ContactsManager against address books written into temporary home folders. It covers how
 * a contact's name is formatted and how a handle is matched by e-mail or by phone. It also covers
 * what happens without access, and how an access request is logged, answered and reflected in the
 * authorization status. Access requests go through a requester the manager can be given, and the
 * default one answers before requestAccess returns.
 */
#include "data/ContactsManager.h"

#include "fixtures/AddressBookBuilder.h"
#include "fixtures/TempDir.h"
#include "platform/Clock.h"
#include "platform/LogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using data::ContactsAccessReply;
using data::ContactsManager;
using fixtures::AddressBookBuilder;
using platform::ContactsAuthorizationStatus;
using testing::ElementsAre;

namespace {

// Each test gets its own home and capturing log. Tests that never call buildStore run on a home
// with no address book, which gives the notDetermined status in the access tests.
class ContactsManagerTest : public testing::Test {
protected:
    // A new store on the fixture's home on each call; the manual clock moves only when a test
    // moves it.
    std::shared_ptr<platform::ContactsStore> makeStore()
    {
        return std::make_shared<platform::ContactsStore>(
            platform::ContactsStoreEnvironment{.home = home.path(), .clock = std::make_shared<platform::ManualClock>()});
    }
    void buildStore()
    {
        // Three contacts: a phone saved in punctuated form, an e-mail contact with only a given
        // name, and one whose e-mail local part is all digits.
        AddressBookBuilder book(AddressBookBuilder::storePath(home.path()));
        book.addContact({.firstName = "John", .lastName = "Appleseed", .phoneNumbers = {"+1 (555) 123-4567"}});
        book.addContact({.firstName = "Jess", .emailAddresses = {"jess@example.com"}});
        // Matches by e-mail only: a digit look-up of its address's digits must not find it.
        book.addContact({.firstName = "Digits", .emailAddresses = {"5550001111@example.com"}});
    }

    fixtures::TempDir home;
    std::shared_ptr<platform::CapturingLogSink> log = std::make_shared<platform::CapturingLogSink>();
};

struct NameCase {
    const char* label;
    platform::ContactsStore::Contact contact;
    std::string name;
};

// Precedence per the table: a nickname beats everything, else given and family joined by one
// space, else whichever one is present, else the empty string.
TEST(ContactsManagerFormatNameTest, Table)
{
    const NameCase cases[] = {
        {"nickname wins", {"Jessica", "Jones", "Jess"}, "Jess"},
        {"given and family", {"Jessica", "Jones", ""}, "Jessica Jones"},
        {"given only", {"Jessica", "", ""}, "Jessica"},
        {"family only", {"", "Jones", ""}, "Jones"},
        {"nothing", {"", "", ""}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContactsManager::formatName(c.contact), c.name) << c.label;
}

// Without an at sign the handle is matched as a phone, so 15551234567 finds the number saved as +1
// (555) 123-4567. 5550001111 does not find the contact whose e-mail starts with those digits.
// Look-ups, found or not, add no log lines.
TEST_F(ContactsManagerTest, HandlesWithAnAtSignMatchByEmailAndOthersByPhone)
{
    buildStore();
    ContactsManager manager(makeStore(), log);
    EXPECT_EQ(manager.contactName("15551234567"), "John Appleseed");
    EXPECT_EQ(manager.contactName("jess@example.com"), "Jess");
    EXPECT_EQ(manager.contactName("5550001111@example.com"), "Digits");
    EXPECT_EQ(manager.contactName("5550001111"), std::nullopt);
    EXPECT_EQ(manager.contactName("nobody@example.com"), std::nullopt);
    EXPECT_TRUE(log->lines().empty());
}

// No address book in this home, so the status stays notDetermined and look-ups quietly return
// nothing.
TEST_F(ContactsManagerTest, WithoutAccessNoNameIsFoundAndNothingIsLogged)
{
    ContactsManager manager(makeStore(), log);
    EXPECT_EQ(manager.authorizationStatus(), ContactsAuthorizationStatus::notDetermined);
    EXPECT_EQ(manager.contactName("15551234567"), std::nullopt);
    EXPECT_EQ(manager.contactName("jess@example.com"), std::nullopt);
    EXPECT_TRUE(log->lines().empty());
}

struct RequestCase {
    const char* label;
    bool withStore;
    std::vector<std::string> lines;
    bool granted;
    ContactsAuthorizationStatus statusAfter;
};

// With no requester passed, the answer follows whether the home has an address book: granted and
// authorized with one, denied without. Both cases log the request line and then one answer line.
TEST_F(ContactsManagerTest, DefaultRequestAnswersWithTheStoreStatus)
{
    const RequestCase cases[] = {
        {"readable store", true,
         {"🔐 [Contacts] Requesting access to contacts...", "✅ [Contacts] Access granted"}, true,
         ContactsAuthorizationStatus::authorized},
        {"no store", false, {"🔐 [Contacts] Requesting access to contacts...", "❌ [Contacts] Access denied"}, false,
         ContactsAuthorizationStatus::denied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own home and log, so the first case's address book and lines cannot
        // leak into the second.
        fixtures::TempDir caseHome;
        if (c.withStore) {
            AddressBookBuilder book(AddressBookBuilder::storePath(caseHome.path()));
            book.addContact({.firstName = "A", .phoneNumbers = {"5551234567"}});
        }
        auto caseLog = std::make_shared<platform::CapturingLogSink>();
        ContactsManager manager(std::make_shared<platform::ContactsStore>(platform::ContactsStoreEnvironment{
                                    .home = caseHome.path(), .clock = std::make_shared<platform::ManualClock>()}),
                                caseLog);
        std::optional<ContactsAccessReply> reply;
        manager.requestAccess([&](ContactsAccessReply r) { reply = r; });
        // The reply is already set here, so the default completion ran before requestAccess
        // returned.
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->granted, c.granted);
        EXPECT_FALSE(reply->error);
        EXPECT_EQ(caseLog->lines(), c.lines);
        EXPECT_EQ(manager.authorizationStatus(), c.statusAfter);
    }
}

// An error reported by the requester, even beside granted = true, and an exception thrown by it
// both reach the caller the same way. The reply is not granted and carries the error text, here
// the exception's message, and no answer line is added.
TEST_F(ContactsManagerTest, FailedRequestReachesTheCallerWithoutAnAnswerLine)
{
    const ContactsManager::AccessRequester requesters[] = {
        [](ContactsManager::AccessCompletion done) { done({.granted = true, .error = "prompt failed"}); },
        [](ContactsManager::AccessCompletion) { throw std::runtime_error("prompt failed"); },
    };
    for (const auto& requester : requesters) {
        // The fixture log is shared by both iterations, so it is emptied first.
        log->clear();
        ContactsManager manager(makeStore(), log, requester);
        std::optional<ContactsAccessReply> reply;
        manager.requestAccess([&](ContactsAccessReply r) { reply = r; });
        ASSERT_TRUE(reply);
        EXPECT_FALSE(reply->granted);
        EXPECT_EQ(reply->error, "prompt failed");
        EXPECT_THAT(log->lines(), ElementsAre("🔐 [Contacts] Requesting access to contacts..."));
    }
}

// The requester keeps the completion instead of calling it, so the request stays open. The test
// then destroys the manager and answers, and still expects the reply and the granted line, so the
// completion must not need the manager alive.
TEST_F(ContactsManagerTest, LateAnswerIsPrintedEvenAfterTheManagerIsGone)
{
    ContactsManager::AccessCompletion pending;
    auto manager = std::make_unique<ContactsManager>(
        makeStore(), log, [&](ContactsManager::AccessCompletion done) { pending = std::move(done); });
    std::optional<ContactsAccessReply> reply;
    manager->requestAccess([&](ContactsAccessReply r) { reply = r; });
    EXPECT_FALSE(reply);
    EXPECT_THAT(log->lines(), ElementsAre("🔐 [Contacts] Requesting access to contacts..."));

    manager.reset();
    pending({.granted = true});
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->granted);
    EXPECT_THAT(log->lines(),
                ElementsAre("🔐 [Contacts] Requesting access to contacts...", "✅ [Contacts] Access granted"));
}

// shared() gives the same instance on each call, and overrides nest. Leaving the inner scope
// brings back the outer override, and leaving the outer one brings back the real manager.
TEST_F(ContactsManagerTest, SharedOverrideIsUndoneWhenItEnds)
{
    ContactsManager& real = ContactsManager::shared();
    EXPECT_EQ(&ContactsManager::shared(), &real);
    auto first = std::make_shared<ContactsManager>(makeStore(), log);
    auto second = std::make_shared<ContactsManager>(makeStore(), log);
    {
        ContactsManager::SharedOverride outer(first);
        EXPECT_EQ(&ContactsManager::shared(), first.get());
        {
            ContactsManager::SharedOverride inner(second);
            EXPECT_EQ(&ContactsManager::shared(), second.get());
        }
        EXPECT_EQ(&ContactsManager::shared(), first.get());
    }
    EXPECT_EQ(&ContactsManager::shared(), &real);
}

} // namespace
