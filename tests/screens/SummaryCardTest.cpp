// The summary card's values, from the chat, its participant counts and its statistics.
// Runs in en_US and UTC unless a case says otherwise.
#include "QtPrinters.h"
#include "RecapStatistics.h"
#include "fixtures/TimeZoneOverride.h"
#include "screens/SummaryCard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using data::GroupChatStatistics;
using data::ReactionBreakdown;
using screens::SummaryCard;
using testing_support::person;
using testing_support::tapbacks;
using testing_support::utcDate;

namespace {

// Fixture that builds chats, participant lists and statistics, with helpers that flatten pills and
// participant cards into strings.
class SummaryCardTest : public testing_support::RecapSectionTest {
protected:
    // The name defaults to "Trip"; passing std::nullopt leaves the chat unnamed, which
    // TitleTotalAndFixedTexts expects to show as "Group Chat".
    static data::iMessageChatWithCount chat(std::int64_t messageCount, std::optional<data::Date> oldest,
                                            std::optional<data::Date> newest, std::optional<std::string> name = "Trip")
    {
        data::iMessageChatWithCount result;
        result.chat.id = 1;
        result.chat.displayName = std::move(name);
        result.messageCount = messageCount;
        result.oldestMessageDate = oldest;
        result.newestMessageDate = newest;
        return result;
    }

    // Only the number of entries matters to the card here, since it becomes the participants pill;
    // counts(1200) therefore shows as "1.200" in German.
    static std::vector<data::ParticipantMessageCount> counts(std::size_t participants)
    {
        std::vector<data::ParticipantMessageCount> result;
        for (std::size_t i = 0; i < participants; ++i)
            result.push_back({static_cast<std::int64_t>(i + 1), person(static_cast<std::int64_t>(i + 1), "p"), 1});
        return result;
    }

    // alice (1), bob (2), carol (3) and the user; every award has a winner.
    static GroupChatStatistics richStatistics()
    {
        // alice received 5 laughed and 3 emphasized, and bob received 4 loved against alice's 1,
        // plus 1 liked, so they split the four awards. Most active alice is entry 0 and quietest
        // carol is entry 2, which are the indices the cards link to. The user's entry received
        // nothing and wins nothing.
        GroupChatStatistics statistics;
        statistics.tapbackStats = {
            tapbacks(1, "alice", 9, 2, 10, ReactionBreakdown{.loved = 1, .laughed = 5, .emphasized = 3}),
            tapbacks(2, "bob", 5, 4, 6, ReactionBreakdown{.loved = 4, .liked = 1}),
            tapbacks(3, "carol", 0, 1, 1),
            {.participantId = -1, .participantHandle = data::iMessageHandle::me(), .messagesSent = 2},
        };
        statistics.totalTapbacks = 1234;
        statistics.activityMetrics = data::ActivityMetrics{
            .quietestParticipant = {person(3, "carol"), 1},
            .mostActiveParticipant = {person(1, "alice"), 10},
        };
        return statistics;
    }

    static std::vector<QString> pills(const SummaryCard& card)
    {
        std::vector<QString> result;
        for (const auto& pill : card.pills)
            result.push_back(pill.value + " " + pill.label + " (" + pill.color + ")");
        return result;
    }

    // The index after the arrow is the winner's position in tapbackStats.
    static std::vector<QString> cards(const std::vector<SummaryCard::ParticipantCard>& row)
    {
        std::vector<QString> result;
        for (const auto& card : row)
            result.push_back(card.emoji + " " + card.title + " | " + card.name + " | " + card.countText + " -> " +
                             QString::number(card.participantIndex));
        return result;
    }
};

// The span counts whole days between the two dates in the case's time zone. From 23:00 to 01:00
// the next day the span is 0. Any span below 1, negative included, still shows "1 Day" and divides
// the messages by 1. Two days and ten hours give a span of 2, so 7 messages make 3.5 a day, and 5
// over 4 days rounds 1.25 to 1.2. Without either date there is no span, no days pill and no rate.
TEST_F(SummaryCardTest, DaySpanDaysPillAndDailyRate)
{
    struct Case {
        const char* label;
        const char* timeZone;
        std::int64_t messages;
        std::optional<data::Date> oldest;
        std::optional<data::Date> newest;
        std::optional<std::int64_t> span;
        std::optional<QString> daysPill;
        std::optional<QString> rate;
        QString activePeriod;
    };
    // With a span of 0 the active period still names both dates when they differ, while equal
    // dates collapse to one, as in "same moment".
    const Case cases[] = {
        {"under a day, across midnight", "UTC", 7, utcDate(2024, 3, 1, 23), utcDate(2024, 3, 2, 1), 0,
         "1 Day (indigo)", "7.0 messages per day", "Mar 1, 2024 - Mar 2, 2024"},
        {"same moment", "UTC", 1, utcDate(2024, 3, 1, 9), utcDate(2024, 3, 1, 9), 0, "1 Day (indigo)",
         "1.0 messages per day", "Mar 1, 2024"},
        {"exactly one day", "UTC", 7, utcDate(2024, 3, 1, 10), utcDate(2024, 3, 2, 10), 1, "1 Day (indigo)",
         "7.0 messages per day", "Mar 1, 2024 - Mar 2, 2024"},
        {"two days and some hours", "UTC", 7, utcDate(2024, 3, 1, 10), utcDate(2024, 3, 3, 20), 2,
         "2 Days Active (indigo)", "3.5 messages per day", "Mar 1, 2024 - Mar 3, 2024"},
        {"last before first", "UTC", 7, utcDate(2024, 3, 4, 10), utcDate(2024, 3, 1, 10), -3, "1 Day (indigo)",
         "7.0 messages per day", "Mar 4, 2024 - Mar 1, 2024"},
        {"1,234 over ten days", "UTC", 1234, utcDate(2024, 1, 1, 8), utcDate(2024, 1, 11, 9), 10,
         "10 Days Active (indigo)", "123.4 messages per day", "Jan 1, 2024 - Jan 11, 2024"},
        // Noon to noon over the spring clock change is 23 hours, and still a whole day.
        {"23-hour day", "America/New_York", 7, utcDate(2024, 3, 9, 17), utcDate(2024, 3, 10, 16), 1,
         "1 Day (indigo)", "7.0 messages per day", "Mar 9, 2024 - Mar 10, 2024"},
        // 24.5 hours over the autumn change end half an hour before the next noon.
        {"25-hour day", "America/New_York", 7, utcDate(2024, 11, 2, 16), utcDate(2024, 11, 3, 16, 30), 0,
         "1 Day (indigo)", "7.0 messages per day", "Nov 2, 2024 - Nov 3, 2024"},
        // 5 / 4 = 1.25 exactly: the tie goes to the even digit.
        {"a rate on an exact tie", "UTC", 5, utcDate(2024, 3, 1, 10), utcDate(2024, 3, 5, 10), 4,
         "4 Days Active (indigo)", "1.2 messages per day", "Mar 1, 2024 - Mar 5, 2024"},
        {"no first date", "UTC", 7, std::nullopt, utcDate(2024, 3, 2), std::nullopt, std::nullopt, std::nullopt,
         "No messages"},
        {"no last date", "UTC", 7, utcDate(2024, 3, 2), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         "No messages"},
    };
    for (const auto& c : cases) {
        // The override lives for one iteration, so both building the card and chatDaySpan below
        // see the case's zone.
        fixtures::TimeZoneOverride zone(c.timeZone);
        const auto shown = chat(c.messages, c.oldest, c.newest);
        // Without statistics the pills are only participants and, where there is a span, days.
        const SummaryCard card = screens::buildSummaryCard(shown, counts(3), std::nullopt);

        EXPECT_EQ(screens::chatDaySpan(shown), c.span) << c.label;
        const QString participants = QStringLiteral("3 Participants (green)");
        // The days pill is missing in exactly the cases without a span.
        const auto expected = c.daysPill ? std::vector<QString>{participants, *c.daysPill}
                                         : std::vector<QString>{participants};
        EXPECT_EQ(pills(card), expected) << c.label;
        EXPECT_EQ(card.dailyRate, c.rate) << c.label;
        EXPECT_EQ(card.activePeriod, c.activePeriod) << c.label;
    }
}

TEST_F(SummaryCardTest, TitleTotalAndFixedTexts)
{
    // 1234 with en_US grouping gives "1,234".
    const SummaryCard named = screens::buildSummaryCard(chat(1234, std::nullopt, std::nullopt), counts(2), std::nullopt);
    EXPECT_EQ(named.title, "Trip");
    EXPECT_EQ(named.totalMessages, "1,234");
    EXPECT_EQ(named.totalMessagesLabel, "Total Messages");
    EXPECT_EQ(named.activePeriodLabel, "ACTIVE PERIOD");
    EXPECT_EQ(named.dailyRateGlyph, QString::fromUtf8("📈"));

    EXPECT_EQ(screens::buildSummaryCard(chat(5, std::nullopt, std::nullopt, std::nullopt), counts(1), std::nullopt).title,
              "Group Chat");
}

TEST_F(SummaryCardTest, NumbersAndCapitalsFollowTheLocaleButTheRateKeepsItsPoint)
{
    const auto shown = chat(1234, utcDate(2024, 1, 1), utcDate(2024, 1, 11));
    {
        // ScopedIcuLocale switches the ICU locale for this block only. German groups thousands
        // with a point, yet the daily rate still prints "123.4".
        testing_support::ScopedIcuLocale german("de_DE");
        const SummaryCard card = screens::buildSummaryCard(shown, counts(1200), std::nullopt);
        EXPECT_EQ(card.totalMessages, "1.234");
        EXPECT_EQ(card.pills.front().value, "1.200");
        EXPECT_EQ(card.dailyRate, "123.4 messages per day");
    }
    {
        // Labels are upper-cased under the locale's rules, and Turkish upper-cases i to the dotted
        // İ.
        testing_support::ScopedIcuLocale turkish("tr_TR");
        GroupChatStatistics statistics = richStatistics();
        const SummaryCard card = screens::buildSummaryCard(shown, counts(3), statistics);
        EXPECT_EQ(card.activePeriodLabel, QString::fromUtf8("ACTİVE PERİOD"));
        // Entry 1 of activityCards is the quietest card.
        EXPECT_EQ(card.activityCards.at(1).title, QString::fromUtf8("QUİETEST"));
    }
}

// Each case changes one part of richStatistics. The reactions pill comes from totalTapbacks and
// sits between participants and days; without statistics it is absent.
TEST_F(SummaryCardTest, PillsActivityAndAwardCardsFromTheStatistics)
{
    struct Case {
        const char* label;
        std::function<void(GroupChatStatistics&)> change;
        bool hasStatistics;
        std::vector<QString> pills;
        bool showsActivity;
        std::vector<QString> activity;
        std::vector<std::vector<QString>> awardRows;
    };
    const std::vector<QString> bothActivityCards = {
        QString::fromUtf8("🏆 MOST ACTIVE | alice | 10 messages -> 0"),
        QString::fromUtf8("🤫 QUIETEST | carol | 1 messages -> 2"),
    };
    const std::vector<std::vector<QString>> allAwards = {
        {QString::fromUtf8("😂 FUNNIEST | alice | 5 reactions -> 0"),
         QString::fromUtf8("❤️ MOST LOVED | bob | 4 reactions -> 1")},
        {QString::fromUtf8("👍 MOST LIKED | bob | 1 reactions -> 1"),
         QString::fromUtf8("‼️ MOST EMPHASIZED | alice | 3 reactions -> 0")},
    };
    // chat(40, May 1, May 3), used below, spans 2 days, hence "2 Days Active".
    const std::vector<QString> allPills = {"3 Participants (green)", "1,234 Reactions (orange)",
                                           "2 Days Active (indigo)"};
    // A participant missing from tapbackStats drops only its own activity card. showsActivityCards
    // follows activityMetrics alone, so "no participants at all" still shows the block with no
    // cards. An award without a winner shortens its row, and a row left with no winner stays as an
    // empty row.
    const std::vector<Case> cases = {
        {"every card", [](GroupChatStatistics&) {}, true, allPills, true, bothActivityCards, allAwards},
        {"no statistics", [](GroupChatStatistics&) {}, false, {"3 Participants (green)", "2 Days Active (indigo)"},
         false, {}, {}},
        {"no activity metrics", [](GroupChatStatistics& s) { s.activityMetrics.reset(); }, true, allPills, false, {},
         allAwards},
        {"most active not among the statistics",
         [](GroupChatStatistics& s) { s.activityMetrics->mostActiveParticipant.handle = person(99, "zed"); }, true,
         allPills, true, {bothActivityCards[1]}, allAwards},
        {"quietest not among the statistics",
         [](GroupChatStatistics& s) { s.activityMetrics->quietestParticipant.handle = person(98, "yan"); }, true,
         allPills, true, {bothActivityCards[0]}, allAwards},
        {"neither activity participant found",
         [](GroupChatStatistics& s) {
             s.activityMetrics->quietestParticipant.handle = person(98, "yan");
             s.activityMetrics->mostActiveParticipant.handle = person(99, "zed");
         },
         true, allPills, true, {}, allAwards},
        {"nobody laughed: most loved takes the first row",
         [](GroupChatStatistics& s) { s.tapbackStats[0].receivedBreakdown.laughed = 0; }, true, allPills, true,
         bothActivityCards, {{allAwards[0][1]}, allAwards[1]}},
        {"no winner in the second row",
         [](GroupChatStatistics& s) {
             s.tapbackStats[0].receivedBreakdown.emphasized = 0;
             s.tapbackStats[1].receivedBreakdown.liked = 0;
         },
         true, allPills, true, bothActivityCards, {allAwards[0], {}}},
        {"no participants at all",
         [](GroupChatStatistics& s) {
             s.tapbackStats.clear();
             s.totalTapbacks = 0;
         },
         true, {"3 Participants (green)", "0 Reactions (orange)", "2 Days Active (indigo)"}, true, {}, {{}, {}}},
    };
    for (const auto& c : cases) {
        std::optional<GroupChatStatistics> statistics;
        if (c.hasStatistics) {
            // Fresh statistics for each case, so one case's change cannot leak into the next.
            statistics = richStatistics();
            c.change(*statistics);
        }
        const SummaryCard card =
            screens::buildSummaryCard(chat(40, utcDate(2024, 5, 1), utcDate(2024, 5, 3)), counts(3), statistics);
        EXPECT_EQ(pills(card), c.pills) << c.label;
        EXPECT_EQ(card.showsActivityCards, c.showsActivity) << c.label;
        EXPECT_EQ(cards(card.activityCards), c.activity) << c.label;
        std::vector<std::vector<QString>> rows;
        for (const auto& row : card.awardRows)
            rows.push_back(cards(row));
        EXPECT_EQ(rows, c.awardRows) << c.label;
    }
}

// A card's colours depend only on its award. Both gradient tints sit at 0.15 and the stroke at
// 0.3, except the quietest card at 0.12 and 0.25.
TEST_F(SummaryCardTest, CardColoursFollowTheirAward)
{
    const SummaryCard card =
        screens::buildSummaryCard(chat(40, std::nullopt, std::nullopt), counts(3), richStatistics());
    using screens::Tint;
    struct Colours {
        Tint start, end, stroke;
        // Defaulted equality lets EXPECT_EQ compare a whole triple of tints at once.
        bool operator==(const Colours&) const = default;
    };
    auto colours = [](const SummaryCard::ParticipantCard& c) { return Colours{c.gradientStart, c.gradientEnd, c.stroke}; };
    EXPECT_EQ(colours(card.activityCards.at(0)), (Colours{{"yellow", 0.15}, {"orange", 0.15}, {"orange", 0.3}}));
    EXPECT_EQ(colours(card.activityCards.at(1)), (Colours{{"blue", 0.12}, {"purple", 0.12}, {"purple", 0.25}}));
    EXPECT_EQ(colours(card.awardRows.at(0).at(0)), (Colours{{"yellow", 0.15}, {"red", 0.15}, {"red", 0.3}}));
    EXPECT_EQ(colours(card.awardRows.at(0).at(1)), (Colours{{"pink", 0.15}, {"red", 0.15}, {"pink", 0.3}}));
    EXPECT_EQ(colours(card.awardRows.at(1).at(0)), (Colours{{"blue", 0.15}, {"cyan", 0.15}, {"blue", 0.3}}));
    EXPECT_EQ(colours(card.awardRows.at(1).at(1)), (Colours{{"orange", 0.15}, {"red", 0.15}, {"orange", 0.3}}));
    // Cyan is a colour of its own, not the label colour unknown names fall back to.
    EXPECT_NE(Tint{"cyan"}.toColor(), Tint{"primary"}.toColor());
}

} // namespace
