// The summary card and the statistics sections load offscreen without warnings, show
// the model's texts, and ask for the participant behind a clicked card or row.
#include "ItemSearch.h"
#include "QmlScene.h"
#include "RecapStatistics.h"
#include "screens/PerfectScoresSection.h"
#include "screens/ReactionStatisticsSection.h"
#include "screens/SummaryCard.h"

#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

using data::ReactionBreakdown;
using testing_support::person;
using testing_support::QmlScene;
using testing_support::tapbacks;
using testing_support::takeQtWarnings;
using testing_support::utcDate;

namespace {

// Fixture that loads QML components offscreen through QmlScene; every test ends by requiring that
// no Qt warning was logged.
class RecapSectionsQmlTest : public testing_support::RecapSectionTest {
protected:
    // Drains warnings left by earlier tests, so each test's final takeQtWarnings check sees only
    // what its own scene logged.
    void SetUp() override { takeQtWarnings(); }

    // Clicks the item whose visible text matches. When the text is missing, the ASSERT leaves only
    // this helper; the test goes on and fails at its count of opened signals.
    static void click(QmlScene& scene, const QString& text)
    {
        QQuickItem* item = scene.findText(text);
        ASSERT_NE(item, nullptr) << text.toStdString();
        scene.click(item);
    }

    // ann received 12 over 6 messages, an average of 2.00, and sent 3, an average of 0.50. ben
    // received 3 over 3, an average of 1.00, and sent 9, an average of 3.00. ann is entry 0 and
    // ben is entry 1, which are the indices the clicks must report.
    static data::GroupChatStatistics statistics()
    {
        data::GroupChatStatistics result;
        result.tapbackStats = {
            tapbacks(1, "ann", 12, 3, 6, ReactionBreakdown{.loved = 4, .laughed = 8}),
            tapbacks(2, "ben", 3, 9, 3, ReactionBreakdown{.liked = 2, .emphasized = 1}),
        };
        // Shown on the summary card as its reaction count.
        result.totalTapbacks = 15;
        result.activityMetrics = data::ActivityMetrics{.quietestParticipant = {person(2, "ben"), 3},
                                                       .mostActiveParticipant = {person(1, "ann"), 6}};
        return result;
    }

    // Jan 1 to Jan 11 at the same hour is 10 days, so 1234 messages give 123.4 per day.
    static data::iMessageChatWithCount chat()
    {
        data::iMessageChatWithCount result;
        result.chat.displayName = "Weekend Plans";
        result.messageCount = 1234;
        result.oldestMessageDate = utcDate(2024, 1, 1, 9);
        result.newestMessageDate = utcDate(2024, 1, 11, 9);
        return result;
    }
};

TEST_F(RecapSectionsQmlTest, SummaryCardShowsItsValuesAndOpensCardParticipants)
{
    // Two participant counts are passed, which the card shows as "2".
    const auto card = screens::buildSummaryCard(chat(), {{1, person(1, "ann"), 6}, {2, person(2, "ben"), 3}}, statistics());
    QmlScene scene;
    ASSERT_TRUE(scene.load(QStringLiteral("SummaryCard"), {{QStringLiteral("card"), screens::toVariant(card)}},
                           QSize(900, 800)));
    scene.settle(100);
    // Funniest and Most Loved go to ann with 8 laughed and 4 loved; Most Liked and Most Emphasized
    // go to ben with 2 and 1.
    EXPECT_EQ(scene.visibleTexts(),
              (QStringList{"Weekend Plans", "Total Messages", "2", "15", "10", "Participants", "Reactions",
                           "Days Active", "📈", "123.4 messages per day", "ACTIVE PERIOD", "Jan 1, 2024 - Jan 11, 2024",
                           "🏆", "MOST ACTIVE", "🤫", "QUIETEST", "ann", "ben", "6 messages", "3 messages", "😂",
                           "FUNNIEST", "❤️", "MOST LOVED", "ann", "ann", "8 reactions", "4 reactions", "👍",
                           "MOST LIKED", "‼️", "MOST EMPHASIZED", "ben", "ben", "2 reactions", "1 reactions"}));

    // The string-based SIGNAL form connects by signature, so the QML root must declare
    // openParticipant with a single int argument.
    QSignalSpy opened(scene.root(), SIGNAL(openParticipant(int)));
    // Clicking a card's title opens that card's participant. The quietest and the most liked are
    // both ben, entry 1, hence two signals carrying 1.
    click(scene, QStringLiteral("QUIETEST"));
    click(scene, QStringLiteral("MOST LIKED"));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.at(0).at(0).toInt(), 1);
    EXPECT_EQ(opened.at(1).at(0).toInt(), 1);
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

TEST_F(RecapSectionsQmlTest, ReactionStatisticsShowListsAndTilesAndOpenRowParticipants)
{
    const auto section = screens::buildReactionStatisticsSection(statistics());
    QmlScene scene;
    ASSERT_TRUE(scene.load(QStringLiteral("ReactionStatisticsSection"),
                           {{QStringLiteral("section"), screens::toVariant(section)}}, QSize(900, 1400)));
    scene.settle(100);
    // Only the four types with received reactions get a tile: Loved 4, Liked 2, Laughed 8 and
    // Emphasized 1. Disliked and Questioned sum to zero and have none.
    EXPECT_EQ(scene.visibleTexts(),
              (QStringList{"Reaction Statistics",
                           "How participants react to others and how their messages are received",
                           "Reactions Received", "ann", "12", "ben", "3",
                           "Reactions Sent", "ben", "9", "ann", "3",
                           "Average Reactions Received Per Message", "ann", "2.00", "ben", "1.00",
                           "Average Reactions Sent Per Message", "ben", "3.00", "ann", "0.50",
                           "Reaction Type Breakdown", "❤️", "👍", "😂", "‼️", "4", "2", "8", "1",
                           "Loved", "Liked", "Laughed", "Emphasized"}));

    QSignalSpy opened(scene.root(), SIGNAL(openParticipant(int)));
    // "9" is ben's sent count and "0.50" is ann's average sent. Each appears once among the
    // visible texts, so each click hits a single row, and they must report entries 1 and 0.
    click(scene, QStringLiteral("9"));
    click(scene, QStringLiteral("0.50"));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.at(0).at(0).toInt(), 1);
    EXPECT_EQ(opened.at(1).at(0).toInt(), 0);
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

TEST_F(RecapSectionsQmlTest, PerfectScoresShowRowsAndCardsAndOpenOnlyKnownSenders)
{
    data::GroupChatStatistics withScores = statistics();
    // A participant's percentage divides its perfect scores by the third value of its row: ann's 2
    // of 48 is 4.2% and ben's 1 of 3 is 33.3%. cy has none and gets no row. The rate 12.5 shows as
    // "12.50%". zed's message has no text, so it shows the media placeholder.
    withScores.perfectScoreStats = data::PerfectScoreStats{
        .totalPerfectScores = 3,
        .scoresByParticipant = {{person(1, "ann"), 2, 48}, {person(2, "ben"), 1, 3}, {person(3, "cy"), 0, 9}},
        .topMessages = {{.messageId = 7, .messageText = "Who is in?", .senderHandle = person(2, "ben"),
                         .reactionCount = 2, .messageDate = utcDate(2024, 2, 3, 10)},
                        {.messageId = 8, .senderHandle = person(9, "zed"), .reactionCount = 2,
                         .messageDate = utcDate(2024, 2, 4, 10)}},
        .perfectScoreRate = 12.5,
    };
    const auto section = screens::buildPerfectScoresSection(withScores);
    // The result is checked here before it is dereferenced for toVariant below.
    ASSERT_TRUE(section);
    QmlScene scene;
    ASSERT_TRUE(scene.load(QStringLiteral("PerfectScoresSection"),
                           {{QStringLiteral("section"), screens::toVariant(*section)}}, QSize(900, 1000)));
    scene.settle(100);
    EXPECT_EQ(scene.visibleTexts(),
              (QStringList{"🎯 Perfect Scores", "Messages that got reactions from everyone in the group", "3",
                           "12.50%", "Total Perfect Scores", "Perfect Score Rate", "Perfect Scores by Participant",
                           "2", "ann", "(4.2%)", "1", "ben", "(33.3%)", "All Perfect Score Messages", "ben", "2",
                           "reactions", "Who is in?", "Feb 3, 2024", "zed", "2", "reactions", "🖼",
                           "Image or media", "Feb 4, 2024"}));

    QSignalSpy opened(scene.root(), SIGNAL(openParticipant(int)));
    // Of the three clicks, only ben's percentage may open a participant, and it must report his
    // entry, 1.
    click(scene, QStringLiteral("(33.3%)"));
    click(scene, QStringLiteral("zed"));
    click(scene, QStringLiteral("Who is in?"));
    ASSERT_EQ(opened.size(), 1) << "a sender without statistics and the message text are no links";
    EXPECT_EQ(opened.at(0).at(0).toInt(), 1);
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

TEST_F(RecapSectionsQmlTest, StatisticsBlockShowsPerfectScoresOnlyWhenPresent)
{
    data::GroupChatStatistics plain = statistics();
    QmlScene scene;
    // An empty map for perfectScores must hide that block without any binding warning.
    ASSERT_TRUE(scene.load(QStringLiteral("StatisticsSections"),
                           {{QStringLiteral("reactionStatistics"),
                             screens::toVariant(screens::buildReactionStatisticsSection(plain))},
                            {QStringLiteral("perfectScores"), QVariantMap()}},
                           QSize(900, 1400)));
    scene.settle(100);
    EXPECT_TRUE(scene.visibleTexts().contains("Reaction Type Breakdown"));
    EXPECT_FALSE(scene.visibleTexts().contains("🎯 Perfect Scores"));
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

TEST_F(RecapSectionsQmlTest, LongTitlesAndMessagesAreCutToTheirLineLimits)
{
    data::iMessageChatWithCount longChat = chat();
    // Twelve copies of a 39-character phrase give 468 characters; the message below doubles that
    // to 936.
    std::string title;
    for (int i = 0; i < 12; ++i)
        title += "A very long chat name that keeps going ";
    longChat.chat.displayName = title;
    const auto card = screens::buildSummaryCard(longChat, {{1, person(1, "ann"), 6}}, std::nullopt);

    data::GroupChatStatistics withScores = statistics();
    withScores.perfectScoreStats = data::PerfectScoreStats{
        .totalPerfectScores = 1,
        .topMessages = {{.messageId = 7, .messageText = title + title, .senderHandle = person(1, "ann"),
                         .reactionCount = 2, .messageDate = utcDate(2024, 2, 3, 10)}},
    };
    const auto scores = screens::buildPerfectScoresSection(withScores);
    ASSERT_TRUE(scores);

    // Each case names a component, its input property, the objectName of the text to check and
    // that text's line limit.
    const struct {
        const char* type;
        const char* property;
        QVariantMap values;
        const char* text;
        int lines;
    } cases[] = {
        {"SummaryCard", "card", screens::toVariant(card), "summaryTitle", 2},
        {"PerfectScoresSection", "section", screens::toVariant(*scores), "messageText", 3},
    };
    for (const auto& c : cases) {
        // A fresh scene for each case, so one component's items or warnings cannot carry over to
        // the other.
        QmlScene scene;
        ASSERT_TRUE(scene.load(QString::fromLatin1(c.type), {{QString::fromLatin1(c.property), c.values}},
                               QSize(700, 900)));
        scene.settle(100);
        const QQuickItem* text = testing_support::itemNamed(scene.root(), QString::fromLatin1(c.text));
        ASSERT_NE(text, nullptr) << c.type;
        // A lineCount equal to the limit together with truncated set shows the text was elided at
        // the limit, not merely short enough to fit.
        EXPECT_EQ(text->property("lineCount").toInt(), c.lines) << c.type;
        EXPECT_TRUE(text->property("truncated").toBool()) << c.type;
    }
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

} // namespace
