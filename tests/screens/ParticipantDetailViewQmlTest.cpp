#include "QmlScene.h"
#include "screens/ParticipantDetailViewModel.h"

#include <gtest/gtest.h>

using testing_support::QmlScene;
using testing_support::takeQtWarnings;

namespace {

data::TapbackStats member(std::int64_t id, std::string address, std::int64_t messages)
{
    data::TapbackStats stats;
    stats.participantId = id;
    stats.participantHandle.id = id;
    stats.participantHandle.phoneNumber = std::move(address);
    stats.messagesSent = messages;
    return stats;
}

TEST(ParticipantDetailViewQmlTest, LoadsUnderItsNavigationBar)
{
    const data::TapbackStats ana = member(1, "ana@example.com", 3);
    screens::ParticipantDetailViewModel model(ana, QStringLiteral("Book Club"), 1, {}, {ana});
    QmlScene scene;
    ASSERT_TRUE(scene.load(QStringLiteral("ParticipantDetailView"),
                           {{QStringLiteral("viewModel"), QVariant::fromValue(&model)},
                            {QStringLiteral("backGlyph"), QStringLiteral("‹")}},
                           QSize(1200, 900)));
    scene.settle();
    EXPECT_TRUE(scene.visibleTexts().contains("ana"));
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

} // namespace
