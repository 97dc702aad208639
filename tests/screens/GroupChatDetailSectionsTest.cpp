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

#include <memory>

using testing_support::DetailChatShape;
using testing_support::GroupChatDetailFixture;

namespace {

// The name on the participant screen that a link with this index opens.
QString linkedName(const screens::GroupChatDetailViewModel& model, int index)
{
    std::unique_ptr<QObject> detail(model.participantDetailForStats(index));
    auto* participant = qobject_cast<screens::ParticipantDetailViewModel*>(detail.get());
    return participant ? participant->navigationTitle() : QStringLiteral("(no link)");
}

TEST(GroupChatDetailSectionsTest, SectionsFollowTheLoadedState)
{
    testing_support::ScopedIcuLocale english("en_US");
    for (const bool perfectScore : {true, false}) {
        GroupChatDetailFixture f(DetailChatShape{.perfectScore = perfectScore});
        EXPECT_EQ(f.model->reactionStatistics(), QVariantMap()) << "nothing before a load";
        EXPECT_EQ(f.model->perfectScores(), QVariantMap());

        QSignalSpy changed(f.model.get(), &screens::GroupChatDetailViewModel::stateChanged);
        f.model->onAppearAction();
        f.runToEnd();
        EXPECT_GT(changed.size(), 0);

        const auto& statistics = *f.model->statistics();
        EXPECT_EQ(f.model->summaryCard(),
                  screens::toVariant(screens::buildSummaryCard(f.chat, f.model->participantCounts(), statistics)));
        EXPECT_EQ(f.model->reactionStatistics(), screens::toVariant(screens::buildReactionStatisticsSection(statistics)));
        const auto perfectScores = screens::buildPerfectScoresSection(statistics);
        EXPECT_EQ(perfectScores.has_value(), perfectScore);
        EXPECT_EQ(f.model->perfectScores(), perfectScores ? screens::toVariant(*perfectScores) : QVariantMap());
        EXPECT_EQ(f.model->summaryCard().value("title").toString(), "Friends");
    }
}

TEST(GroupChatDetailSectionsTest, EveryLinkOpensTheParticipantItNames)
{
    testing_support::ScopedIcuLocale english("en_US");
    GroupChatDetailFixture f;
    f.model->onAppearAction();
    f.runToEnd();
    const auto& statistics = *f.model->statistics();

    const auto card = screens::buildSummaryCard(f.chat, f.model->participantCounts(), statistics);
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
    ASSERT_TRUE(perfectScores);
    ASSERT_FALSE(perfectScores->rows.empty());
    for (const auto& row : perfectScores->rows)
        EXPECT_EQ(linkedName(*f.model, row.participantIndex), row.name);
    ASSERT_FALSE(perfectScores->messages.empty());
    for (const auto& message : perfectScores->messages)
        EXPECT_EQ(linkedName(*f.model, message.senderIndex), message.sender);
}

} // namespace
