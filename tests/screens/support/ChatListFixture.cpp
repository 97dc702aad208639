/*
 * Test support for the chat list screen. Timeline is the log sink for the screen, the database and
 * Contacts, and it stamps each entry with the scheduler's virtual time; loading steps and
 * analytics events feed into it too. ChatListFixture wires a ContactsManager whose access prompt
 * behaves as the answer field says. It builds the database and ContentViewModel on an environment
 * routed to the timeline. Its destructor settles every pending request and runs the scheduler, so
 * that tasks end while the objects they use still exist.
 */
#include "ChatListFixture.h"

#include "fixtures/AddressBookBuilder.h"

#include <algorithm>
#include <stdexcept>

namespace testing_support {

using namespace std::chrono_literals;

Timeline::Timeline(std::shared_ptr<platform::ManualMainExecutor> scheduler) : scheduler_(std::move(scheduler)) {}

// Each line is kept twice: raw in lines, for hasLine and countLinesContaining, and time-stamped in
// entries, for story.
void Timeline::writeLine(std::string_view line)
{
    lines.emplace_back(line);
    add(std::string(line));
}

void Timeline::add(const std::string& entry)
{
    std::string text = entry;
    // Leading newlines are stripped, so "\nready" written when now().count() is 1200 becomes "1200
    // ready".
    while (!text.empty() && text.front() == '\n')
        text.erase(0, 1);
    entries.push_back(std::to_string(scheduler_->now().count()) + " " + text);
}

std::vector<std::string> Timeline::story() const
{
    std::vector<std::string> kept;
    for (const std::string& entry : entries) {
        // All "[DB]" entries are dropped except the one starting getGroupChatsWithCounts, so the
        // story still shows when that query begins.
        const bool databaseDetail = entry.find("[DB]") != std::string::npos &&
                                    entry.find("Starting getGroupChatsWithCounts") == std::string::npos;
        if (!databaseDetail)
            kept.push_back(entry);
    }
    return kept;
}

void Timeline::followSteps(screens::LoadingViewModel& loading)
{
    // messagesChanged can fire without a new last message; comparing its id with lastStep_ adds
    // each step only once.
    QObject::connect(&loading, &screens::LoadingViewModel::messagesChanged, [this, &loading] {
        const auto& messages = loading.messages();
        if (!messages.empty() && messages.back().id != lastStep_) {
            lastStep_ = messages.back().id;
            add("step " + messages.back().icon.toStdString() + " " + messages.back().text.toStdString());
        }
    });
}

bool Timeline::hasLine(const std::string& line) const
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

int Timeline::countLinesContaining(const std::string& part) const
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    }));
}

screens::ScreenEnvironment timelineEnvironment(const ScreenTestEnvironment& env, std::shared_ptr<Timeline> timeline,
                                               std::shared_ptr<screens::RandomIndexSource> random,
                                               std::shared_ptr<platform::SqliteOpener> opener)
{
    // The screen and the database both log to the timeline, and the database reads the same clock
    // as the screen.
    screens::ScreenEnvironment environment = env.environment();
    environment.log = timeline;
    environment.random = std::move(random);
    environment.clock = env.clock;
    environment.database.log = std::move(timeline);
    environment.database.opener = std::move(opener);
    environment.database.clock = environment.clock;
    return environment;
}

int FailingOpener::open(const std::string&, sqlite3**, int)
{
    // A code of 0 becomes a thrown error; any other code is returned as the result of the open.
    if (code_ == 0)
        throw std::runtime_error("the disk went away");
    return code_;
}

ChatListFixture::ChatListFixture(ContactsSetup contactsSetup, std::shared_ptr<platform::SqliteOpener> opener)
    : env(contactsSetup), timeline(std::make_shared<Timeline>(env.scheduler))
{
    // Each request is counted. A held request keeps its completion for answerHeld; any other
    // request is answered on a later turn.
    contacts = std::make_shared<data::ContactsManager>(
        env.contactsStore, timeline, [this](data::ContactsManager::AccessCompletion done) {
            ++contactsRequests;
            if (answer == ContactsAnswer::held) {
                heldAnswers.push_back(std::move(done));
                return;
            }
            // The prompt answers on a later turn.
            env.scheduler->post([this, done = std::move(done)] {
                // answer is read when the posted work runs, not when the request was made.
                if (answer == ContactsAnswer::fails)
                    done({.granted = false, .error = "The operation couldn't be completed."});
                else
                    done({.granted = env.contactsStore->requestAccess()});
            });
        });
    sharedContacts = std::make_unique<data::ContactsManager::SharedOverride>(contacts);

    // random has already been built by its member initializer, so it can be passed here.
    const screens::ScreenEnvironment environment = timelineEnvironment(env, timeline, random, std::move(opener));
    database = std::make_shared<data::iMessageDatabase>(std::nullopt, environment.database);
    model = screens::ContentViewModel::create(environment, database);

    // Steps are followed from the model's creation on, so the timeline shows every loading step.
    timeline->followSteps(*model->loadingViewModel());
    env.analytics->onCapture = [this](const std::string& name) { timeline->add("event " + name); };
}

ChatListFixture::~ChatListFixture()
{
    // Let every waiting task end while what it uses is still here.
    answer = ContactsAnswer::fromStore;
    // Held requests are refused and later ones are answered from the store, so that no awaiting
    // task is left suspended.
    answerHeld(false);
    // Runs every woken task to its end while contacts, the database and the model still exist.
    env.scheduler->runAll();
    // The callback captures this and must not outlive the fixture.
    env.analytics->onCapture = nullptr;
}

void ChatListFixture::addContactsStore()
{
    fixtures::AddressBookBuilder book(fixtures::AddressBookBuilder::storePath(env.home.path()));
    book.addContact({.firstName = "Ann", .lastName = "Lee", .phoneNumbers = {"+1 555 010 0001"}});
}

void ChatListFixture::scriptDraws(int narratedPages)
{
    // One draw for the discovery phrase plus two per narrated page; for example, scriptDraws(2)
    // pushes five zeros.
    random->push(0);
    for (int page = 0; page < narratedPages; ++page) {
        random->push(0);
        random->push(0);
    }
}

void ChatListFixture::scriptChatPageDraws()
{
    for (int step = 0; step < 3; ++step)
        random->push(0);
}

void ChatListFixture::answerHeld(bool granted)
{
    // exchange empties the list before the completions run, so any request they cause is kept for
    // a later call instead of running in this loop.
    for (auto& done : std::exchange(heldAnswers, {}))
        done({.granted = granted});
}

nlohmann::json ChatListFixture::lastEvent(const std::string& name) const
{
    // The search starts from the newest event, so the last one with the name wins.
    for (auto event = env.analytics->events.rbegin(); event != env.analytics->events.rend(); ++event) {
        if (event->name == name)
            return event->properties;
    }
    // JSON null, not an empty object, marks that no such event was captured.
    return nullptr;
}

std::vector<std::string> ChatListFixture::chatNames() const
{
    std::vector<std::string> names;
    for (const auto& chat : model->chats())
        names.push_back(chat.displayName().value_or("<none>"));
    return names;
}

} // namespace testing_support
