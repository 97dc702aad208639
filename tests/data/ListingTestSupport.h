#pragma once

// Shared set-up of the listing tests: a home folder with a Messages database, a
// database object with captured log lines and a clock that moves 1 ms per reading,
// and a trace of the statements SQLite runs.
#include "data/iMessageDatabase.h"

#include "fixtures/MessagesDbBuilder.h"
#include "fixtures/TempDir.h"
#include "platform/Clock.h"
#include "platform/LogSink.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace listing_test {

// Records each statement SQLite starts on a connection: its text as prepared and
// its text with the bound values filled in.
class StatementTrace {
public:
    explicit StatementTrace(sqlite3* db)
        : db_(db)
    {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementTrace::onStatement, this);
    }
    ~StatementTrace() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    StatementTrace(const StatementTrace&) = delete;
    StatementTrace& operator=(const StatementTrace&) = delete;

    const std::vector<std::string>& texts() const { return texts_; }
    const std::vector<std::string>& expanded() const { return expanded_; }

private:
    static int onStatement(unsigned, void* context, void* statement, void* text)
    {
        auto* self = static_cast<StatementTrace*>(context);
        self->texts_.emplace_back(static_cast<const char*>(text));
        char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        self->expanded_.emplace_back(expanded ? expanded : "");
        sqlite3_free(expanded);
        return 0;
    }

    sqlite3* db_;
    std::vector<std::string> texts_;
    std::vector<std::string> expanded_;
};

class ListingTest : public testing::Test {
protected:
    std::filesystem::path chatDbPath() const { return home / "Library/Messages/chat.db"; }

    // A database object on the home folder's chat.db; nothing is opened yet.
    std::unique_ptr<data::iMessageDatabase> openDatabase()
    {
        clock->advanceOnEachRead(std::chrono::milliseconds(1));
        auto database = std::make_unique<data::iMessageDatabase>(
            std::nullopt, data::DatabaseEnvironment{.clock = clock, .log = log, .home = home.path()});
        log->clear();
        return database;
    }

    // Builds the Messages database with fill, then closes the builder so the file is complete.
    void build(const std::function<void(fixtures::MessagesDbBuilder&)>& fill)
    {
        fixtures::MessagesDbBuilder builder(chatDbPath());
        fill(builder);
    }

    fixtures::TempDir home;
    std::shared_ptr<platform::CapturingLogSink> log = std::make_shared<platform::CapturingLogSink>();
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
};

// Adds count ordinary messages from handleId to chatId, one a minute from start.
inline std::vector<std::int64_t> addTexts(fixtures::MessagesDbBuilder& builder, std::int64_t chatId,
                                          std::int64_t handleId, int count, std::int64_t start)
{
    std::vector<std::int64_t> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(builder.addText(chatId, handleId, "message " + std::to_string(i),
                                      start + std::int64_t{i} * 60'000'000'000));
    return ids;
}

inline data::Date utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    using namespace std::chrono;
    return sys_days{std::chrono::year(year) / month / day} + hours(hour) + minutes(minute) + seconds(second);
}

} // namespace listing_test
