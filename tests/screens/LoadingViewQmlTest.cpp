/*
 * QML tests render the loading view over a real LoadingViewModel and check which texts are visible
 * and how a new log row fades in. showLoadingView passes the model and a title as initial
 * properties into a 1200×900 scene. Each test settles the scene for some milliseconds before
 * reading it. Qt warnings are drained before loading, so the final check sees only warnings raised
 * while the view ran.
 */
#include "ItemSearch.h"
#include "QmlScene.h"
#include "ScriptedRandomIndexSource.h"
#include "screens/LoadingViewModel.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using testing_support::QmlScene;
using testing_support::takeQtWarnings;

namespace {

bool showLoadingView(QmlScene& scene, screens::LoadingViewModel& model)
{
    return scene.load(QStringLiteral("LoadingView"),
                      {{QStringLiteral("viewModel"), QVariant::fromValue(&model)},
                       {QStringLiteral("title"), QStringLiteral("Loading Your Group Chats")}},
                      QSize(1200, 900));
}

TEST(LoadingViewQmlTest, ShowsTitleOperationAndTheRollingLog)
{
    // Scripted draws 0 then 3 select "Discovered ..." for the chat count and "Diving into ..." for
    // the chat load.
    auto random = std::make_shared<testing_support::ScriptedRandomIndexSource>(std::deque<std::size_t>{0, 3});
    screens::LoadingViewModel model(random);
    takeQtWarnings();

    QmlScene scene;
    ASSERT_TRUE(showLoadingView(scene, model));
    scene.settle(100);
    EXPECT_EQ(scene.visibleTexts(), QStringList{"Loading Your Group Chats"}) << "nothing but the title before a step";

    model.chatsDiscovered(42);
    // Markup in a chat name must reach the screen as literal characters.
    model.loadingChat(QStringLiteral("<b>Book Club</b>"));
    scene.settle(1000);
    EXPECT_EQ(scene.visibleTexts(), (QStringList{"Loading Your Group Chats", "Loading \u2068<b>Book Club</b>\u2069...", "💬",
                                                 "Discovered 42 group chats", "💬",
                                                 "Diving into \u2068<b>Book Club</b>\u2069"}));

    model.reset();
    scene.settle(100);
    EXPECT_EQ(scene.visibleTexts(), QStringList{"Loading Your Group Chats"});
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

// Log rows are told apart from other items by having a fadeInDelay property. Returns null when no
// such row shows the text.
QQuickItem* rowShowing(QQuickItem* root, const QString& text)
{
    return testing_support::firstItemWhere(root, [&](QQuickItem* item) {
        return item->property("fadeInDelay").isValid() && item->property("text").toString() == text;
    });
}
// A row fades in over 0.3 s after 0.05 s per position; with the log full, the new row
// is the fifth and waits 0.2 s while the oldest leaves.
TEST(LoadingViewQmlTest, WithTheLogFullTheNewRowFadesInAfterTheFifthRowsDelay)
{
    screens::LoadingViewModel model;
    takeQtWarnings();
    QmlScene scene;
    ASSERT_TRUE(showLoadingView(scene, model));
    // Fills the log to its cap, and the settle lets every row finish fading in before the sixth
    // arrives.
    for (int i = 1; i <= screens::LoadingViewModel::maxMessages; ++i)
        model.addMessage(QStringLiteral("Step %1").arg(i), QStringLiteral("💬"));
    scene.settle(1000);

    model.addMessage(QStringLiteral("Step 6"), QStringLiteral("✅"));
    scene.settle(0);
    QQuickItem* row = rowShowing(scene.root(), QStringLiteral("Step 6"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(rowShowing(scene.root(), QStringLiteral("Step 1")), nullptr) << "the oldest left";
    // At 176 ms the fifth row's 0.2 s delay has not yet run out, so opacity is still 0.
    scene.settle(176);
    EXPECT_EQ(row->opacity(), 0) << "still waiting";
    // At 240 ms the delay is over and the fade has begun.
    scene.settle(64);
    EXPECT_GT(row->opacity(), 0.05) << "fading in from 0.2 s on";
    // By 540 ms the 0.3 s fade that began at 0.2 s has finished.
    scene.settle(300);
    EXPECT_EQ(row->opacity(), 1);
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

} // namespace
