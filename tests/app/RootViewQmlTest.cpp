/*
 * Loads the QML root view with a fresh app and checks which texts are visible in each gate state.
 * Before checkPermissions, only the checking overlay shows. After it, the chat list's loading
 * screen shows with disk access, and the onboarding welcome without. Stepping through onboarding
 * brings the chat list. Every test also requires that no Qt warning was raised.
 */
#include "QmlScene.h"
#include "ScreenTestEnvironment.h"
#include "app/MurmurexApp.h"

#include <gtest/gtest.h>

using testing_support::QmlScene;
using testing_support::ScreenTestEnvironment;
using testing_support::takeQtWarnings;

namespace {

QVariantMap rootProperties(app::MurmurexApp& app)
{
    // The root view receives the app as its app property.
    return {{QStringLiteral("app"), QVariant::fromValue(&app)}};
}

TEST(RootViewQmlTest, ShowsOnlyTheCheckingOverlayUntilTheGateRuns)
{
    ScreenTestEnvironment env;
    app::MurmurexApp app(env.environment());
    QmlScene scene;
    ASSERT_TRUE(scene.load(QStringLiteral("RootView"), rootProperties(app), QSize(1200, 900)));
    // The visible texts must be exactly this one, so nothing shows behind or beside the overlay.
    EXPECT_EQ(scene.visibleTexts(), QStringList{"Checking permissions..."});
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

TEST(RootViewQmlTest, TheGateRevealsTheChatListOrTheOnboardingFlow)
{
    for (const bool access : {true, false}) {
        ScreenTestEnvironment env;
        // The probe's answer alone decides between the two outcomes, since no onboarding flag is
        // stored.
        env.fileProbe->readable = access;
        app::MurmurexApp app(env.environment());
        QmlScene scene;
        ASSERT_TRUE(scene.load(QStringLiteral("RootView"), rootProperties(app), QSize(1200, 900)));
        app.checkPermissions();
        scene.settle(1000);
        const QStringList texts = scene.visibleTexts();
        EXPECT_FALSE(texts.contains("Checking permissions..."));
        if (access) {
            // The chat list appears and starts its load.
            EXPECT_EQ(texts, (QStringList{"Group Chats", "↻", "Loading Your Group Chats"}));
        } else {
            EXPECT_TRUE(texts.contains("Welcome to Murmurex! 🎉")) << texts.join(" | ").toStdString();
            EXPECT_TRUE(texts.contains("Continue"));
            // The welcome page is the first page, so it offers Continue but no Back.
            EXPECT_FALSE(texts.contains("Back"));
        }
        EXPECT_EQ(takeQtWarnings(), QStringList());
    }
}

TEST(RootViewQmlTest, FinishingOnboardingFadesToTheChatList)
{
    ScreenTestEnvironment env;
    app::MurmurexApp app(env.environment());
    QmlScene scene;
    ASSERT_TRUE(scene.load(QStringLiteral("RootView"), rootProperties(app), QSize(1200, 900)));
    app.checkPermissions();
    scene.settle(500);
    screens::OnboardingViewModel& flow = *app.onboarding();
    // Two steps reach the disk access page, and the probe turns readable before the check. Two
    // more steps pass the contacts page and end the flow.
    flow.nextStep();
    flow.nextStep();
    env.fileProbe->readable = true;
    flow.checkPermission();
    flow.nextStep();
    flow.nextStep();
    // The longer settle lets the fade from onboarding to the chat list finish before the texts are
    // read.
    scene.settle(1000);
    EXPECT_EQ(scene.visibleTexts(), (QStringList{"Group Chats", "↻", "Loading Your Group Chats"}));
    EXPECT_EQ(takeQtWarnings(), QStringList());
}

} // namespace
