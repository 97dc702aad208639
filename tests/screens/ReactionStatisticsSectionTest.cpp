// The "Reaction Statistics" section's lists and tiles, from the loaded statistics.
#include "QtPrinters.h"
#include "RecapStatistics.h"
#include "screens/ReactionStatisticsSection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using data::GroupChatStatistics;
using data::ReactionBreakdown;
using screens::ReactionStatisticsSection;
using testing_support::tapbacks;

namespace {

// Fixture whose helpers turn a built section into plain strings, so each expectation is one
// readable vector and a failing case prints every row at once.
class ReactionStatisticsSectionTest : public testing_support::RecapSectionTest {
protected:
    // "name value ratio -> link" per row.
    static std::vector<std::string> rows(const ReactionStatisticsSection::RankedList& list)
    {
        // A row's link is its participantIndex, the position of its entry in tapbackStats, so the
        // expected strings show where each row leads after sorting.
        std::vector<std::string> result;
        for (const auto& row : list.rows) {
            // Every ratio expected below lies between 0 and 1, so "%.3f" writes at most five
            // characters here; three places show 1/3, for example, as 0.333.
            char ratio[16];
            std::snprintf(ratio, sizeof ratio, "%.3f", row.ratio);
            result.push_back(row.name.toStdString() + " " + row.value.toStdString() + " " + ratio + " -> " +
                             std::to_string(row.participantIndex));
        }
        return result;
    }

    static std::vector<std::string> tiles(const ReactionStatisticsSection& section)
    {
        std::vector<std::string> result;
        for (const auto& tile : section.tiles)
            result.push_back(tile.emoji.toStdString() + " " + tile.count.toStdString() + " " + tile.label.toStdString());
        return result;
    }

    // Only tapbackStats is filled and every other field keeps its default, so perfectScoreStats
    // stays empty unless a test sets it.
    static GroupChatStatistics statistics(std::vector<data::TapbackStats> entries)
    {
        GroupChatStatistics result;
        result.tapbackStats = std::move(entries);
        return result;
    }
};

// Each list sorts highest first, and a row's ratio is its value over the list's highest. In the
// first case ben received 3000, so di's 1500 gives 0.500 and cy's 10 gives 0.003. Averages divide
// by the third tapbacks argument. ben sent 3 over 1000 messages, which shows as 0.00, yet his
// ratio is 0.003 / 3 = 0.001, so ratios use the unrounded average. The even-digit case uses 1/8
// and 5/8, which are exact in binary, so 0.12 and 0.62 come from the rounding rule and not from
// float error.
TEST_F(ReactionStatisticsSectionTest, FourListsInTheirOrderWithValuesRatiosAndLinks)
{
    struct Case {
        const char* label;
        std::vector<data::TapbackStats> entries;
        std::vector<std::string> received, sent, averageReceived, averageSent;
    };
    const std::vector<Case> cases = {
        {"ranked, with a participant who wrote nothing",
         {tapbacks(1, "ann", 4, 6, 2), tapbacks(2, "ben", 3000, 3, 1000), tapbacks(3, "cy", 10, 9, 0),
          tapbacks(4, "di", 1500, 0, 250)},
         {"ben 3,000 1.000 -> 1", "di 1,500 0.500 -> 3", "cy 10 0.003 -> 2", "ann 4 0.001 -> 0"},
         {"cy 9 1.000 -> 2", "ann 6 0.667 -> 0", "ben 3 0.333 -> 1", "di 0 0.000 -> 3"},
         // ann 2.00, ben 3.00, di 6.00; cy sent no message and is in neither average list.
         {"di 6.00 1.000 -> 3", "ben 3.00 0.500 -> 1", "ann 2.00 0.333 -> 0"},
         {"ann 3.00 1.000 -> 0", "ben 0.00 0.001 -> 1", "di 0.00 0.000 -> 3"}},
        {"equal values keep the statistics order",
         {tapbacks(1, "ann", 2, 1, 2), tapbacks(2, "ben", 2, 1, 2), tapbacks(3, "cy", 1, 1, 1)},
         {"ann 2 1.000 -> 0", "ben 2 1.000 -> 1", "cy 1 0.500 -> 2"},
         {"ann 1 1.000 -> 0", "ben 1 1.000 -> 1", "cy 1 1.000 -> 2"},
         {"ann 1.00 1.000 -> 0", "ben 1.00 1.000 -> 1", "cy 1.00 1.000 -> 2"},
         {"cy 1.00 1.000 -> 2", "ann 0.50 0.500 -> 0", "ben 0.50 0.500 -> 1"}},
        {"no reactions at all: every bar empty",
         {tapbacks(1, "ann", 0, 0, 3), tapbacks(2, "ben", 0, 0, 0)},
         {"ann 0 0.000 -> 0", "ben 0 0.000 -> 1"},
         {"ann 0 0.000 -> 0", "ben 0 0.000 -> 1"},
         {"ann 0.00 0.000 -> 0"},
         {"ann 0.00 0.000 -> 0"}},
        {"averages round to two places", {tapbacks(1, "ann", 2, 1, 3)}, {"ann 2 1.000 -> 0"}, {"ann 1 1.000 -> 0"},
         {"ann 0.67 1.000 -> 0"}, {"ann 0.33 1.000 -> 0"}},
        {"exact ties go to the even digit", {tapbacks(1, "ann", 1, 5, 8)}, {"ann 1 1.000 -> 0"},
         {"ann 5 1.000 -> 0"}, {"ann 0.12 1.000 -> 0"}, {"ann 0.62 1.000 -> 0"}},
        {"no participants", {}, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        const auto section = screens::buildReactionStatisticsSection(statistics(c.entries));
        // Four lists come back even with no participants; the ASSERT stops a case before lists[3]
        // is read if fewer arrive.
        ASSERT_EQ(section.lists.size(), 4u) << c.label;
        EXPECT_EQ(rows(section.lists[0]), c.received) << c.label;
        EXPECT_EQ(rows(section.lists[1]), c.sent) << c.label;
        EXPECT_EQ(rows(section.lists[2]), c.averageReceived) << c.label;
        EXPECT_EQ(rows(section.lists[3]), c.averageSent) << c.label;
    }
}

TEST_F(ReactionStatisticsSectionTest, ListTitlesAndColours)
{
    // Titles and colours do not depend on the entries, so empty statistics are enough.
    const auto section = screens::buildReactionStatisticsSection(statistics({}));
    std::vector<std::string> titles;
    for (const auto& list : section.lists)
        titles.push_back(list.title.toStdString() + " (" + list.color.toStdString() + ")");
    EXPECT_EQ(titles, (std::vector<std::string>{"Reactions Received (blue)", "Reactions Sent (green)",
                                                "Average Reactions Received Per Message (purple)",
                                                "Average Reactions Sent Per Message (orange)"}));
    EXPECT_EQ(section.title, "Reaction Statistics");
    EXPECT_EQ(section.caption, "How participants react to others and how their messages are received");
    EXPECT_EQ(section.breakdownTitle, "Reaction Type Breakdown");
}

TEST_F(ReactionStatisticsSectionTest, IdenticalEntriesLinkToOneEachAndTheLinkFollowsTheSortedRow)
{
    // Two copies of one entry still lead to two different indices.
    const auto twin = tapbacks(5, "eve", 1, 1, 1);
    // Both copies of eve carry id 5, yet they link to 0 and 2, so the link comes from position and
    // not from the id. fay leads with 9, eve's ratio is 1/9 = 0.111, and equal rows keep input
    // order, so index 0 comes before 2.
    const auto section = screens::buildReactionStatisticsSection(statistics({twin, tapbacks(6, "fay", 9, 0, 1), twin}));
    EXPECT_EQ(rows(section.lists[0]),
              (std::vector<std::string>{"fay 9 1.000 -> 1", "eve 1 0.111 -> 0", "eve 1 0.111 -> 2"}));
}

// Tiles sum receivedBreakdown over every entry in the fixed order Loved, Liked, Disliked, Laughed,
// Emphasized, Questioned, and they leave out types whose sum is zero. In the second case Loved is
// 1000 + 500 + 1 = 1,501, grouped with a comma, and Emphasized is 1 + 2 = 3.
TEST_F(ReactionStatisticsSectionTest, BreakdownTilesSumReceivedReactionsOfEveryone)
{
    struct Case {
        const char* label;
        std::vector<data::TapbackStats> entries;
        std::vector<std::string> tiles;
    };
    // The user's entry has id -1 and no messages, yet its Loved and Questioned counts still reach
    // the tiles.
    auto me = tapbacks(-1, "me", 0, 0, 0, ReactionBreakdown{.loved = 1, .questioned = 2});
    const std::vector<Case> cases = {
        {"only laughed", {tapbacks(1, "ann", 3, 0, 1, ReactionBreakdown{.laughed = 3})}, {"😂 3 Laughed"}},
        {"every type, the user's entry included, sent reactions ignored",
         {tapbacks(1, "ann", 0, 0, 1,
                   ReactionBreakdown{.loved = 1000, .liked = 1, .disliked = 1, .laughed = 1, .emphasized = 1}),
          tapbacks(2, "ben", 0, 0, 1, ReactionBreakdown{.loved = 500, .emphasized = 2}), me},
         {"❤️ 1,501 Loved", "👍 1 Liked", "👎 1 Disliked", "😂 1 Laughed", "‼️ 3 Emphasized", "❓ 2 Questioned"}},
        {"nobody received anything", {tapbacks(1, "ann", 0, 5, 1)}, {}},
        {"no participants", {}, {}},
    };
    // Taken by value because the cases are const and each entry's sentBreakdown is overwritten
    // below.
    for (auto c : cases) {
        // Everyone gets seven sent loved and seven sent liked. If sent counts leaked into the
        // tiles, "only laughed" would gain Loved and Liked tiles and "nobody received anything"
        // would no longer be empty.
        for (auto& entry : c.entries)
            entry.sentBreakdown = ReactionBreakdown{.loved = 7, .liked = 7};
        EXPECT_EQ(tiles(screens::buildReactionStatisticsSection(statistics(c.entries))), c.tiles) << c.label;
    }
}

// showsPerfectScores follows only whether perfectScoreStats holds a value; a default-constructed,
// all-empty PerfectScoreStats already turns it on.
TEST_F(ReactionStatisticsSectionTest, PerfectScoresFollowOnlyWhenTheStatisticsHaveThem)
{
    GroupChatStatistics withScores = statistics({});
    EXPECT_FALSE(screens::buildReactionStatisticsSection(withScores).showsPerfectScores);
    withScores.perfectScoreStats = data::PerfectScoreStats{};
    EXPECT_TRUE(screens::buildReactionStatisticsSection(withScores).showsPerfectScores);
}

} // namespace
