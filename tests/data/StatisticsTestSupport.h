#pragma once

// Shared set-up of the statistics tests: a home folder with a Messages database, a database
// object with captured log lines and a clock that moves 1 ms per reading, one group chat that
// exercises every counting rule, a way to make chosen statements fail part-way, and a way to
// run with another local time zone.
#include "data/ContactsManager.h"
#include "data/iMessageDatabase.h"

#include "fixtures/AddressBookBuilder.h"
#include "fixtures/TimeZoneOverride.h"
#include "fixtures/MessagesDbBuilder.h"
#include "fixtures/TempDir.h"
#include "platform/Clock.h"
#include "platform/ContactsStore.h"
#include "platform/LogSink.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <ostream>

// Readable failure messages for the records compared whole.
namespace data {

inline void PrintTo(const iMessageHandle& h, std::ostream* os)
{
    *os << "handle " << h.id << " " << h.phoneNumber.value_or("nil") << "/" << h.uncanonicalized_id.value_or("nil")
        << " " << h.countryCode.value_or("nil") << " " << h.service.value_or("nil");
}

inline void PrintTo(const iMessage& m, std::ostream* os)
{
    *os << "{id " << m.id << " " << m.guid << " text " << m.text.value_or("nil") << " handle " << m.handleId << " date "
        << static_cast<std::int64_t>(m.date) << " fromMe " << m.isFromMe << " read " << m.isRead << " assoc "
        << m.associatedMessageGuid.value_or("nil") << "/" << (m.associatedMessageType ? std::to_string(*m.associatedMessageType) : "nil") << " dateRead "
        << static_cast<std::int64_t>(m.dateRead.value_or(-1)) << " dateDelivered "
        << static_cast<std::int64_t>(m.dateDelivered.value_or(-1)) << " emote " << m.isEmote << " audio "
        << m.isAudioMessage << " body " << (m.attributedBody ? static_cast<int>(m.attributedBody->size()) : -1) << "}";
}

inline void PrintTo(const ReactionBreakdown& b, std::ostream* os)
{
    *os << "[" << b.loved << " " << b.liked << " " << b.disliked << " " << b.laughed << " " << b.emphasized << " "
        << b.questioned << "]";
}

inline void PrintTo(const TapbackStats& t, std::ostream* os)
{
    *os << "{" << t.participantId << " received " << t.tapbacksReceived << " sent " << t.tapbacksSent << " messages "
        << t.messagesSent << " received ";
    PrintTo(t.receivedBreakdown, os);
    *os << " sent ";
    PrintTo(t.sentBreakdown, os);
    *os << "}";
}

inline void PrintTo(const PerfectScoreMessage& m, std::ostream* os)
{
    *os << "{message " << m.messageId << " " << m.messageText.value_or("nil") << " from " << m.senderHandle.id
        << " reactors " << m.reactionCount << "/" << m.totalParticipants << " at "
        << m.messageDate.time_since_epoch().count() << "}";
}

} // namespace data

namespace statistics_test {

using fixtures::messagesDate;
using fixtures::Reaction;

inline data::Date utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    using namespace std::chrono;
    return sys_days{std::chrono::year(year) / month / day} + hours(hour) + minutes(minute) + seconds(second);
}

inline data::iMessageHandle handle(std::int64_t id, const std::string& address)
{
    return {.id = id, .phoneNumber = address, .countryCode = "us", .service = "iMessage"};
}

// One group chat with three members (alice, bob, carol), a sender who left (dave), a sender
// without a handle row (ghost, handle 99) and the user, spread over two UTC days.
//
// Day 1, 2024-03-01, 10:00-10:05: m1 alice "Hello", m2 bob "Hi", m3 me "Hey all", m4 alice (NULL
// text), m5 dave "I'm leaving", m6 ghost "boo"; then reactions at 11:xx:
//   m1 <- bob loved (p:0/), me laughed (p:1/), dave liked (bare), bob emphasized (p:1/, bob again),
//         ghost questioned
//   m2 <- alice laughed, me questioned, dave disliked
//   m3 <- alice loved, bob loved (bare), ghost laughed
//   m4 <- bob laughed with the prefix "p:2/" (matches nothing), alice liked (her own message)
//   m5 <- alice emphasized, bob questioned, me loved (bare)
//   m6 <- alice loved, bob liked, me liked
// plus rows that are neither reactions nor ordinary messages: bob 3000 and me 3003 (removals),
// alice 1000.
// Day 2, 2024-03-02: bob 5 texts 15:00-15:04, alice 3 texts 16:00-16:02 (a1..a3);
//   a1 <- bob liked, me liked (two reactors only).
// A second chat holds one of alice's texts and bob's reaction to it, which must never leak in.
struct RichChat {
    std::int64_t chatId = 0;
    std::int64_t otherChatId = 0;
    data::iMessageHandle alice, bob, carol, dave;
    static constexpr std::int64_t ghostId = 99;
    std::int64_t m1 = 0, m2 = 0, m3 = 0, m4 = 0, m5 = 0, m6 = 0;
    std::vector<std::int64_t> bobDay2, aliceDay2;

    // The chat's members, as the statistics screen passes them.
    std::vector<data::iMessageHandle> members() const { return {alice, bob, carol}; }

    void build(fixtures::MessagesDbBuilder& b)
    {
        chatId = b.addGroupChat("Friends");
        otherChatId = b.addGroupChat("Others");
        alice = handle(b.addHandle("alice@example.com"), "alice@example.com");
        bob = handle(b.addHandle("+15551234567"), "+15551234567");
        carol = handle(b.addHandle("carol@example.com"), "carol@example.com");
        dave = handle(b.addHandle("dave@example.com"), "dave@example.com");
        b.addMember(chatId, alice.id);
        b.addMember(chatId, bob.id);
        b.addMember(chatId, carol.id);
        b.addMember(otherChatId, alice.id);

        const auto day1 = [](int hour, int minute) { return messagesDate(2024, 3, 1, hour, minute); };
        m1 = b.addText(chatId, alice.id, "Hello", day1(10, 0));
        m2 = b.addText(chatId, bob.id, "Hi", day1(10, 1));
        m3 = b.addTextFromMe(chatId, "Hey all", day1(10, 2));
        m4 = b.addMessage({.chatId = chatId, .handleId = alice.id, .text = std::nullopt, .date = day1(10, 3)});
        m5 = b.addText(chatId, dave.id, "I'm leaving", day1(10, 4));
        m6 = b.addText(chatId, ghostId, "boo", day1(10, 5));

        int minute = 0;
        const auto react = [&](std::int64_t who, std::int64_t target, Reaction type, const std::string& prefix) {
            b.addReaction(chatId, who, target, type, day1(11, minute++), prefix);
        };
        constexpr std::int64_t me = 0;
        react(bob.id, m1, Reaction::loved, "p:0/");
        react(me, m1, Reaction::laughed, "p:1/");
        react(dave.id, m1, Reaction::liked, "");
        react(bob.id, m1, Reaction::emphasized, "p:1/");
        react(ghostId, m1, Reaction::questioned, "p:0/");
        react(alice.id, m2, Reaction::laughed, "p:0/");
        react(me, m2, Reaction::questioned, "p:0/");
        react(dave.id, m2, Reaction::disliked, "p:0/");
        react(alice.id, m3, Reaction::loved, "p:0/");
        react(bob.id, m3, Reaction::loved, "");
        react(ghostId, m3, Reaction::laughed, "p:0/");
        react(bob.id, m4, Reaction::laughed, "p:2/");
        react(alice.id, m4, Reaction::liked, "p:0/");
        react(alice.id, m5, Reaction::emphasized, "p:0/");
        react(bob.id, m5, Reaction::questioned, "p:0/");
        react(me, m5, Reaction::loved, "");
        react(alice.id, m6, Reaction::loved, "p:0/");
        react(bob.id, m6, Reaction::liked, "p:0/");
        react(me, m6, Reaction::liked, "p:0/");

        b.addMessage({.chatId = chatId, .handleId = bob.id, .date = day1(12, 0), .associatedMessageType = 3000,
                      .associatedMessageGuid = "p:0/" + b.guidOf(m1)});
        b.addMessage({.chatId = chatId, .fromMe = true, .date = day1(12, 1), .associatedMessageType = 3003,
                      .associatedMessageGuid = "p:0/" + b.guidOf(m2)});
        b.addMessage({.chatId = chatId, .handleId = alice.id, .date = day1(12, 2), .associatedMessageType = 1000,
                      .associatedMessageGuid = b.guidOf(m3)});

        for (int i = 0; i < 5; ++i)
            bobDay2.push_back(b.addText(chatId, bob.id, "bob " + std::to_string(i), messagesDate(2024, 3, 2, 15, i)));
        for (int i = 0; i < 3; ++i)
            aliceDay2.push_back(
                b.addText(chatId, alice.id, "alice " + std::to_string(i), messagesDate(2024, 3, 2, 16, i)));
        b.addReaction(chatId, bob.id, aliceDay2[0], Reaction::liked, messagesDate(2024, 3, 2, 17, 0));
        b.addReaction(chatId, me, aliceDay2[0], Reaction::liked, messagesDate(2024, 3, 2, 17, 1));

        const std::int64_t elsewhere = b.addText(otherChatId, alice.id, "other", messagesDate(2024, 3, 5, 9, 0));
        b.addReaction(otherChatId, bob.id, elsewhere, Reaction::loved, messagesDate(2024, 3, 5, 9, 1));
    }

    // Every row of the chat: 6 day-1 messages, 21 reactions, 3 other rows, 8 day-2 messages.
    static constexpr std::int64_t totalRows = 38;

    std::vector<data::TapbackStats> expectedTapbackStats() const
    {
        return {
            {.participantId = alice.id,
             .participantHandle = alice,
             .tapbacksReceived = 8,
             .tapbacksSent = 5,
             .messagesSent = 5,
             .receivedBreakdown = {.loved = 1, .liked = 4, .laughed = 1, .emphasized = 1, .questioned = 1},
             .sentBreakdown = {.loved = 2, .liked = 1, .laughed = 1, .emphasized = 1}},
            {.participantId = bob.id,
             .participantHandle = bob,
             .tapbacksReceived = 3,
             .tapbacksSent = 7,
             .messagesSent = 6,
             .receivedBreakdown = {.disliked = 1, .laughed = 1, .questioned = 1},
             .sentBreakdown = {.loved = 2, .liked = 2, .laughed = 1, .emphasized = 1, .questioned = 1}},
            {.participantId = carol.id, .participantHandle = carol},
            {.participantId = -1,
             .participantHandle = data::iMessageHandle::me(),
             .tapbacksReceived = 3,
             .tapbacksSent = 5,
             .messagesSent = 1,
             .receivedBreakdown = {.loved = 2, .laughed = 1},
             .sentBreakdown = {.loved = 1, .liked = 2, .laughed = 1, .questioned = 1}},
        };
    }

    std::vector<std::string> expectedTapbackLines() const
    {
        return {
            "   🎯 [DB] Getting tapback statistics for chat " + std::to_string(chatId),
            "   📥 [DB] Querying tapbacks received...",
            "      Handle 1: 8 tapbacks received",
            "      Handle 2: 3 tapbacks received",
            "      Handle 4: 3 tapbacks received",
            "      Handle 99: 3 tapbacks received",
            "   ✅ [DB] Found 4 participants with tapbacks received",
            "   📤 [DB] Querying tapbacks sent...",
            "      Handle 1: 5 tapbacks sent",
            "      Handle 2: 7 tapbacks sent",
            "      Handle 4: 2 tapbacks sent",
            "      Handle 99: 2 tapbacks sent",
            "   ✅ [DB] Found 4 participants who sent tapbacks",
            "   💬 [DB] Querying messages sent...",
            "      Handle 1: 5 messages sent",
            "      Handle 2: 6 messages sent",
            "      Handle 4: 1 messages sent",
            "      Handle 99: 1 messages sent",
            "   ✅ [DB] Found 4 participants who sent messages",
            "   👤 [DB] Querying 'Me' statistics...",
            "      Me: 3 tapbacks received",
            "      Me: 5 tapbacks sent",
            "      Me: 1 messages sent",
            "   🎨 [DB] Querying received tapbacks breakdown by type...",
            "   🎨 [DB] Querying sent tapbacks breakdown by type...",
            "   🔗 [DB] Building stats for 4 participants...",
            "      Alice Liddell: received=8, sent=5, messaged=5",
            "      (555) 123-4567: received=3, sent=7, messaged=6",
            "      carol: received=0, sent=0, messaged=0",
            "      Me: received=3, sent=5, messaged=1",
            "   ✅ [DB] Tapback statistics complete",
        };
    }

    // m1 has four reactors (bob's two reactions count once); m2, m3, m5 and m6 have three; m4 one
    // (the "p:2/" reaction matches nothing) and a1 two, below the three members.
    data::PerfectScoreStats expectedPerfectScores() const
    {
        const auto at = [](int minute) { return utc(2024, 3, 1, 10, minute); };
        return {
            .totalPerfectScores = 5,
            .scoresByParticipant = {{alice, 1, 11}, {bob, 1, 14}, {data::iMessageHandle::me(), 1, 7}, {carol, 0, 0}},
            .topMessages =
                {
                    {m1, "Hello", alice, 4, 3, at(0)},
                    {m6, "boo", data::PerfectScoreMessage::placeholderSender(ghostId), 3, 3, at(5)},
                    {m5, "I'm leaving", dave, 3, 3, at(4)},
                    {m3, "Hey all", data::iMessageHandle::me(), 3, 3, at(2)},
                    {m2, "Hi", bob, 3, 3, at(1)},
                },
            .perfectScoreRate = 5.0 / 38.0 * 100.0,
        };
    }

    std::vector<std::string> expectedPerfectScoreLines() const
    {
        return {
            "   🎯 [DB] Getting perfect score statistics...",
            "      Total perfect scores: 5",
            "   ⏱️  [DB] getMessageCountsByParticipant: 4 participants in 1.00ms",
            "      Alice Liddell: 1 perfect scores / 11 messages",
            "      (555) 123-4567: 1 perfect scores / 14 messages",
            "      carol: 0 perfect scores / 0 messages",
            "      Me: 1 perfect scores / 7 messages",
            "   ✅ [DB] Perfect score stats complete: 5 total, 13.16% rate",
        };
    }

    // Day 2 has 8 ordinary messages against day 1's 6, but day 1's 10:00 hour holds all 6 of its own.
    data::ActivityMetrics expectedActivity() const
    {
        return {.mostMessagesInDay = {utc(2024, 3, 2), 8},
                .mostMessagesInHour = {utc(2024, 3, 1, 10), 6},
                .quietestParticipant = {dave, 3},
                .mostActiveParticipant = {bob, 14}};
    }

    std::vector<std::string> expectedActivityLines() const
    {
        return {
            "   📊 [DB] Getting activity metrics...",
            "      ✅ Most active day: 2024-03-02 with 8 messages",
            "      ✅ Peak hour: 2024-03-01 10:00:00 with 6 messages",
            "   ⏱️  [DB] getMessageCountsByParticipant: 4 participants in 1.00ms",
            "   ✅ [DB] Activity metrics complete",
        };
    }
};

// Makes the n-th run of a statement whose text contains a marker fail part-way with
// SQLITE_INTERRUPT, as a real step error would.
class StatementSaboteur {
public:
    explicit StatementSaboteur(sqlite3* db)
        : db_(db)
    {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementSaboteur::onStatement, this);
        sqlite3_progress_handler(db_, 1, &StatementSaboteur::onProgress, this);
    }
    ~StatementSaboteur()
    {
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        sqlite3_trace_v2(db_, 0, nullptr, nullptr);
    }
    StatementSaboteur(const StatementSaboteur&) = delete;
    StatementSaboteur& operator=(const StatementSaboteur&) = delete;

    void failRun(std::string marker, int run = 1)
    {
        marker_ = std::move(marker);
        run_ = run;
    }
    int runsSeen() const { return seen_; }

private:
    static int onStatement(unsigned, void* context, void*, void* text)
    {
        auto* self = static_cast<StatementSaboteur*>(context);
        const std::string sql = static_cast<const char*>(text);
        self->failing_ = false;
        if (!self->marker_.empty() && sql.find(self->marker_) != std::string::npos)
            self->failing_ = ++self->seen_ == self->run_;
        return 0;
    }
    static int onProgress(void* context) { return static_cast<StatementSaboteur*>(context)->failing_ ? 1 : 0; }

    sqlite3* db_;
    std::string marker_;
    int run_ = 1;
    int seen_ = 0;
    bool failing_ = false;
};

// While alive, display names come from a Contacts store of the test's own under home.
class TestContacts {
public:
    TestContacts(const std::filesystem::path& home, const std::vector<fixtures::AddressBookBuilder::Contact>& contacts)
    {
        {
            fixtures::AddressBookBuilder book(fixtures::AddressBookBuilder::storePath(home));
            for (const auto& contact : contacts)
                book.addContact(contact);
        }
        override_ = std::make_unique<data::ContactsManager::SharedOverride>(std::make_shared<data::ContactsManager>(
            std::make_shared<platform::ContactsStore>(platform::ContactsStoreEnvironment{.home = home}),
            std::make_shared<platform::CapturingLogSink>()));
    }

private:
    std::unique_ptr<data::ContactsManager::SharedOverride> override_;
};

using fixtures::TimeZoneOverride;

class StatisticsTest : public testing::Test {
protected:
    std::filesystem::path chatDbPath() const { return home / "Library/Messages/chat.db"; }

    void build(const std::function<void(fixtures::MessagesDbBuilder&)>& fill)
    {
        fixtures::MessagesDbBuilder builder(chatDbPath());
        builder.begin();
        fill(builder);
        builder.commit();
    }
    void buildRichChat()
    {
        build([this](fixtures::MessagesDbBuilder& b) { rich.build(b); });
    }

    // A connected database object; the log starts empty after connecting.
    data::iMessageDatabase& database()
    {
        if (!database_) {
            clock->advanceOnEachRead(std::chrono::milliseconds(1));
            database_ = std::make_unique<data::iMessageDatabase>(
                std::nullopt, data::DatabaseEnvironment{.clock = clock, .log = log, .home = home.path()});
            database_->connect();
            log->clear();
        }
        return *database_;
    }

    fixtures::TempDir home;
    // Alice is in the user's Contacts; everyone else shows as a formatted address.
    TestContacts contacts{home.path(), {{.firstName = "Alice", .lastName = "Liddell", .emailAddresses = {"alice@example.com"}}}};
    std::shared_ptr<platform::CapturingLogSink> log = std::make_shared<platform::CapturingLogSink>();
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    RichChat rich;

private:
    std::unique_ptr<data::iMessageDatabase> database_;
};

} // namespace statistics_test
