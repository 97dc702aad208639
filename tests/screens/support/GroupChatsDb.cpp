/*
 * Writes and damages Messages databases for chat-list tests. writeGroupChatsDb turns specs into
 * group chats, each with its own numbered phone handle and dated texts; numberedChats makes such
 * specs with zero-padded names; breakGroupChatsDb drops the chat table afterwards.
 */
#include "GroupChatsDb.h"

#include "fixtures/MessagesDbBuilder.h"

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

namespace testing_support {

void writeGroupChatsDb(const std::filesystem::path& file, const std::vector<GroupChatSpec>& chats)
{
    std::filesystem::create_directories(file.parent_path());
    fixtures::MessagesDbBuilder builder(file);
    builder.begin();
    const int count = static_cast<int>(chats.size());
    for (int index = 0; index < count; ++index) {
        const GroupChatSpec& plan = chats[static_cast<std::size_t>(index)];
        const std::int64_t chat = builder.addGroupChat(plan.name);
        char phone[32];
        // Index 0 gives "+15550100001", index 1 "+15550100002": one distinct handle per chat.
        std::snprintf(phone, sizeof phone, "+1555010%04d", index + 1);
        const std::int64_t handle = builder.addHandle(phone);
        if (!plan.memberless)
            builder.addMember(chat, handle);
        // Later chats in the list were active earlier: one day apart, oldest last.
        const int day = 28 - (index % 28);
        const int month = 12 - index / 28;
        // All of a chat's texts share one day at 8:00 plus message % 60 minutes, so past 60
        // messages the minutes repeat.
        for (std::int64_t message = 0; message < plan.messageCount; ++message) {
            builder.addText(chat, handle, "message " + std::to_string(message),
                            fixtures::messagesDate(2024, month, day, 8, static_cast<int>(message % 60)));
        }
    }
    builder.commit();
}

std::vector<GroupChatSpec> numberedChats(int count)
{
    std::vector<GroupChatSpec> chats;
    for (int index = 1; index <= count; ++index) {
        char name[16];
        std::snprintf(name, sizeof name, "Chat %02d", index);
        chats.push_back({.name = name});
    }
    return chats;
}

void breakGroupChatsDb(const std::filesystem::path& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + file.string());
    }
    char* error = nullptr;
    const int result = sqlite3_exec(db, "DROP TABLE chat", nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases the buffer it points into.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (result != SQLITE_OK)
        throw std::runtime_error("cannot break the database: " + message);
}

} // namespace testing_support
