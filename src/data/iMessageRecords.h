#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace data {

using Date = std::chrono::system_clock::time_point;

// One message row.
struct iMessage {
    std::int64_t id = 0;
    std::string guid;
    std::optional<std::string> text;
    std::int64_t handleId = 0;
    double date = 0; // the raw message.date value
    std::optional<double> dateRead;
    std::optional<double> dateDelivered;
    bool isFromMe = false;
    bool isRead = false;
    bool isEmote = false;
    bool isAudioMessage = false;
    std::optional<std::vector<std::uint8_t>> attributedBody;
    std::optional<std::string> associatedMessageGuid;
    std::optional<std::int64_t> associatedMessageType;

    bool operator==(const iMessage&) const = default;
};

// One chat row.
struct iMessageChat {
    std::int64_t id = 0;
    std::string guid;
    std::int64_t style = 0; // 43 for a group chat
    std::optional<std::string> chatIdentifier;
    std::optional<std::string> groupID;
    std::optional<std::string> displayName; // the name the user gave the chat
    std::optional<double> lastReadMessageTimestamp;

    bool operator==(const iMessageChat&) const = default;
};

// One participant address. The user appears in statistics as id -1 with the address "Me".
struct iMessageHandle {
    std::int64_t id = 0;
    std::optional<std::string> phoneNumber; // the handle.id column: a phone number or an e-mail address
    std::optional<std::string> countryCode;
    std::optional<std::string> service;
    std::optional<std::string> uncanonicalized_id;

    // The name every screen shows: the Contacts name, else the formatted address, else "Unknown".
    std::string displayName() const;

    static iMessageHandle me();

    bool operator==(const iMessageHandle&) const = default;
};

// A chat as the chat list shows it.
struct iMessageChatWithCount {
    iMessageChat chat;
    std::int64_t messageCount = 0; // every joined row, reactions included
    std::optional<Date> oldestMessageDate; // of regular messages only
    std::optional<Date> newestMessageDate;
    std::vector<iMessageHandle> participants; // the user is not among them

    std::int64_t id() const { return chat.id; }
    std::optional<std::string> displayName() const;
    std::string dateRangeText() const;
    std::string sinceText() const;

    bool operator==(const iMessageChatWithCount&) const = default;
};

// One line of a per-participant message count; id -1 is the user.
struct ParticipantMessageCount {
    std::int64_t id = 0;
    iMessageHandle handle;
    std::int64_t messageCount = 0;

    bool operator==(const ParticipantMessageCount&) const = default;
};

} // namespace data
