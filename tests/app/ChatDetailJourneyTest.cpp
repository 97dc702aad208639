#include "QmlScene.h"
#include "ScreenTestEnvironment.h"
#include "app/MurmurexApp.h"
#include "data/iMessageDatabase.h"
#include "fixtures/DemoHome.h"
#include "screens/SymbolTable.h"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using testing_support::ContactsSetup;
using testing_support::QmlScene;
using testing_support::ScreenTestEnvironment;
using testing_support::takeQtWarnings;

namespace {

using namespace std::chrono_literals;

int linesStartingWith(const ScreenTestEnvironment& env, const std::string& start)
{
    const auto lines = env.log->lines();
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(start); }));
}

int eventsNamed(const ScreenTestEnvironment& env, const std::string& name)
{
    const auto names = env.analytics->names();
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

// Lets virtual time and the window run together until done() holds, for at most a minute.
bool runUntil(ScreenTestEnvironment& env, QmlScene& scene, const std::function<bool()>& done)
{
    for (int step = 0; step < 600 && !done(); ++step) {
        env.scheduler->advance(100ms);
        scene.settle(100);
    }
    return done();
}

QQuickItem* firstEnabledLink(QQuickItem* item)
{
    if (item->objectName() == QStringLiteral("participantLink") && item->isEnabled() && item->isVisible())
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = firstEnabledLink(child))
            return found;
    }
    return nullptr;
}

TEST(ChatDetailJourneyTest, FromTheListToAParticipantAndBack)
{
    ScreenTestEnvironment env(ContactsSetup::none);
    fixtures::writeDemoHome(env.home.path());
    env.defaults->set(screens::kHasCompletedOnboardingKey, true);
    const std::string firstChat = [&] {
        data::iMessageDatabase database(std::nullopt, env.environment().database);
        return *database.getGroupChatsWithCounts(1, 0).front().displayName();
    }();

    app::MurmurexApp app(env.environment());
    QmlScene scene;
    takeQtWarnings();
    ASSERT_TRUE(scene.load(QStringLiteral("RootView"), {{QStringLiteral("app"), QVariant::fromValue(&app)}},
                           QSize(1200, 900)));
    app.checkPermissions();
    ASSERT_TRUE(runUntil(env, scene, [&] { return eventsNamed(env, "chats_loaded") == 1; }));

    scene.click(scene.findText(QString::fromStdString(firstChat)));
    ASSERT_TRUE(runUntil(env, scene, [&] { return linesStartingWith(env, "✅ [Detail] UI updated in") == 1; }));
    scene.settle(500);
    EXPECT_EQ(eventsNamed(env, "chat_detail_viewed"), 1);
    EXPECT_EQ(eventsNamed(env, "chat_detail_loaded"), 1);
    EXPECT_TRUE(scene.visibleTexts().contains("Messages by Participant"));

    QQuickItem* link = firstEnabledLink(scene.root());
    ASSERT_NE(link, nullptr);
    scene.click(link);
    scene.settle(1000);
    EXPECT_FALSE(scene.visibleTexts().contains("Messages by Participant")) << "the participant screen covers it";
    EXPECT_EQ(eventsNamed(env, "chat_detail_viewed"), 1);

    scene.click(scene.findText(screens::symbolGlyph(QStringLiteral("chevron.left")).text));
    ASSERT_TRUE(runUntil(env, scene, [&] { return linesStartingWith(env, "✅ [Detail] UI updated in") == 2; }));
    scene.settle(500);
    EXPECT_EQ(eventsNamed(env, "chat_detail_viewed"), 2) << "uncovered, the screen appears again";
    EXPECT_EQ(eventsNamed(env, "chat_detail_loaded"), 2) << "and loads everything again";
    EXPECT_EQ(linesStartingWith(env, "\n🚀 [Detail] Loading stats for chat: " + firstChat), 2);
    EXPECT_TRUE(scene.visibleTexts().contains("Messages by Participant"));
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

} // namespace
