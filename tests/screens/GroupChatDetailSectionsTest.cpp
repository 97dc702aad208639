// The group chat screen hands its summary card and statistics sections to the view from
// its loaded state, and every link in them leads to the participant it names.
#include "GroupChatDetailFixture.h"
#include "QtPrinters.h"
#include "ScopedIcuLocale.h"
#include "screens/GroupChatDetailViewModel.h"
#include "screens/ParticipantDetailViewModel.h"
#include "screens/PerfectScoresSection.h"
#include "screens/ReactionStatisticsSection.h"
#include "screens/SummaryCard.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

using testing_support::DetailChatShape;
using testing_support::GroupChatDetailFixture;

namespace {

// The name on the participant screen that a link with this index opens.
QString linkedName(const screens::GroupChatDetailViewModel& model, int index)
{
    // The returned screen model is owned here and deleted once its title is read. An index with no
    // statistics entry gives null, as the view model tests show for -1 and for the entry count.
    std::unique_ptr<QObject> detail(model.participantDetailForStats(index));
    auto* participant = qobject_cast<screens::ParticipantDetailViewModel*>(detail.get());
    // A null result, whether from a bad index or an object of another type, becomes this
    // placeholder, so a broken link fails the comparison with the row's name and does not crash.
    return participant ? participant->navigationTitle() : QStringLiteral("(no link)");
}

// The given fields of each map of a list, one line per map.
QStringList lines(const QVariant& list, std::initializer_list<const char*> keys)
{
    // Each element is read as a map, and a key the map lacks yields an empty string. For example,
    // {"value", "label"} over {value: 4, label: "Participants"} gives "4 | Participants", while a
    // missing field leaves an empty slot between the bars.
    QStringList result;
    for (const QVariant& item : list.toList()) {
        QStringList fields;
        for (const char* key : keys)
            fields << item.toMap().value(QString::fromUtf8(key)).toString();
        result << fields.join(QStringLiteral(" | "));
    }
    return result;
}

// The rows of each ranked list, or of each row of award cards, one line per list.
QStringList nestedLines(const QVariant& lists, const char* rowsKey, std::initializer_list<const char*> keys)
{
    QStringList result;
    for (const QVariant& list : lists.toList()) {
        // With no rowsKey the element itself is the row list, as each row of award cards is, and
        // no title is added. With a key, the rows sit under it and the list's title leads the
        // line, as in "Reactions Received: Me | 3, Ann Lee | 0, …".
        const QVariant rows = rowsKey ? list.toMap().value(QString::fromUtf8(rowsKey)) : list;
        const QString title = rowsKey ? list.toMap().value(QStringLiteral("title")).toString() + QStringLiteral(": ")
                                      : QString();
        // An empty row list leaves only the title, or an empty string when there is no title. This
        // is the "" second award row in the case without a perfect score.
        result << title + lines(rows, keys).join(QStringLiteral(", "));
    }
    return result;
}

// The fixture's chat: the user wrote 5 messages, Bob 3, Ann 2 and Carol 1; Bob, Ann and
// (with a perfect score) Carol reacted to the user's first message. The averages divide
// by messages; the perfect-score rate by all 14 rows of the chat, reactions included.
TEST(GroupChatDetailSectionsTest, SectionsFollowTheLoadedState)
{
    // The en_US locale fixes how numbers and dates are written, such as "7.14%", "0.33" and "Mar
    // 1, 2024".
    testing_support::ScopedIcuLocale english("en_US");
    struct Case {
        bool perfectScore;
        QStringList pills;
        QStringList awardRows;
        QStringList reactionLists;
        QStringList tiles;
        QStringList perfectScores; // total, rate, rows and messages
    };
    // The averages are worked from the chat's shape. The user received 3 reactions over 5
    // messages, giving 0.60. Carol sent 1 over her 1 message (1.00), Ann 1 over 2 (0.50), and the
    // phone-number entry 1 over 3 (0.33). The rate is 1 of 14 rows, or 7.14%. Without Carol's
    // reaction the user received 2 of 5, or 0.40.
    const Case cases[] = {
        {true,
         {"4 | Participants", "3 | Reactions"},
         {"FUNNIEST | Me | 1 reactions, MOST LOVED | Me | 1 reactions", "MOST LIKED | Me | 1 reactions"},
         {"Reactions Received: Me | 3, Ann Lee | 0, (555) 123-4567 | 0, carol | 0",
          "Reactions Sent: Ann Lee | 1, (555) 123-4567 | 1, carol | 1, Me | 0",
          "Average Reactions Received Per Message: Me | 0.60, Ann Lee | 0.00, (555) 123-4567 | 0.00, carol | 0.00",
          "Average Reactions Sent Per Message: carol | 1.00, Ann Lee | 0.50, (555) 123-4567 | 0.33, Me | 0.00"},
         {"❤️ | 1 | Loved", "👍 | 1 | Liked", "😂 | 1 | Laughed"},
         // 1 of the chat's 14 rows; 1 of the user's 5 messages.
         {"1", "7.14%", "Me | 1 | (20.0%)", "Me | 3 | Big news | Mar 1, 2024"}},
        {false,
         {"4 | Participants", "2 | Reactions"},
         {"FUNNIEST | Me | 1 reactions, MOST LOVED | Me | 1 reactions", ""},
         {"Reactions Received: Me | 2, Ann Lee | 0, (555) 123-4567 | 0, carol | 0",
          "Reactions Sent: Ann Lee | 1, (555) 123-4567 | 1, carol | 0, Me | 0",
          "Average Reactions Received Per Message: Me | 0.40, Ann Lee | 0.00, (555) 123-4567 | 0.00, carol | 0.00",
          "Average Reactions Sent Per Message: Ann Lee | 0.50, (555) 123-4567 | 0.33, carol | 0.00, Me | 0.00"},
         {"❤️ | 1 | Loved", "😂 | 1 | Laughed"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perfectScore ? "with a perfect score" : "without");
        GroupChatDetailFixture f(DetailChatShape{.perfectScore = c.perfectScore});
        // Before any load the section getters return empty maps, not maps of empty lists.
        EXPECT_EQ(f.model->reactionStatistics(), QVariantMap()) << "nothing before a load";
        EXPECT_EQ(f.model->perfectScores(), QVariantMap());

        // The spy proves that the load announced its new state; the view rebinds on that signal.
        QSignalSpy changed(f.model.get(), &screens::GroupChatDetailViewModel::stateChanged);
        f.model->onAppearAction();
        f.runToEnd();
        EXPECT_GT(changed.size(), 0);

        const QVariantMap card = f.model->summaryCard();
        EXPECT_EQ(card.value("title").toString(), "Friends");
        EXPECT_EQ(lines(card.value("pills"), {"value", "label"}), c.pills);
        EXPECT_EQ(nestedLines(card.value("awardRows"), nullptr, {"title", "name", "countText"}), c.awardRows);

        const QVariantMap reactions = f.model->reactionStatistics();
        EXPECT_EQ(nestedLines(reactions.value("lists"), "rows", {"name", "value"}), c.reactionLists);
        EXPECT_EQ(lines(reactions.value("tiles"), {"emoji", "count", "label"}), c.tiles);
        EXPECT_EQ(reactions.value("showsPerfectScores").toBool(), c.perfectScore);

        const QVariantMap perfect = f.model->perfectScores();
        QStringList perfectScores;
        // Without a perfect score the section is an empty map, so the expected list stays empty.
        if (!perfect.isEmpty()) {
            perfectScores << perfect.value("total").toString() << perfect.value("rate").toString();
            perfectScores << lines(perfect.value("rows"), {"name", "count", "share"});
            perfectScores << lines(perfect.value("messages"), {"sender", "reactionCount", "text", "date"});
        }
        EXPECT_EQ(perfectScores, c.perfectScores);
    }
}

// The sections are rebuilt straight from the loaded statistics, and every index is opened through
// the model. Each link therefore passes only when the section's index and the model's statistics
// entry point at the same participant.
TEST(GroupChatDetailSectionsTest, EveryLinkOpensTheParticipantItNames)
{
    testing_support::ScopedIcuLocale english("en_US");
    GroupChatDetailFixture f;
    f.model->onAppearAction();
    f.runToEnd();
    const auto& statistics = *f.model->statistics();

    const auto card = screens::buildSummaryCard(f.chat, f.model->participantCounts(), statistics);
    // The fixture's chat yields exactly two activity cards; more or fewer would make the loop test
    // the wrong set.
    ASSERT_EQ(card.activityCards.size(), 2u);
    for (const auto& activity : card.activityCards)
        EXPECT_EQ(linkedName(*f.model, activity.participantIndex), activity.name) << activity.title.toStdString();
    for (const auto& row : card.awardRows) {
        for (const auto& award : row)
            EXPECT_EQ(linkedName(*f.model, award.participantIndex), award.name) << award.title.toStdString();
    }

    const auto reactions = screens::buildReactionStatisticsSection(statistics);
    for (const auto& list : reactions.lists) {
        for (const auto& row : list.rows)
            EXPECT_EQ(linkedName(*f.model, row.participantIndex), row.name) << list.title.toStdString();
    }

    const auto perfectScores = screens::buildPerfectScoresSection(statistics);
    // The default fixture has a perfect score, so the section must exist and have rows and
    // messages. Otherwise the loops below would pass without checking anything.
    ASSERT_TRUE(perfectScores);
    ASSERT_FALSE(perfectScores->rows.empty());
    for (const auto& row : perfectScores->rows)
        EXPECT_EQ(linkedName(*f.model, row.participantIndex), row.name);
    ASSERT_FALSE(perfectScores->messages.empty());
    // Message cards link through senderIndex, not participantIndex, and must still resolve to the
    // named sender.
    for (const auto& message : perfectScores->messages)
        EXPECT_EQ(linkedName(*f.model, message.senderIndex), message.sender);
}

} // namespace
