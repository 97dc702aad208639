#pragma once

#include "data/iMessageDatabaseError.h"
#include "data/Statement.h"
#include "data/iMessageRecords.h"
#include "data/StatisticsRecords.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace platform {
class Clock;
class LogSink;
class SqliteOpener;
class FileReadProbe;
class PrivateDatabaseCopy;
} // namespace platform

namespace data {

// What the database object needs of the machine; every member defaults to the real one.
struct DatabaseEnvironment {
    std::shared_ptr<platform::Clock> clock;
    std::shared_ptr<platform::LogSink> log;
    std::shared_ptr<platform::SqliteOpener> opener;
    std::shared_ptr<platform::FileReadProbe> fileProbe;
    // Home folder; empty means the signed-in user's.
    std::filesystem::path home;
    // The user's cache folder, where a database in a folder that cannot be written is
    // copied to be read; empty means $XDG_CACHE_HOME, else the home folder's ".cache".
    std::filesystem::path cacheFolder;

    DatabaseEnvironment withDefaults() const;
};

// The one door to the user's Messages database, always opened read-only.
// Not thread-safe: every caller stays on the main thread.
class iMessageDatabase {
public:
    // The process-wide instance on the default path, created on first use.
    static iMessageDatabase& shared();

    explicit iMessageDatabase(std::optional<std::string> dbPath = std::nullopt, DatabaseEnvironment environment = {});
    ~iMessageDatabase();
    iMessageDatabase(const iMessageDatabase&) = delete;
    iMessageDatabase& operator=(const iMessageDatabase&) = delete;

    // Opens a new read-only connection and makes it current (the previous one is closed).
    // A database in a folder that cannot be written is read without writing anything:
    // immutable, or from a private copy when its write-ahead log holds changes.
    void connect();
    // Closes the connection and removes the private copy, if any; the next query connects anew.
    void close();
    // close() on the shared instance, if it was ever created: the app calls it when it quits.
    static void closeShared();

    // True when the default Messages database file can be opened for reading.
    static bool checkFullDiskAccess();
    static bool checkFullDiskAccess(const DatabaseEnvironment& environment);

    sqlite3* db() const { return db_; }
    const std::string& dbPath() const { return dbPath_; }

    // Listing queries.
    // Number of group chats: style 43 with at least ten joined message rows, reactions included.
    std::int64_t getGroupChatCount();
    // One page of group chats, most recently active first; a limit of 0 or less returns them all.
    std::vector<iMessageChatWithCount> getGroupChatsWithCounts(std::int64_t limit, std::int64_t offset);
    std::vector<iMessageHandle> getChatParticipants(std::int64_t chatId);
    // The participants of many chats in one statement; chats without members have no entry.
    std::map<std::int64_t, std::vector<iMessageHandle>> getHandlesForChats(const std::vector<std::int64_t>& chatIds);
    // Every message row joined to the chat, reactions included.
    std::int64_t getMessageCount(std::int64_t chatId);

    // Statistics.
    // Rows per sender, most first (reactions included), then the user's count last when the user wrote.
    std::vector<ParticipantMessageCount> getMessageCountsByParticipant(std::int64_t chatId);
    // Everything the group chat screen shows beyond the per-participant counts.
    GroupChatStatistics getComprehensiveStatistics(std::int64_t chatId);
    // One entry per given member, in the given order, then the user's. Never throws: a failed
    // sub-query counts as empty.
    std::vector<TapbackStats> getTapbackStatistics(std::int64_t chatId, const std::vector<iMessageHandle>& participants);
    // Nothing when no message qualifies, or when there is no member to react (a threshold below 1).
    std::optional<PerfectScoreStats> getPerfectScoreStats(std::int64_t chatId,
                                                          const std::vector<iMessageHandle>& participants,
                                                          std::int64_t participantCount);
    // Ordinary messages with at least minimumReactions distinct reactors, most first, then newest first.
    // Never throws.
    std::vector<PerfectScoreMessage> getPerfectScoreMessages(std::int64_t chatId, std::int64_t minimumReactions);
    // Busiest UTC day and hour, quietest and most active sender; nothing when incomplete.
    std::optional<ActivityMetrics> getActivityMetrics(std::int64_t chatId);
    // The messages from the count-th before the anchor's date to the count-th after it, oldest first.
    std::vector<iMessage> getMessagesAround(std::int64_t chatId, std::int64_t messageId, std::int64_t count);

    // Prepares a statement on the current connection, connecting first when there is none.
    Statement prepare(std::string_view sql);
    void log(std::string_view line) const;
    // Seconds since the reference date, for the durations in log lines.
    double now() const;

private:
    void closeConnection();
    void reopenWithoutWriting();
    std::filesystem::path privateCopiesFolder() const;

    sqlite3* db_ = nullptr;
    std::string dbPath_;
    DatabaseEnvironment environment_;
    std::unique_ptr<platform::PrivateDatabaseCopy> privateCopy_;
};

// The default database location under a home folder.
std::filesystem::path messagesDatabasePath(const std::filesystem::path& home);

// "12.50ms": the difference of two clock readings in milliseconds.
std::string formatDuration(double startSeconds, double endSeconds);

} // namespace data
