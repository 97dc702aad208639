// The busiest day and hour of one chat and its quietest and most active senders.
#include "data/iMessageDatabase.h"

#include "data/ActivitySql.h"
#include "data/LocalDateParser.h"
#include "data/SoftQuery.h"

#include <algorithm>
#include <string>

namespace data {

namespace {

// Bundles one statement, the pattern its date text is parsed with, and the log line for each way
// out of the shared lambda below. This lets the day and the hour run through the same code.
struct PeriodQuery {
    std::string_view sql;
    const char* pattern;
    const char* failed;
    const char* noRow;
    const char* noText;
    const char* found; // followed by the text, " with ", the count and " messages"
    const char* unparsable; // followed by the text
};

constexpr PeriodQuery kBusiestDay{sql::kBusiestDay,
                                  "yyyy-MM-dd",
                                  "      ⚠️ Failed to prepare day query",
                                  "      ⚠️ No results from day query",
                                  "      ⚠️ No date string returned from query",
                                  "      ✅ Most active day: ",
                                  "      ⚠️ Could not parse date: "};

constexpr PeriodQuery kBusiestHour{sql::kBusiestHour,
                                   "yyyy-MM-dd HH:mm:ss",
                                   "      ⚠️ Failed to prepare hour query",
                                   "      ⚠️ No results from hour query",
                                   "      ⚠️ No datetime string returned from query",
                                   "      ✅ Peak hour: ",
                                   "      ⚠️ Could not parse datetime: "};

struct PeriodRow {
    std::optional<std::string> text;
    std::int64_t count = 0;
};

} // namespace

std::optional<ActivityMetrics> iMessageDatabase::getActivityMetrics(std::int64_t chatId)
{
    log("   📊 [DB] Getting activity metrics...");

    // Buckets are UTC calendar days and hours; their texts are read back as local dates.
    const auto busiest = [&](const PeriodQuery& query) -> std::optional<ActivityMetrics::PeriodCount> {
        // Failures come back in result.failure instead of being thrown. Column 0 is the bucket
        // text, which may be NULL, and column 1 is its message count.
        const auto result = readRowsSoftly(*this, query.sql, {chatId}, [](const Statement& row) {
            return PeriodRow{row.optionalText(0), row.int64(1)};
        });
        if (result.failure) {
            log(query.failed);
            return std::nullopt;
        }
        if (result.rows.empty()) {
            log(query.noRow);
            return std::nullopt;
        }
        // Only the first row is read, so the statement's own ordering decides which bucket counts
        // as busiest.
        const PeriodRow& row = result.rows.front();
        // A NULL bucket text ends this period with nothing, just as a failed query or a missing
        // row does.
        if (!row.text) {
            log(query.noText);
            return std::nullopt;
        }
        const std::optional<Date> date = parseLocalDate(*row.text, query.pattern);
        if (!date) {
            log(query.unparsable + *row.text);
            return std::nullopt;
        }
        log(query.found + *row.text + " with " + std::to_string(row.count) + " messages");
        return ActivityMetrics::PeriodCount{*date, row.count};
    };

    const std::optional<ActivityMetrics::PeriodCount> mostInDay = busiest(kBusiestDay);
    const std::optional<ActivityMetrics::PeriodCount> mostInHour = busiest(kBusiestHour);

    // Sorting is ascending and stable, so entries with equal counts keep their original order. For
    // example, A 2 and B 2 make A the quietest.
    std::vector<ParticipantMessageCount> counts = getMessageCountsByParticipant(chatId);
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.messageCount < b.messageCount;
    });

    if (!mostInDay)
        log("      ⚠️ [DB] mostInDay is nil");
    if (!mostInHour)
        log("      ⚠️ [DB] mostInHour is nil - using fallback");
    if (counts.empty())
        log("      ⚠️ [DB] No participants found");

    // Only the day and the sender counts are required. A missing hour is replaced by the day's
    // entry below, so the hour then shows the day's date and count.
    if (!mostInDay || counts.empty()) {
        log("   ⚠️ [DB] Activity metrics incomplete, returning nil");
        return std::nullopt;
    }

    log("   ✅ [DB] Activity metrics complete");
    // Among equal counts the last entry is the most active, so the user (listed last) wins a tie.
    return ActivityMetrics{
        .mostMessagesInDay = *mostInDay,
        .mostMessagesInHour = mostInHour.value_or(*mostInDay),
        .quietestParticipant = {counts.front().handle, counts.front().messageCount},
        .mostActiveParticipant = {counts.back().handle, counts.back().messageCount},
    };
}

} // namespace data
