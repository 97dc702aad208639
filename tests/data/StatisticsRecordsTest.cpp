// The helpers the screens call on the statistics records.
#include "data/StatisticsRecords.h"

#include "StatisticsTestSupport.h"
#include "platform/Uuid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using data::GroupChatStatistics;
using data::iMessageHandle;
using data::ReactionBreakdown;
using data::TapbackStats;
using testing::ElementsAre;

namespace {

using Reaction = ReactionBreakdown::Reaction;

// Names come from an empty Contacts store, so every handle shows as its formatted address.
class NamesTest : public testing::Test {
protected:
    // home is declared before contacts, so the temporary directory already exists when contacts is
    // built from its path.
    fixtures::TempDir home;
    statistics_test::TestContacts contacts{home.path(), {}};
};

TEST(ReactionBreakdownTest, NonZeroReactionsKeepTheFixedOrderAndSkipZeros)
{
    const struct {
        ReactionBreakdown breakdown;
        std::vector<Reaction> expected;
    } cases[] = {
        {{}, {}},
        {{.questioned = 4}, {{"❓", "Questioned", 4}}},
        {{.loved = 1, .liked = 2, .disliked = 3, .laughed = 4, .emphasized = 5, .questioned = 6},
         {{"❤️", "Loved", 1},
          {"👍", "Liked", 2},
          {"👎", "Disliked", 3},
          {"😂", "Laughed", 4},
          {"!!", "Emphasized", 5},
          {"❓", "Questioned", 6}}},
        {{.liked = 7, .laughed = 1}, {{"👍", "Liked", 7}, {"😂", "Laughed", 1}}},
        // Negative counts never come from the database, but they are not shown either.
        {{.loved = -1, .disliked = 2}, {{"👎", "Disliked", 2}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.breakdown.nonZeroReactions(), c.expected);
}

TEST(ReactionBreakdownTest, IdentityIsAFreshUuidOnEveryRead)
{
    const ReactionBreakdown breakdown{.loved = 1};
    const std::string first = breakdown.id();
    const std::string second = breakdown.id();
    EXPECT_NE(first, second);
    for (const std::string& id : {first, second}) {
        const auto uuid = platform::Uuid::fromString(id);
        ASSERT_TRUE(uuid) << id;
        EXPECT_EQ(uuid->version(), 4);
        EXPECT_EQ(uuid->uuidString(), id); // the standard upper-case form
    }
}

TEST(TapbackStatsTest, AverageAndRatioAreReceivedPerOrdinaryMessageAndNeverNaN)
{
    const struct {
        std::int64_t received;
        std::int64_t messages;
        double expected;
    } cases[] = {
        {6, 4, 1.5}, {0, 3, 0.0}, {5, 0, 0.0}, // sent only reactions: no division by zero
        {0, 0, 0.0}, {3, -2, 0.0},
    };
    for (const auto& c : cases) {
        const TapbackStats stats{.tapbacksReceived = c.received, .messagesSent = c.messages};
        EXPECT_DOUBLE_EQ(stats.averageReactionsPerMessage(), c.expected) << c.received << "/" << c.messages;
        EXPECT_DOUBLE_EQ(stats.tapbackRatio(), c.expected);
        EXPECT_FALSE(std::isnan(stats.tapbackRatio()));
    }
}

TEST_F(NamesTest, TapbackStatsIdentityAndNamesComeFromTheHandles)
{
    const TapbackStats member{.participantId = 7,
                              .participantHandle = {.id = 7, .phoneNumber = "alice@example.com"}};
    EXPECT_EQ(member.id(), 7);
    EXPECT_EQ(member.displayName(), "alice");

    const TapbackStats me{.participantId = -1, .participantHandle = iMessageHandle::me()};
    EXPECT_EQ(me.id(), -1);
    EXPECT_EQ(me.displayName(), "Me");
    EXPECT_EQ(iMessageHandle::me(), (iMessageHandle{.id = -1, .phoneNumber = "Me", .uncanonicalized_id = "Me"}));

    const TapbackStats nameless{.participantId = 3, .participantHandle = {.id = 3}};
    EXPECT_EQ(nameless.displayName(), "Unknown");
}

TEST_F(NamesTest, PerfectScoreMessageSenderNameAndPlaceholderSender)
{
    // The placeholder keeps the given id and uses "Unknown" for both address fields.
    const iMessageHandle placeholder = data::PerfectScoreMessage::placeholderSender(42);
    EXPECT_EQ(placeholder, (iMessageHandle{.id = 42, .phoneNumber = "Unknown", .uncanonicalized_id = "Unknown"}));

    const data::PerfectScoreMessage message{.messageId = 5, .senderHandle = placeholder};
    EXPECT_EQ(message.id(), 5);
    EXPECT_EQ(message.senderName(), "Unknown");
    // Formatting drops the leading "+1 " from the phone number.
    const data::PerfectScoreMessage fromBob{.senderHandle = {.id = 2, .phoneNumber = "+1 (555) 123-4567"}};
    EXPECT_EQ(fromBob.senderName(), "(555) 123-4567");
}

// id -1 gets the user's handle, and any other id gets a handle holding only that id.
TapbackStats entry(std::int64_t id, ReactionBreakdown received)
{
    return {.participantId = id,
            .participantHandle = id == -1 ? iMessageHandle::me() : iMessageHandle{.id = id},
            .receivedBreakdown = received};
}

TEST(GroupChatStatisticsTest, AwardPickersTakeTheEarliestStrictlyHighestAndNeverZero)
{
    using Picker = std::optional<GroupChatStatistics::Award> (GroupChatStatistics::*)() const;
    const struct {
        const char* name;
        Picker picker;
        // A member pointer to the ReactionBreakdown count each picker compares, so one table of
        // cases drives all four pickers.
        std::int64_t ReactionBreakdown::*field;
    } pickers[] = {
        {"funniest", &GroupChatStatistics::funniestParticipant, &ReactionBreakdown::laughed},
        {"mostLoved", &GroupChatStatistics::mostLovedParticipant, &ReactionBreakdown::loved},
        {"mostLiked", &GroupChatStatistics::mostLikedParticipant, &ReactionBreakdown::liked},
        {"mostEmphasized", &GroupChatStatistics::mostEmphasizedParticipant, &ReactionBreakdown::emphasized},
    };
    // Counts of the compared type per entry (ids 1, 2, 3 then the user), and the expected winner.
    const struct {
        std::vector<std::int64_t> counts;
        std::optional<std::int64_t> winner;
        std::int64_t count;
    } cases[] = {
        {{}, std::nullopt, 0},
        {{0, 0, 0, 0}, std::nullopt, 0},
        {{1, 3, 3, 2}, 2, 3}, // a tie goes to the earlier entry
        {{0, 2, 0, 2}, 2, 2}, // the user must beat every member strictly
        {{1, 1, 1, 5}, -1, 5},
        {{4}, 1, 4},
    };
    for (const auto& p : pickers) {
        for (const auto& c : cases) {
            GroupChatStatistics statistics;
            for (std::size_t i = 0; i < c.counts.size(); ++i) {
                // The fourth entry is the user's; the other compared types stay at 9, so a picker
                // that reads the wrong field fails.
                const bool user = i == 3;
                ReactionBreakdown received{.loved = 9, .liked = 9, .laughed = 9, .emphasized = 9};
                received.*p.field = c.counts[i];
                // Entries take ids 1, 2 and 3, and the fourth entry is the user's, with id -1.
                statistics.tapbackStats.push_back(entry(user ? -1 : static_cast<std::int64_t>(i + 1), received));
            }
            const auto award = (statistics.*p.picker)();
            if (!c.winner) {
                EXPECT_FALSE(award) << p.name;
                continue;
            }
            ASSERT_TRUE(award) << p.name;
            EXPECT_EQ(award->handle.id, *c.winner) << p.name;
            EXPECT_EQ(award->count, c.count) << p.name;
        }
    }
}

} // namespace
