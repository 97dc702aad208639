/*
 * Writes a group chat database of a chosen shape into the fixture's home folder, then builds a
 * view model over it whose loading steps and analytics events land on one timeline. The
 * constructor writes the file first, queues the random draws, then builds the environment,
 * database and model in that order. The destructor drains the scheduler before unhooking
 * analytics, and story, storyFrom and lastEvent read back what the run recorded.
 */
#include "GroupChatDetailFixture.h"

#include "fixtures/MessagesDbBuilder.h"

#include <sqlite3.h>

#include <stdexcept>

namespace testing_support {

namespace {

data::iMessageChatWithCount writeDetailChat(const std::filesystem::path& file, const DetailChatShape& shape)
{
    using fixtures::messagesDate;
    std::filesystem::create_directories(file.parent_path());
    fixtures::MessagesDbBuilder b(file);
    b.begin();
    data::iMessageChatWithCount chat;
    chat.chat.id = b.addGroupChat(shape.name);
    chat.chat.style = 43;
    chat.chat.displayName = shape.name;
    std::vector<std::string> members = {"+15550100001", "+15551234567", "carol@example.com"};
    if (shape.silentMember)
        members.push_back("dave@example.com");
    std::vector<std::int64_t> handles;
    for (const std::string& address : members) {
        handles.push_back(b.addHandle(address));
        // Handles are added even for a memberless chat, so handles[0] to handles[2] below always
        // exist; only the member rows and the participants are skipped.
        if (shape.memberless)
            continue;
        b.addMember(chat.chat.id, handles.back());
        chat.participants.push_back(
            {.id = handles.back(), .phoneNumber = address, .countryCode = "us", .service = "iMessage"});
    }
    const std::int64_t ann = handles[0], bob = handles[1], carol = handles[2];
    if (!shape.empty) {
        int minute = 0;
        // Each call hands out the next minute of the same morning, so messages and reactions are
        // dated strictly in the order they are written.
        auto next = [&minute] { return messagesDate(2024, 3, 1, 10, minute++); };
        // Its row id is kept because every reaction below points at this first message.
        const std::int64_t first = b.addTextFromMe(chat.chat.id, "Big news", next());
        for (int i = 1; i < shape.userMessages; ++i)
            b.addTextFromMe(chat.chat.id, "more", next());
        for (int i = 0; i < 3; ++i)
            b.addText(chat.chat.id, bob, "bob", next());
        for (int i = 0; i < 2; ++i)
            b.addText(chat.chat.id, ann, "ann", next());
        b.addText(chat.chat.id, carol, "carol", next());
        if (shape.formerMember)
            b.addText(chat.chat.id, b.addHandle("eve@example.com"), "eve", next());
        // Reactions count among the senders' rows: Bob 4, Ann 3, Carol 1 or 2.
        b.addReaction(chat.chat.id, bob, first, fixtures::Reaction::loved, next());
        b.addReaction(chat.chat.id, ann, first, fixtures::Reaction::laughed, next());
        if (shape.perfectScore)
            b.addReaction(chat.chat.id, carol, first, fixtures::Reaction::liked, next());
        if (shape.perfectScore && shape.silentMember)
            b.addReaction(chat.chat.id, 0, first, fixtures::Reaction::emphasized, next());
    }
    b.commit();
    return chat;
}

} // namespace

GroupChatDetailFixture::GroupChatDetailFixture(DetailChatShape shape, std::shared_ptr<platform::SqliteOpener> opener)
    : timeline(std::make_shared<Timeline>(env.scheduler))
{
    chat = writeDetailChat(chatDb(), shape);
    // Sixteen zeros are queued for the loading steps; with scriptPhrases false nothing is queued,
    // so those draws find the source empty.
    for (int i = 0; shape.scriptPhrases && i < 16; ++i)
        random->push(0);

    const screens::ScreenEnvironment environment = timelineEnvironment(env, timeline, random, std::move(opener));
    database = std::make_shared<data::iMessageDatabase>(std::nullopt, environment.database);
    model = screens::GroupChatDetailViewModel::create(environment, database, chat);
    timeline->followSteps(*model->loadingViewModel());
    env.analytics->onCapture = [this](const std::string& name) { timeline->add("event " + name); };
}

GroupChatDetailFixture::~GroupChatDetailFixture()
{
    // Let every waiting task end while what it uses is still here.
    env.scheduler->runAll();
    // The callback captures this, so it is cleared before the fixture goes away.
    env.analytics->onCapture = nullptr;
}

void GroupChatDetailFixture::dropTable(const std::string& table)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(chatDb().c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open the test database");
    const std::string sql = "DROP TABLE " + table;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    // The connection is closed before the result is checked, so a failed drop still releases it.
    sqlite3_close(db);
    if (result != SQLITE_OK)
        throw std::runtime_error("cannot drop " + table);
}

std::vector<std::string> GroupChatDetailFixture::story() const
{
    return storyFrom(0);
}

// Entries read "<milliseconds> <text>"; a second space right after the time marks a nested line,
// which is dropped. With milliseconds 1000, "1200 event x" is kept, "800 event y" and "1200
// SELECT" are not.
std::vector<std::string> GroupChatDetailFixture::storyFrom(std::int64_t milliseconds) const
{
    std::vector<std::string> kept;
    for (const std::string& entry : timeline->story()) {
        const std::size_t space = entry.find(' ');
        // Nested lines of the statistics queries are indented.
        const bool nested = entry.compare(space + 1, 1, " ") == 0;
        if (!nested && std::stoll(entry.substr(0, space)) >= milliseconds)
            kept.push_back(entry);
    }
    return kept;
}

nlohmann::json GroupChatDetailFixture::lastEvent(const std::string& name) const
{
    // Walks from the newest event back, so the last one of that name wins; the result is a copy,
    // so erasing leaves the recorded event whole.
    for (auto event = env.analytics->events.rbegin(); event != env.analytics->events.rend(); ++event) {
        if (event->name == name) {
            nlohmann::json properties = event->properties;
            properties.erase("app_version");
            properties.erase("app_build");
            return properties;
        }
    }
    return nullptr;
}

} // namespace testing_support
