#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Writes a Messages database whose group chats are listed in the given order (the
// first is the most recently active), each with one member and messageCount rows.
// A chat without a name whose memberless is set has no display name at all.
struct GroupChatSpec {
    std::optional<std::string> name;
    std::int64_t messageCount = 10;
    bool memberless = false;
};
void writeGroupChatsDb(const std::filesystem::path& file, const std::vector<GroupChatSpec>& chats);

// count chats named "Chat 01", "Chat 02", ... in listing order.
std::vector<GroupChatSpec> numberedChats(int count);

// Drops the chat table through another connection, so that every later query of the
// listing fails as on a damaged database.
void breakGroupChatsDb(const std::filesystem::path& file);

} // namespace testing_support
