// The "🎯 Perfect Scores" section's cards and rows, from the loaded statistics.
#include "QtPrinters.h"
#include "RecapStatistics.h"
#include "fixtures/TimeZoneOverride.h"
#include "screens/PerfectScoresSection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using data::GroupChatStatistics;
using data::PerfectScoreMessage;
using data::PerfectScoreStats;
using screens::PerfectScoresSection;
using testing_support::person;
using testing_support::tapbacks;
using testing_support::utcDate;

namespace {

// The base fixture and the person, tapbacks and utcDate helpers are shared testing_support code;
// the helpers here turn a built section into strings so a whole table compares at once.
class PerfectScoresSectionTest : public testing_support::RecapSectionTest {
protected:
    // ann (1), ben (2) and the user have statistics; zed (9) has none.
    static GroupChatStatistics statistics(PerfectScoreStats scores)
    {
        // The order here fixes participant indexes: ann is 0, ben 1 and the user 2, while anyone
        // else, like zed, gets -1.
        GroupChatStatistics result;
        result.tapbackStats = {tapbacks(1, "ann", 0, 0, 1), tapbacks(2, "ben", 0, 0, 1),
                               {.participantId = -1, .participantHandle = data::iMessageHandle::me()}};
        result.perfectScoreStats = std::move(scores);
        return result;
    }

    static std::vector<std::string> rows(const PerfectScoresSection& section)
    {
        std::vector<std::string> result;
        for (const auto& row : section.rows) {
            char ratio[16];
            // Ratios are printed to two decimals so the expected strings stay exact.
            std::snprintf(ratio, sizeof ratio, "%.2f", row.ratio);
            result.push_back(row.name.toStdString() + " " + ratio + " " + row.count.toStdString() + " " +
                             row.share.toStdString() + " -> " + std::to_string(row.participantIndex));
        }
        return result;
    }

    static std::vector<std::string> cards(const PerfectScoresSection& section)
    {
        std::vector<std::string> result;
        for (const auto& card : section.messages) {
            result.push_back(card.sender.toStdString() + " -> " + std::to_string(card.senderIndex) + " | " +
                             card.reactionCount.toStdString() + " | " +
                             (card.text ? "\"" + card.text->toStdString() + "\"" : std::string("(media)")) + " | " +
                             card.date.toStdString());
        }
        return result;
    }

    static PerfectScoreMessage message(std::int64_t id, std::optional<std::string> text, data::iMessageHandle sender,
                                       std::int64_t reactions, data::Date date)
    {
        // A totalParticipants of 3 matches the three people given statistics.
        return {.messageId = id,
                .messageText = std::move(text),
                .senderHandle = std::move(sender),
                .reactionCount = reactions,
                .totalParticipants = 3,
                .messageDate = date};
    }
};

TEST_F(PerfectScoresSectionTest, AbsentWithoutPerfectScoreStatistics)
{
    GroupChatStatistics none = statistics({});
    // Built with statistics and then cleared, so only the missing perfectScoreStats can explain an
    // absent section.
    none.perfectScoreStats.reset();
    EXPECT_FALSE(screens::buildPerfectScoresSection(none).has_value());
}

TEST_F(PerfectScoresSectionTest, SummaryCardsAndFixedTexts)
{
    const auto section = screens::buildPerfectScoresSection(
        statistics({.totalPerfectScores = 1234, .perfectScoreRate = 12.5}));
    ASSERT_TRUE(section);
    EXPECT_EQ(section->title, QString::fromUtf8("🎯 Perfect Scores"));
    EXPECT_EQ(section->caption, "Messages that got reactions from everyone in the group");
    EXPECT_EQ(section->total, "1,234");
    EXPECT_EQ(section->totalLabel, "Total Perfect Scores");
    // The rate is a percentage with two decimals: 12.5 gives 12.50%.
    EXPECT_EQ(section->rate, "12.50%");
    EXPECT_EQ(screens::buildPerfectScoresSection(statistics({.perfectScoreRate = 0.125}))->rate, "0.12%")
        << "an exact tie goes to the even digit";
    EXPECT_EQ(section->rateLabel, "Perfect Score Rate");
    EXPECT_EQ(section->byParticipantTitle, "Perfect Scores by Participant");
    EXPECT_EQ(section->messagesTitle, "All Perfect Score Messages");
    EXPECT_EQ(section->reactionsLabel, "reactions");
    EXPECT_EQ(section->mediaText, "Image or media");
    EXPECT_EQ(section->mediaGlyph, QString::fromUtf8("🖼"));
}

TEST_F(PerfectScoresSectionTest, RowsWithSharesOnlyForScorersWithStatistics)
{
    struct Case {
        const char* label;
        std::vector<PerfectScoreStats::ParticipantScores> scores;
        std::vector<std::string> rows;
    };
    // Ratio is each count over the largest count, and share is the count over the second number as
    // a percentage: ann's 4 of 96 is 4.2% and ben's 2 of 3 is 66.7%. The largest count is taken
    // before filtering, so with zed's 5 still counted, ann's lone score gives a ratio of 0.20.
    const std::vector<Case> cases = {
        {"shares and bars against the largest count",
         {{person(1, "ann"), 4, 96}, {person(2, "ben"), 2, 3}, {data::iMessageHandle::me(), 1, 1000}},
         {"ann 1.00 4 (4.2%) -> 0", "ben 0.50 2 (66.7%) -> 1", "Me 0.25 1 (0.1%) -> 2"}},
        {"no messages counted: a share of 0", {{person(1, "ann"), 2, 0}}, {"ann 1.00 2 (0.0%) -> 0"}},
        {"zero scores and scorers without statistics are left out",
         {{person(9, "zed"), 5, 10}, {person(1, "ann"), 1, 1}, {person(2, "ben"), 0, 40}},
         {"ann 0.20 1 (100.0%) -> 0"}},
        {"grouped counts", {{person(2, "ben"), 1500, 3000}}, {"ben 1.00 1,500 (50.0%) -> 1"}},
        {"1 of 80 is 1.25% exactly: the tie goes to the even digit", {{person(1, "ann"), 1, 80}},
         {"ann 1.00 1 (1.2%) -> 0"}},
        {"nobody scored", {{person(1, "ann"), 0, 3}}, {}},
    };
    for (const auto& c : cases) {
        const auto section = screens::buildPerfectScoresSection(statistics({.scoresByParticipant = c.scores}));
        ASSERT_TRUE(section) << c.label;
        EXPECT_EQ(rows(*section), c.rows) << c.label;
    }
}

TEST_F(PerfectScoresSectionTest, EveryMessageIsACardWithItsSenderTextAndDate)
{
    const std::string longText(2000, 'x');
    std::vector<PerfectScoreMessage> messages = {
        message(10, "See you there", person(1, "ann"), 3, utcDate(2024, 3, 9, 23, 30)),
        message(11, std::nullopt, person(2, "ben"), 1200, utcDate(2023, 12, 31, 12)),
        message(12, "", data::iMessageHandle::me(), 3, utcDate(2024, 1, 1)),
        message(13, longText, person(9, "zed"), 3, utcDate(2024, 7, 4)),
        message(14, "from a missing row", PerfectScoreMessage::placeholderSender(77), 3, utcDate(2024, 7, 5)),
    };
    // Twenty-five more messages bring the list to thirty, and every one must become a card, with
    // no cap.
    for (int id = 15; id < 40; ++id)
        messages.push_back(message(id, "more", person(1, "ann"), 3, utcDate(2024, 8, 1)));

    const auto section = screens::buildPerfectScoresSection(statistics({.topMessages = messages}));
    ASSERT_TRUE(section);
    const auto shown = cards(*section);
    ASSERT_EQ(shown.size(), messages.size());
    // Names and indexes come from the statistics list, so zed and the placeholder sender shown as
    // Unknown get -1. Absent and empty texts both read as media, the 2000-character text is kept
    // whole, and dates use the short month form.
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 5),
              (std::vector<std::string>{
                  "ann -> 0 | 3 | \"See you there\" | Mar 9, 2024",
                  "ben -> 1 | 1,200 | (media) | Dec 31, 2023",
                  "Me -> 2 | 3 | (media) | Jan 1, 2024",
                  "zed -> -1 | 3 | \"" + longText + "\" | Jul 4, 2024",
                  "Unknown -> -1 | 3 | \"from a missing row\" | Jul 5, 2024",
              }));
    EXPECT_EQ(shown.back(), "ann -> 0 | 3 | \"more\" | Aug 1, 2024");
}

TEST_F(PerfectScoresSectionTest, MessageDatesUseTheUsersZoneAndLocale)
{
    // 03:00 UTC on March 10 is still the evening of March 9 in New York, so the card's date must
    // follow the user's zone.
    const auto scores = statistics({.topMessages = {message(1, "late", person(1, "ann"), 3, utcDate(2024, 3, 10, 3))}});
    {
        fixtures::TimeZoneOverride zone("America/New_York");
        EXPECT_EQ(screens::buildPerfectScoresSection(scores)->messages.at(0).date, "Mar 9, 2024");
    }
    // Once the zone override's scope has closed, the same message reads March 10 again, in German
    // numeric order.
    testing_support::ScopedIcuLocale german("de_DE");
    EXPECT_EQ(screens::buildPerfectScoresSection(scores)->messages.at(0).date, "10.03.2024");
}

} // namespace
