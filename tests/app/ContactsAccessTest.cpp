/*
 * Checks the contacts-access requester that runs on a manual main executor. The reply must never
 * arrive during the request call, only after the executor is drained. Access must be granted
 * exactly when the home holds an address book store, with no error either way.
 */
#include "app/ContactsAccess.h"
#include "fixtures/AddressBookBuilder.h"
#include "fixtures/TempDir.h"
#include "platform/ManualMainExecutor.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(ContactsAccessTest, TheRequestAnswersOnALaterTurnWithTheStoresAnswer)
{
    // Runs once without a store and once with a store holding one contact, each in a fresh
    // temporary home.
    for (const bool hasStore : {false, true}) {
        fixtures::TempDir home;
        if (hasStore) {
            fixtures::AddressBookBuilder book(fixtures::AddressBookBuilder::storePath(home.path()));
            book.addContact({.firstName = "Ann"});
        }
        auto scheduler = std::make_shared<platform::ManualMainExecutor>();
        auto store = std::make_shared<platform::ContactsStore>(platform::ContactsStoreEnvironment{.home = home.path()});
        const auto requester = app::laterTurnAccessRequester(scheduler, store);

        std::optional<data::ContactsAccessReply> reply;
        requester([&](data::ContactsAccessReply answer) { reply = answer; });
        EXPECT_FALSE(reply) << "the prompt never answers inside the request";
        // Draining runs the work that the request left on the scheduler, and only then is the
        // reply set.
        scheduler->drain();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->granted, hasStore);
        EXPECT_FALSE(reply->error);
    }
}

} // namespace
