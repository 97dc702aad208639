/*
 * Builds a fake home folder and the fakes the screens run on, and hands them out as a
 * ScreenEnvironment. The constructor creates the Messages folder and the chosen Contacts files
 * before the ContactsStore is made over the home. The ContactsManager is then held by a
 * SharedOverride for the life of the object.
 */
#include "ScreenTestEnvironment.h"

#include "fixtures/AddressBookBuilder.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <filesystem>

namespace testing_support {

// The names come in capture order, so a test can check the sequence of events as well as which
// ones were sent.
std::vector<std::string> RecordingAnalyticsSink::names() const
{
    std::vector<std::string> result;
    for (const CapturedEvent& event : events)
        result.push_back(event.name);
    return result;
}

ScreenTestEnvironment::ScreenTestEnvironment(ContactsSetup contactsSetup)
{
    std::filesystem::create_directories(home / "Library/Messages");
    defaults = std::make_shared<platform::UserDefaults>(home / ".config/murmurex/defaults.json");

    // deniedFolder creates only the address-book folder, store writes a store holding one contact,
    // and none creates neither.
    if (contactsSetup == ContactsSetup::deniedFolder)
        std::filesystem::create_directories(platform::ContactsStore::addressBookFolder(home.path()));
    if (contactsSetup == ContactsSetup::store) {
        fixtures::AddressBookBuilder book(fixtures::AddressBookBuilder::storePath(home.path()));
        book.addContact({.firstName = "Ann", .lastName = "Lee", .phoneNumbers = {"+1 (555) 010-0001"}});
    }
    contactsStore = std::make_shared<platform::ContactsStore>(platform::ContactsStoreEnvironment{.home = home.path()});
    // The system prompt answers on a later turn.
    contacts = std::make_shared<data::ContactsManager>(
        contactsStore, log, [this](data::ContactsManager::AccessCompletion done) {
            // The answer is posted, so it arrives only when the test runs the scheduler. The
            // failure switch is read at that moment, so calling failContactsRequests after a
            // request but before running it still makes that request fail.
            scheduler->post([this, done = std::move(done)] {
                if (contactsRequestsFail_)
                    done({.granted = false, .error = "The operation couldn't be completed."});
                else
                    done({.granted = contactsStore->requestAccess()});
            });
        });
    sharedContacts_ = std::make_unique<data::ContactsManager::SharedOverride>(contacts);
}

ScreenTestEnvironment::~ScreenTestEnvironment()
{
    // Let tasks that are still waiting finish before what they use goes away.
    scheduler->runAll();
}

screens::ScreenEnvironment ScreenTestEnvironment::environment() const
{
    screens::ScreenEnvironment environment;
    environment.scheduler = scheduler;
    environment.systemSettings = systemSettings;
    environment.log = log;
    environment.defaults = defaults;
    // The analytics reporter gets a factory that builds the same fixed bundle info each time it is
    // called.
    environment.events = screens::EventReporter(analytics, [] {
        return std::make_shared<const platform::Bundle>(
            platform::Bundle::Info{.name = "Murmurex", .identifier = "app.murmurex", .version = "1.4.0", .build = "42"});
    });
    environment.database = data::DatabaseEnvironment{.log = log, .fileProbe = fileProbe, .home = home.path()};
    return environment;
}

} // namespace testing_support
