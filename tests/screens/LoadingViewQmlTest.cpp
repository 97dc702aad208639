#include "QmlScene.h"
#include "ScriptedRandomIndexSource.h"
#include "screens/LoadingViewModel.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using testing_support::QmlScene;
using testing_support::takeQtWarnings;

namespace {

TEST(LoadingViewQmlTest, ShowsTitleOperationAndTheRollingLog)
{
    auto random = std::make_shared<testing_support::ScriptedRandomIndexSource>(std::deque<std::size_t>{0, 3});
    screens::LoadingViewModel model(random);
    takeQtWarnings();

    QmlScene scene;
    ASSERT_TRUE(scene.load(QStringLiteral("LoadingView"),
                           {{QStringLiteral("viewModel"), QVariant::fromValue(&model)},
                            {QStringLiteral("title"), QStringLiteral("Loading Your Group Chats")}},
                           QSize(1200, 900)));
    scene.settle(100);
    EXPECT_EQ(scene.visibleTexts(), QStringList{"Loading Your Group Chats"}) << "nothing but the title before a step";

    model.chatsDiscovered(42);
    model.loadingChat(QStringLiteral("<b>Book Club</b>"));
    scene.settle(1000);
    EXPECT_EQ(scene.visibleTexts(), (QStringList{"Loading Your Group Chats", "Loading <b>Book Club</b>...", "💬",
                                                 "Discovered 42 group chats", "💬", "Diving into <b>Book Club</b>"}));

    model.reset();
    scene.settle(100);
    EXPECT_EQ(scene.visibleTexts(), QStringList{"Loading Your Group Chats"});
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

} // namespace
