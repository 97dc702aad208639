/*
 * Table-driven checks of the screens' ordering, filtering and lookup helpers, and of the bar ratio
 * both as a function and in ProportionalBar's QML fill. Each list test builds entries, runs one
 * helper and reduces the result to participant ids, so only the order and membership are compared.
 * Cases with equal keys show that ties keep their input order. The last test drives the QML bar by
 * setting its ratio property and reading the fill's size.
 */
#include "QmlScene.h"
#include "screens/BarRatio.h"
#include "screens/GroupChatOrderings.h"
#include "screens/ParticipantLookup.h"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using data::ParticipantMessageCount;
using data::TapbackStats;

namespace {

// Entries are named by participantId; the handle id is given apart so that lookups can
// tell the two apart.
TapbackStats stats(std::int64_t participantId, std::int64_t received, std::int64_t sent, std::int64_t messages,
                   std::int64_t handleId = 0)
{
    // A handleId of 0 means the handle id equals the participant id. For example, stats(3, 0, 0,
    // 0, 20) is participant 3 with handle 20, while stats(3, 0, 0, 0) has handle 3.
    TapbackStats entry;
    entry.participantId = participantId;
    entry.participantHandle.id = handleId == 0 ? participantId : handleId;
    entry.tapbacksReceived = received;
    entry.tapbacksSent = sent;
    entry.messagesSent = messages;
    return entry;
}

// Reduces a list to its ids in order, so EXPECT_EQ compares order and membership only.
std::vector<std::int64_t> ids(const std::vector<TapbackStats>& list)
{
    std::vector<std::int64_t> result;
    for (const TapbackStats& entry : list)
        result.push_back(entry.participantId);
    return result;
}

std::vector<std::int64_t> ids(const std::vector<ParticipantMessageCount>& list)
{
    std::vector<std::int64_t> result;
    for (const ParticipantMessageCount& entry : list)
        result.push_back(entry.id);
    return result;
}

TEST(GroupChatOrderingsTest, MessageCountsLargestFirstEqualCountsInQueryOrder)
{
    struct Case {
        std::string name;
        std::vector<std::int64_t> countsInQueryOrder; // entry i has id i + 1
        std::vector<std::int64_t> expectedIds;
    };
    // In "3, 7, 3" the 7 (id 2) leads and the two 3s keep query order, giving 2, 1, 3. The 64-bit
    // case uses counts beyond 32-bit range, where 5,000,000,001 must beat 5,000,000,000.
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"one", {5}, {1}},
        {"3, 7, 3", {3, 7, 3}, {2, 1, 3}},
        {"all equal", {4, 4, 4}, {1, 2, 3}},
        {"ascending", {1, 2, 3}, {3, 2, 1}},
        {"64-bit counts", {5'000'000'000, 5'000'000'001, 1}, {2, 1, 3}},
    };
    for (const Case& c : cases) {
        std::vector<ParticipantMessageCount> counts;
        for (std::size_t i = 0; i < c.countsInQueryOrder.size(); ++i)
            counts.push_back({static_cast<std::int64_t>(i + 1), {}, c.countsInQueryOrder[i]});
        screens::sortByMessageCountDescending(counts);
        EXPECT_EQ(ids(counts), c.expectedIds) << c.name;
    }
}

TEST(GroupChatOrderingsTest, ReactionListsLargestFirstTiesInStatisticsOrder)
{
    using Sort = void (*)(std::vector<TapbackStats>&);
    struct Case {
        std::string name;
        Sort sort;
        std::vector<TapbackStats> input;
        std::vector<std::int64_t> expectedIds;
    };
    // In "ties keep order" the counts are 4, 6, 4, 4, so id 1 leads and the three 4s stay as 3, 2,
    // -1. The id -1 is sorted like any other entry.
    const std::vector<Case> cases = {
        {"received: empty", screens::sortByReactionsReceivedDescending, {}, {}},
        {"received: one", screens::sortByReactionsReceivedDescending, {stats(1, 9, 0, 1)}, {1}},
        {"received: by count",
         screens::sortByReactionsReceivedDescending,
         {stats(1, 2, 50, 1), stats(2, 8, 0, 1), stats(-1, 5, 9, 1)},
         {2, -1, 1}},
        {"received: ties keep order",
         screens::sortByReactionsReceivedDescending,
         {stats(3, 4, 0, 1), stats(1, 6, 0, 1), stats(2, 4, 0, 1), stats(-1, 4, 0, 1)},
         {1, 3, 2, -1}},
        {"sent: by count, received ignored",
         screens::sortByReactionsSentDescending,
         {stats(1, 90, 1, 1), stats(2, 0, 7, 1), stats(-1, 5, 3, 1)},
         {2, -1, 1}},
        {"sent: ties keep order",
         screens::sortByReactionsSentDescending,
         {stats(2, 0, 3, 1), stats(1, 0, 3, 1), stats(3, 0, 0, 0)},
         {2, 1, 3}},
    };
    for (const Case& c : cases) {
        std::vector<TapbackStats> list = c.input;
        c.sort(list);
        EXPECT_EQ(ids(list), c.expectedIds) << c.name;
    }
}

TEST(GroupChatOrderingsTest, PerMessageListsDropNonSendersAndSortByQuotient)
{
    struct Case {
        std::string name;
        screens::TapbackStatsOrder order;
        std::vector<TapbackStats> statistics;
        std::vector<std::int64_t> expectedIds;
    };
    // Sorting is by reactions per message sent. For example, 4/2 = 2 ranks below 3/1 = 3, and
    // 100/1000 = 0.1 below 1/3. Entries with no messages sent are dropped even if they hold
    // reactions, and equal quotients such as 2/2 and 1/1 keep input order.
    const std::vector<Case> cases = {
        {"received: 4/2 before 3/1", screens::receivedPerMessageDescending,
         {stats(1, 4, 0, 2), stats(2, 3, 0, 1)}, {2, 1}},
        {"received: 2/2 and 1/1 keep order", screens::receivedPerMessageDescending,
         {stats(1, 2, 0, 2), stats(2, 1, 0, 1)}, {1, 2}},
        {"received: a quotient, not a count", screens::receivedPerMessageDescending,
         {stats(1, 100, 0, 1000), stats(2, 1, 0, 3)}, {2, 1}},
        {"received: no messages, not listed", screens::receivedPerMessageDescending,
         {stats(1, 1, 0, 4), stats(2, 50, 50, 0), stats(-1, 0, 0, 1)}, {1, -1}},
        {"sent: 1/3 before 1/4", screens::sentPerMessageDescending,
         {stats(1, 0, 1, 4), stats(2, 0, 1, 3)}, {2, 1}},
        {"sent: 3/3 and 2/2 keep order", screens::sentPerMessageDescending,
         {stats(1, 0, 3, 3), stats(2, 0, 2, 2), stats(3, 0, 0, 5)}, {1, 2, 3}},
        {"sent: no messages, not listed", screens::sentPerMessageDescending,
         {stats(1, 0, 9, 0), stats(2, 0, 1, 1)}, {2}},
        {"nobody sent anything", screens::sentPerMessageDescending,
         {stats(1, 3, 3, 0), stats(-1, 1, 1, 0)}, {}},
    };
    for (const Case& c : cases) {
        // Non-senders are filtered out first, then the remaining entries are sorted stably.
        std::vector<TapbackStats> list = screens::participantsWhoSentMessages(c.statistics);
        screens::sortTapbackStatsStably(list, c.order);
        EXPECT_EQ(ids(list), c.expectedIds) << c.name;
    }
}

TEST(GroupChatOrderingsTest, LookupTakesTheFirstEntryWithTheHandleId)
{
    // Participants 2 and 3 share handle 20, so the lookup must return the first, participant 2.
    // Handle 1 finds nothing even though participant 1 exists, because the match is on handle id
    // alone.
    const std::vector<TapbackStats> statistics = {stats(1, 0, 0, 0, 10), stats(2, 0, 0, 0, 20),
                                                  stats(3, 0, 0, 0, 20), stats(-1, 0, 0, 0, -1)};
    struct Case {
        std::int64_t handleId;
        std::int64_t expectedParticipant; // 0: nothing found
    };
    for (const Case c : {Case{10, 1}, Case{20, 2}, Case{-1, -1}, Case{30, 0}, Case{1, 0}}) {
        const TapbackStats* found = screens::findParticipantStats(statistics, c.handleId);
        EXPECT_EQ(found ? found->participantId : 0, c.expectedParticipant) << "handle " << c.handleId;
    }
    EXPECT_EQ(screens::findParticipantStats({}, 10), nullptr);
}

TEST(GroupChatOrderingsTest, BarRatioStaysWithinTheTrack)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        double largest;
        double expected;
    };
    // Results are value/largest clamped to [0, 1]. For example, 12/10 gives 1 and -3/10 gives 0. A
    // zero, negative or infinite largest, or a NaN value, gives 0.
    for (const Case c : {Case{5, 10, 0.5}, Case{10, 10, 1}, Case{0, 10, 0}, Case{12, 10, 1}, Case{-3, 10, 0},
                         Case{5, 0, 0}, Case{0, 0, 0}, Case{5, -2, 0}, Case{5, inf, 0}, Case{NAN, 4, 0}}) {
        EXPECT_DOUBLE_EQ(screens::barRatio(c.value, c.largest), c.expected) << c.value << " / " << c.largest;
    }
}

TEST(GroupChatOrderingsTest, BarFillCoversItsShareOfTheTrack)
{
    testing_support::QmlScene scene;
    // The bar is 400 px wide and 28 px tall, starting at a quarter full.
    ASSERT_TRUE(scene.load(QStringLiteral("ProportionalBar"), {{QStringLiteral("ratio"), 0.25}}, QSize(400, 28)));
    scene.settle(50);
    QQuickItem* fill = scene.root()->findChild<QQuickItem*>(QStringLiteral("barFill"));
    ASSERT_NE(fill, nullptr);

    struct Case {
        QVariant ratio;
        double expectedWidth;
    };
    // The fill width is the clamped ratio times 400: 0.25 gives 100 and 1.7 gives 400. Negative,
    // NaN and infinite ratios give 0, and the height stays at 28 throughout.
    for (const Case& c : {Case{0.25, 100}, Case{1.0, 400}, Case{0.0, 0}, Case{1.7, 400}, Case{-0.5, 0},
                          Case{std::nan(""), 0}, Case{std::numeric_limits<double>::infinity(), 0}}) {
        scene.root()->setProperty("ratio", c.ratio);
        scene.settle(10);
        EXPECT_DOUBLE_EQ(fill->width(), c.expectedWidth) << c.ratio.toDouble();
        EXPECT_DOUBLE_EQ(fill->height(), 28);
    }
    EXPECT_EQ(testing_support::takeQtWarnings(), QStringList());
}

} // namespace
