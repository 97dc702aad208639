#pragma once

#include "ChatListFixture.h"
#include "ScreenTestEnvironment.h"
#include "ScriptedRandomIndexSource.h"
#include "data/iMessageDatabase.h"
#include "platform/SqliteOpener.h"
#include "screens/GroupChatDetailViewModel.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// What the test chat holds. Members Ann (in Contacts as "Ann Lee"), Bob and Carol; Bob
// writes 3 messages, Ann 2, Carol 1 and the user userMessages; each member reacts to
// the user's first message, so with perfectScore every member has reacted to it.
struct DetailChatShape {
    std::optional<std::string> name = "Friends";
    bool perfectScore = true;
    int userMessages = 5;
    bool empty = false; // members only, no message at all
    bool memberless = false; // no member rows, so no participants to name the chat by
    bool scriptPhrases = true; // false: the loading steps' random draws fail
    // A fourth member, Dave, who never writes: he has statistics but no message count.
    // The user then reacts to their own first message too, so that it still draws one
    // reaction per member.
    bool silentMember = false;
    // Eve wrote one message and left the chat: she has a message count but, no longer
    // a member, no statistics.
    bool formerMember = false;
};

// A group chat screen model over a home folder of its own, on virtual time, with
// scripted random draws and a timeline of what happened.
struct GroupChatDetailFixture {
    explicit GroupChatDetailFixture(DetailChatShape shape = {}, std::shared_ptr<platform::SqliteOpener> opener = nullptr);
    ~GroupChatDetailFixture();
    GroupChatDetailFixture(const GroupChatDetailFixture&) = delete;
    GroupChatDetailFixture& operator=(const GroupChatDetailFixture&) = delete;

    std::filesystem::path chatDb() const { return env.home / "Library/Messages/chat.db"; }
    // Drops a table through another connection; later statements that read it fail.
    void dropTable(const std::string& table);

    void runToEnd() { env.scheduler->runAll(); }
    // The timeline without the database's own lines.
    std::vector<std::string> story() const;
    // The same from the given virtual time on.
    std::vector<std::string> storyFrom(std::int64_t milliseconds) const;
    std::vector<std::string> eventNames() const { return env.analytics->names(); }
    // The properties of the last event of that name, without the app's version and build;
    // null when there was none.
    nlohmann::json lastEvent(const std::string& name) const;

    ScreenTestEnvironment env{ContactsSetup::store};
    std::shared_ptr<Timeline> timeline;
    std::shared_ptr<ScriptedRandomIndexSource> random = std::make_shared<ScriptedRandomIndexSource>();
    std::shared_ptr<data::iMessageDatabase> database;
    data::iMessageChatWithCount chat;
    std::shared_ptr<screens::GroupChatDetailViewModel> model;
};

} // namespace testing_support
