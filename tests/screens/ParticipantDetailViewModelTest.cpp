/*
 * Checks ParticipantDetailViewModel's texts for one participant against the chat's per-person
 * statistics. It covers the header's stat cards, average and share, the four ranking rows, both
 * reaction charts with their axis ticks, and the perfect-score section. The helpers person, me and
 * screenOf build TapbackStats and a view model; screenOf takes the participant total from the
 * list's size unless one is given. Most tests are tables of cases run under SCOPED_TRACE, so a
 * failure names its case. The fixture holds an en_US ICU locale for each test's whole run, and the
 * PrintTo overloads make failed comparisons of bars, cards and rows readable.
 */
#include "QtPrinters.h"
#include "ScopedIcuLocale.h"
#include "screens/ParticipantDetailViewModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace screens {

// Readable values in failure messages.
inline void PrintTo(const ReactionBar& bar, std::ostream* out)
{
    *out << '{' << bar.emoji.toStdString() << ' ' << bar.name.toStdString() << ' ' << bar.count << " \""
         << bar.annotation.toStdString() << "\" " << bar.color.toStdString() << ' ' << bar.length << '}';
}

// An absent text prints as (none), so in a failure message a media card and a card with real text
// look different.
inline void PrintTo(const PerfectScoreCard& card, std::ostream* out)
{
    *out << '{' << card.messageId << " \"" << card.text.value_or(QStringLiteral("(none)")).toStdString() << "\" \""
         << card.reactionsCaption.toStdString() << "\" \"" << card.date.toStdString() << "\"}";
}

// Rank is printed beside its caption so a mismatch between the number and the Rank k of N text
// shows at once.
inline void PrintTo(const RankingRow& row, std::ostream* out)
{
    *out << '{' << row.title.toStdString() << ' ' << row.rank << " \"" << row.caption.toStdString() << "\" "
         << row.medal.toStdString() << '}';
}

} // namespace screens

using screens::AxisTick;
using screens::ParticipantDetailViewModel;
using screens::PerfectScoreCard;
using screens::ReactionBar;
using screens::ReactionChart;

namespace {

using namespace std::chrono;

// Numbers and dates read as in an English locale, whatever the machine's.
class ParticipantDetailTest : public ::testing::Test {
    // Kept as a member so the locale is in force for the whole test body; LongDatesFollowTheLocale
    // nests a German one inside it.
    testing_support::ScopedIcuLocale english_{"en_US"};
};

// Someone in the chat, named by the local part of their e-mail address.
data::TapbackStats person(std::int64_t id, const std::string& name, std::int64_t messages, std::int64_t received = 0,
                          std::int64_t sent = 0)
{
    data::TapbackStats stats;
    stats.participantId = id;
    // The handle's id mirrors the participant id because perfect-score messages are matched to
    // their sender by senderHandle.id, as the perfect-score test shows with ana as 7.
    stats.participantHandle.id = id;
    stats.participantHandle.phoneNumber = name + "@example.com";
    stats.messagesSent = messages;
    stats.tapbacksReceived = received;
    stats.tapbacksSent = sent;
    return stats;
}

data::TapbackStats me(std::int64_t messages, std::int64_t received = 0, std::int64_t sent = 0)
{
    data::TapbackStats stats;
    // The user is participant -1 with the me() handle, which the screen titles Me.
    stats.participantId = -1;
    stats.participantHandle = data::iMessageHandle::me();
    stats.messagesSent = messages;
    stats.tapbacksReceived = received;
    stats.tapbacksSent = sent;
    return stats;
}

ParticipantDetailViewModel screenOf(const data::TapbackStats& participant, std::vector<data::TapbackStats> everyone,
                                    int total = -1, std::vector<data::PerfectScoreMessage> perfect = {},
                                    QString chatName = QStringLiteral("Book Club"))
{
    // A negative total means the list's size; an explicit one is only the N in each Rank k of N
    // caption, e.g. 12345 below, and it is never checked against the list.
    const int counted = total < 0 ? static_cast<int>(everyone.size()) : total;
    return ParticipantDetailViewModel(participant, std::move(chatName), counted, std::move(perfect), std::move(everyone));
}

TEST_F(ParticipantDetailTest, HeaderCardAndShareOfMessages)
{
    const auto ana = person(1, "ana", 1, 1);
    const auto ben = person(2, "ben", 2, 5);
    const auto cy = person(3, "cy", 3, 1);
    const auto big = person(4, "big", 12345, 23456, 34567);
    const auto quiet = person(5, "quiet", 0, 4, 2);
    // Share divides the person's messages by the sum over the everyone list alone, and the average
    // is received reactions per message sent. Ben's 5 over 2 gives 2.50 and cy's 1 over 3 gives
    // 0.33. Ana, missing from {ben}, gets 1 of 2, which is 50.0%. With no messages the average is
    // hidden, and a zero total gives 0.0% rather than a division.
    const struct {
        const char* what;
        data::TapbackStats participant;
        std::vector<data::TapbackStats> everyone;
        std::vector<const char*> cardValues;
        bool showsAverage;
        const char* average;
        const char* messages;
        const char* share;
    } cases[] = {
        {"no messages of their own", quiet, {ana, quiet}, {"0", "4", "2"}, false, "0.00", "0", "0.0%"},
        {"one of three", ana, {ana, person(2, "ben", 2)}, {"1", "1", "0"}, true, "1.00", "1", "33.3%"},
        {"two of three", ben, {ana, ben}, {"2", "5", "0"}, true, "2.50", "2", "66.7%"},
        {"every message", cy, {cy, quiet}, {"3", "1", "0"}, true, "0.33", "3", "100.0%"},
        {"grouped counts, ungrouped share", big, {big, me(12345)}, {"12,345", "23,456", "34,567"}, true, "1.90",
         "12,345", "50.0%"},
        {"a chat whose total is 0", quiet, {quiet, me(0)}, {"0", "4", "2"}, false, "0.00", "0", "0.0%"},
        {"someone missing from the list", ana, {ben}, {"1", "1", "0"}, true, "1.00", "1", "50.0%"},
        // 1/8 and 8/128 are exact in binary: printf rounds the tie to the even digit.
        {"exact ties", person(6, "eve", 8, 1), {person(6, "eve", 8, 1), me(120)}, {"8", "1", "0"}, true, "0.12",
         "8", "6.2%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Default total: the number of people in the case's list.
        const auto overview = screenOf(c.participant, c.everyone).overview();
        std::vector<screens::StatCard> cards;
        // Every case expects the same three cards in this order with these labels and colours;
        // only the values vary.
        const char* labels[] = {"Messages", "Reactions Received", "Reactions Sent"};
        const char* colors[] = {"blue", "orange", "green"};
        for (int i = 0; i < 3; ++i)
            cards.push_back({QString::fromUtf8(c.cardValues[i]), labels[i], colors[i]});
        EXPECT_EQ(overview.statCards, cards);
        EXPECT_EQ(overview.showsAverage, c.showsAverage);
        EXPECT_EQ(overview.averageText, c.average);
        EXPECT_EQ(overview.messagesSentText, c.messages);
        EXPECT_EQ(overview.shareText, c.share);
    }
}

TEST_F(ParticipantDetailTest, NamesThePersonAndTheChat)
{
    const auto ana = person(1, "ana", 1);
    const auto screen = screenOf(ana, {ana}, 1, {}, QStringLiteral("Group Chat"));
    EXPECT_EQ(screen.navigationTitle(), "ana");
    EXPECT_EQ(screen.overview().name, "ana");
    // Inserted names sit between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE.
    EXPECT_EQ(screen.overview().chatLine, "in \u2068Group Chat\u2069");
    EXPECT_EQ(screen.rankingsCaption(), "How \u2068ana\u2069 ranks among all participants");
    EXPECT_EQ(screen.receivedChartVariant().value("subtitle").toString(),
              "How others react to \u2068ana\u2069's messages");
    EXPECT_EQ(screen.sentChartVariant().value("subtitle").toString(), "How \u2068ana\u2069 reacts to others");
    // The user's screen is titled Me rather than any address.
    EXPECT_EQ(screenOf(me(1), {me(1)}).navigationTitle(), "Me");
}

TEST_F(ParticipantDetailTest, RanksByStableDescendingSorts)
{
    const auto a = person(1, "a", 10, 20, 5);
    const auto b = person(2, "b", 12, 6, 5);
    const auto c = person(3, "c", 10, 20, 5);
    const auto silent = person(4, "silent", 0, 50, 9);
    // Twelve people with counts running 12 down to 1 in every measure, so p_i is i-th in each
    // ranking.
    const std::vector<data::TapbackStats> twelve = [] {
        std::vector<data::TapbackStats> people;
        for (int i = 1; i <= 12; ++i)
            people.push_back(person(i, "p" + std::to_string(i), 13 - i, 13 - i, 13 - i));
        return people;
    }();
    // Ranks are listed in row order. Ties keep list order, so with a and c equal in every measure
    // a always ranks ahead of c, and b's sent rank is 2 because all three sent 5.
    const struct {
        const char* what;
        data::TapbackStats participant;
        std::vector<data::TapbackStats> everyone;
        int total;
        std::vector<int> ranks; // messages, received, sent, average
    } cases[] = {
        // Averages: a 2.0, b 0.5, c 2.0.
        {"ties go to the earlier entry: B", b, {a, b, c}, 3, {1, 3, 2, 3}},
        {"ties go to the earlier entry: A", a, {a, b, c}, 3, {2, 1, 1, 1}},
        {"ties go to the earlier entry: C", c, {a, b, c}, 3, {3, 2, 3, 2}},
        {"the user last among equals", me(10, 20, 5), {a, me(10, 20, 5)}, 2, {2, 2, 2, 2}},
        {"no messages: no fourth row, after everyone who wrote", silent, {a, silent, b}, 3, {3, 1, 1}},
        {"no messages ranks 0.0 below any positive average", a, {silent, a}, 2, {1, 2, 2, 1}},
        {"rank above the total stays as it is", c, {a, b, c}, 2, {3, 2, 3, 2}},
        {"not found ranks first", person(9, "gone", 1), {a, b, c}, 3, {1, 1, 1, 1}},
        {"twelfth of twelve", twelve[11], twelve, 12, {12, 12, 12, 12}},
    };
    // rankingRows gives three rows for someone without messages and four otherwise, so the length
    // of ranks also checks whether the average row is there.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<int> ranks;
        for (const auto& row : screenOf(k.participant, k.everyone, k.total).rankingRows())
            ranks.push_back(row.rank);
        EXPECT_EQ(ranks, k.ranks);
    }
}

TEST_F(ParticipantDetailTest, RankingRowsShowTitleCaptionAndMedal)
{
    std::vector<data::TapbackStats> everyone;
    for (int i = 1; i <= 12; ++i)
        everyone.push_back(person(i, "p" + std::to_string(i), 100 - i, 100 - 2 * i, i));
    // p3: third by messages and received (and so by their ratio), tenth by sent.
    const auto rows = screenOf(everyone[2], everyone, 12).rankingRows();
    // Each row pairs an emoji, title and colour with the rank, its caption and a medal; rank 10
    // falls past the podium and gets the plain medal.
    const std::vector<screens::RankingRow> expected = {
        {"💬", "Messages Sent", "blue", 3, "Rank 3 of 12", "🥉"},
        {"⭐", "Reactions Received", "orange", 3, "Rank 3 of 12", "🥉"},
        {"📤", "Reactions Sent", "green", 10, "Rank 10 of 12", "🏅"},
        {"📊", "Avg Reactions Per Message", "purple", 3, "Rank 3 of 12", "🥉"},
    };
    EXPECT_EQ(rows, expected);

    // Medals depend on rank alone: gold, silver and bronze for 1 to 3, and the same plain medal
    // from 4 on.
    const struct {
        int rank;
        const char* medal;
    } medals[] = {{1, "🥇"}, {2, "🥈"}, {3, "🥉"}, {4, "🏅"}, {12, "🏅"}};
    for (const auto& m : medals)
        EXPECT_EQ(screens::medalForRank(m.rank), QString::fromUtf8(m.medal)) << m.rank;

    // Plain digits in the caption, however large.
    EXPECT_EQ(screenOf(everyone[0], everyone, 12345).rankingRows().front().caption, "Rank 1 of 12345");
    // A rank larger than the total handed over is shown as it is.
    EXPECT_EQ(screenOf(everyone[11], everyone, 2).rankingRows().front().caption, "Rank 12 of 2");
}

// Arguments follow ReactionBreakdown's field order: loved, liked, disliked, laughed, emphasized,
// questioned.
data::ReactionBreakdown breakdown(std::int64_t loved, std::int64_t liked, std::int64_t disliked, std::int64_t laughed,
                                  std::int64_t emphasized, std::int64_t questioned)
{
    return {loved, liked, disliked, laughed, emphasized, questioned};
}

TEST_F(ParticipantDetailTest, ChartBarsFollowTheTypeOrder)
{
    // Only non-zero counts get bars, kept in type order. Each bar's length is its count over the
    // axis's top tick, not over the largest count, so 1234 on a 0 to 1500 axis draws 1234/1500.
    // The frame is 50 points per bar, so six bars give 300.
    const struct {
        const char* what;
        data::ReactionBreakdown counts;
        std::vector<ReactionBar> bars;
        int frameHeight;
    } cases[] = {
        {"none", {}, {}, 0},
        {"only laughed", breakdown(0, 0, 0, 3, 0, 0), {{"😂", "Laughed", 3, "3", "yellow", 1.0}}, 50},
        {"all six, in type order",
         breakdown(6, 5, 4, 3, 2, 1),
         {{"❤️", "Loved", 6, "6", "red", 1.0},
          {"👍", "Liked", 5, "5", "blue", 5.0 / 6},
          {"👎", "Disliked", 4, "4", "gray", 4.0 / 6},
          {"😂", "Laughed", 3, "3", "yellow", 3.0 / 6},
          {"!!", "Emphasized", 2, "2", "orange", 2.0 / 6},
          {"❓", "Questioned", 1, "1", "purple", 1.0 / 6}},
         300},
        {"a grouped annotation, a raw length",
         breakdown(0, 1234, 0, 0, 0, 7),
         {{"👍", "Liked", 1234, "1,234", "blue", 1234.0 / 1500}, {"❓", "Questioned", 7, "7", "purple", 7.0 / 1500}},
         100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ReactionChart chart = ReactionChart::of(c.counts);
        EXPECT_EQ(chart.bars, c.bars);
        EXPECT_EQ(chart.isEmpty(), c.bars.empty());
        EXPECT_EQ(chart.frameHeight(), c.frameHeight);
    }
}

TEST_F(ParticipantDetailTest, ReactionColours)
{
    // Only the six exact names have their own colours; a near miss such as lowercase laughed, an
    // unknown name or an empty string falls back to blue.
    const struct {
        const char* name;
        const char* color;
    } cases[] = {
        {"Loved", "red"},          {"Liked", "blue"},        {"Disliked", "gray"},   {"Laughed", "yellow"},
        {"Emphasized", "orange"},  {"Questioned", "purple"}, {"Hearted", "blue"},    {"laughed", "blue"},
        {"", "blue"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(screens::reactionColor(QString::fromUtf8(c.name)), c.color) << c.name;
    // Whatever the data layer calls a love reaction is drawn red.
    EXPECT_EQ(ReactionChart::of(breakdown(1, 0, 0, 0, 0, 0)).bars.at(0).color, "red");
}

TEST_F(ParticipantDetailTest, AxisTicksStepByOneTwoOrFive)
{
    // Expected ticks start at 0 and end at the first step multiple at or above the maximum. There
    // are at most six ticks, and the step is 1, 2 or 5 times a power of ten. For 12, a step of 2
    // would need seven ticks, 0 to 12, so a step of 5 gives 0, 5, 10, 15. A maximum of 0 gets no
    // axis at all, and positions are each value over the top tick.
    const struct {
        std::int64_t maxCount;
        std::vector<std::int64_t> values;
        std::vector<const char*> labels;
        std::vector<double> positions; // along the axis, 0 to 1
    } cases[] = {
        {0, {}, {}, {}},
        {1, {0, 1}, {"0", "1"}, {0, 1}},
        {3, {0, 1, 2, 3}, {"0", "1", "2", "3"}, {0, 1.0 / 3, 2.0 / 3, 1}},
        {5, {0, 1, 2, 3, 4, 5}, {"0", "1", "2", "3", "4", "5"}, {0, 0.2, 0.4, 0.6, 0.8, 1}},
        {6, {0, 2, 4, 6}, {"0", "2", "4", "6"}, {0, 1.0 / 3, 2.0 / 3, 1}},
        {7, {0, 2, 4, 6, 8}, {"0", "2", "4", "6", "8"}, {0, 0.25, 0.5, 0.75, 1}},
        {12, {0, 5, 10, 15}, {"0", "5", "10", "15"}, {0, 1.0 / 3, 2.0 / 3, 1}},
        {100, {0, 20, 40, 60, 80, 100}, {"0", "20", "40", "60", "80", "100"}, {0, 0.2, 0.4, 0.6, 0.8, 1}},
        {1234, {0, 500, 1000, 1500}, {"0", "500", "1,000", "1,500"}, {0, 1.0 / 3, 2.0 / 3, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxCount);
        const auto ticks = screens::countAxisTicks(c.maxCount);
        std::vector<std::int64_t> values;
        std::vector<std::string> labels;
        std::vector<double> positions;
        for (const AxisTick& tick : ticks) {
            values.push_back(tick.value);
            labels.push_back(tick.label.toStdString());
            positions.push_back(tick.position);
        }
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(labels, std::vector<std::string>(c.labels.begin(), c.labels.end()));
        // Positions such as 1/3 come from division, so they are compared to within a few ulps
        // rather than exactly.
        EXPECT_THAT(positions, testing::Pointwise(testing::DoubleEq(), c.positions));
    }
    // The largest counts still get a short axis.
    for (const std::int64_t huge : {std::numeric_limits<std::int64_t>::max() / 2, std::numeric_limits<std::int64_t>::max()}) {
        const auto ticks = screens::countAxisTicks(huge);
        EXPECT_LE(ticks.size(), 6u);
        EXPECT_GE(ticks.back().value, huge);
        EXPECT_EQ(ticks.front().value, 0);
    }
}

TEST_F(ParticipantDetailTest, ChartSectionsAreIndependent)
{
    // Only received reactions are given, so the two sections must come out differently: one chart
    // drawn, one empty with its own text.
    auto ana = person(1, "ana", 4, 3, 0);
    ana.receivedBreakdown = breakdown(0, 0, 0, 3, 0, 0);
    const auto screen = screenOf(ana, {ana});
    const QVariantMap received = screen.receivedChartVariant();
    const QVariantMap sent = screen.sentChartVariant();
    EXPECT_EQ(received.value("title").toString(), "Reactions Received");
    EXPECT_FALSE(received.value("isEmpty").toBool());
    // Tints match the header cards: orange for received, green for sent.
    EXPECT_EQ(received.value("tint").toString(), "orange");
    EXPECT_EQ(received.value("frameHeight").toInt(), 50);
    EXPECT_EQ(sent.value("title").toString(), "Reactions Sent");
    EXPECT_TRUE(sent.value("isEmpty").toBool());
    EXPECT_EQ(sent.value("emptyText").toString(), "No reactions sent");
    EXPECT_EQ(sent.value("tint").toString(), "green");
    EXPECT_EQ(received.value("emptyText").toString(), "No reactions received");
}

// totalParticipants is set to the reaction count, so every message's reactions equal its
// participants; senderHandle.id is what ties it to a person.
data::PerfectScoreMessage perfect(std::int64_t id, std::int64_t sender, std::optional<std::string> text,
                                  std::int64_t reactions, data::Date date)
{
    data::PerfectScoreMessage message;
    message.messageId = id;
    message.senderHandle.id = sender;
    message.messageText = std::move(text);
    message.reactionCount = reactions;
    message.totalParticipants = reactions;
    message.messageDate = date;
    return message;
}

TEST_F(ParticipantDetailTest, PerfectScoreSectionHoldsOnlyTheirOwnMessages)
{
    const data::Date june3 = sys_days{2024y / June / 3} + 15h;
    const data::Date newYear = sys_days{2025y / January / 1} + 23h + 59min;
    const auto ana = person(7, "ana", 20);
    std::vector<data::PerfectScoreMessage> twelveOfAna;
    for (int i = 1; i <= 12; ++i)
        twelveOfAna.push_back(perfect(100 + i, 7, "message " + std::to_string(i), 5, june3));
    std::vector<PerfectScoreCard> tenCards;
    for (int i = 1; i <= 10; ++i)
        tenCards.push_back({100 + i, "message " + QString::number(i), "5 reactions", "June 3, 2024"});

    // Only messages whose sender id matches the participant's become cards, at most ten of them,
    // while messageCount and the caption count them all. The caption keeps the plural even for
    // one. Text that is absent or empty becomes no text, the card's media case.
    const struct {
        const char* what;
        std::vector<data::PerfectScoreMessage> chat;
        std::int64_t count;
        const char* caption;
        std::vector<PerfectScoreCard> cards;
    } cases[] = {
        {"none in the chat", {}, 0, "0 messages that got reactions from everyone", {}},
        {"only other senders", {perfect(1, 8, "hi", 3, june3), perfect(2, -1, "yo", 3, june3)}, 0,
         "0 messages that got reactions from everyone", {}},
        {"one among others",
         {perfect(1, 8, "hi", 9, june3), perfect(2, 7, "Summit pic 🏔️", 5, newYear), perfect(3, 9, "x", 2, june3)},
         1,
         "1 messages that got reactions from everyone",
         {{2, "Summit pic 🏔️", "5 reactions", "January 1, 2025"}}},
        {"twelve: ten cards, the header counts twelve", twelveOfAna, 12, "12 messages that got reactions from everyone",
         tenCards},
        {"no text and empty text are media",
         {perfect(1, 7, std::nullopt, 4, june3), perfect(2, 7, "", 4, june3)},
         2,
         "2 messages that got reactions from everyone",
         {{1, std::nullopt, "4 reactions", "June 3, 2024"}, {2, std::nullopt, "4 reactions", "June 3, 2024"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The participant list is just ana with a total of 1; only the perfect-score messages
        // vary.
        const auto section = screenOf(ana, {ana}, 1, c.chat).perfectScores();
        EXPECT_EQ(section.messageCount, c.count);
        EXPECT_EQ(section.isEmpty(), c.count == 0);
        EXPECT_EQ(section.caption, c.caption);
        EXPECT_EQ(section.cards, c.cards);
    }
}

TEST_F(ParticipantDetailTest, LongDatesFollowTheLocale)
{
    const data::Date june3 = sys_days{2024y / June / 3} + 12h;
    EXPECT_EQ(screens::longDate(june3), "June 3, 2024");
    // While this German locale lives, it takes over from the fixture's English one.
    const testing_support::ScopedIcuLocale german("de_DE");
    EXPECT_EQ(screens::longDate(june3), "3. Juni 2024");
}

} // namespace
