#pragma once

#include "GroupChatsDb.h"
#include "ScreenTestEnvironment.h"
#include "ScriptedRandomIndexSource.h"
#include "data/ContactsManager.h"
#include "data/iMessageDatabase.h"
#include "platform/LogSink.h"
#include "platform/SqliteOpener.h"
#include "screens/ContentViewModel.h"

#include <QUuid>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Every line the screen, the database and Contacts write, every event and every step
// of the loading screen, each stamped with the virtual time it happened at.
class Timeline final : public platform::LogSink {
public:
    explicit Timeline(std::shared_ptr<platform::ManualMainExecutor> scheduler);

    void writeLine(std::string_view line) override;
    void add(const std::string& entry);
    // Adds "step <icon> <text>" for each new message of the loading screen.
    void followSteps(screens::LoadingViewModel& loading);

    // The entries that tell the story of a load, without the database's own detail.
    std::vector<std::string> story() const;
    bool hasLine(const std::string& line) const;
    int countLinesContaining(const std::string& part) const;

    std::vector<std::string> lines;
    std::vector<std::string> entries;

private:
    std::shared_ptr<platform::ManualMainExecutor> scheduler_;
    QUuid lastStep_;
};

// env's screen environment with every line going to the timeline, the clocks on the
// scheduler's virtual time, random draws from random and the database opened by opener
// (the real one when null).
screens::ScreenEnvironment timelineEnvironment(const ScreenTestEnvironment& env, std::shared_ptr<Timeline> timeline,
                                               std::shared_ptr<screens::RandomIndexSource> random,
                                               std::shared_ptr<platform::SqliteOpener> opener);

// How the Contacts prompt behaves in a test.
enum class ContactsAnswer { fromStore, fails, held };

// An open of the Messages database that fails with a SQLite code, or throws for 0.
class FailingOpener final : public platform::SqliteOpener {
public:
    explicit FailingOpener(int code) : code_(code) {}
    int open(const std::string& path, sqlite3** db, int flags) override;

private:
    int code_;
};

// A chat list model over a home folder of its own, on virtual time, with scripted
// random draws, a Contacts prompt the test answers, and a timeline of what happened.
struct ChatListFixture {
    explicit ChatListFixture(ContactsSetup contactsSetup = ContactsSetup::store,
                             std::shared_ptr<platform::SqliteOpener> opener = nullptr);
    ~ChatListFixture();
    ChatListFixture(const ChatListFixture&) = delete;
    ChatListFixture& operator=(const ChatListFixture&) = delete;

    std::filesystem::path chatDb() const { return env.home / "Library/Messages/chat.db"; }
    void writeChats(const std::vector<GroupChatSpec>& chats) { writeGroupChatsDb(chatDb(), chats); }
    // Gives the home folder a Contacts store, so that a request is granted.
    void addContactsStore();

    // Scripts the draws of one load: the discovery phrase, then for each narrated page
    // the chat among the unshown ones and its phrase.
    void scriptDraws(int narratedPages);
    // Scripts the draws of a chat page's loading steps: a phrase for each of the three.
    void scriptChatPageDraws();
    void answerHeld(bool granted);
    // Runs everything pending to its end in virtual time.
    void runToEnd() { env.scheduler->runAll(); }

    std::vector<std::string> eventNames() const { return env.analytics->names(); }
    // The properties of the last event of that name; null when there was none.
    nlohmann::json lastEvent(const std::string& name) const;
    std::vector<std::string> chatNames() const;

    ScreenTestEnvironment env;
    std::shared_ptr<Timeline> timeline;
    std::shared_ptr<ScriptedRandomIndexSource> random = std::make_shared<ScriptedRandomIndexSource>();
    std::shared_ptr<data::ContactsManager> contacts;
    std::unique_ptr<data::ContactsManager::SharedOverride> sharedContacts;
    ContactsAnswer answer = ContactsAnswer::fromStore;
    std::vector<data::ContactsManager::AccessCompletion> heldAnswers;
    int contactsRequests = 0;
    std::shared_ptr<data::iMessageDatabase> database;
    std::shared_ptr<screens::ContentViewModel> model;
};

} // namespace testing_support
