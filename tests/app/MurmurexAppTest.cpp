/*
 * Checks the app's start-up gate without any view. The app starts in the checking state.
 * checkPermissions then picks the chat list or onboarding from the stored onboarding flag and the
 * disk-access probe. Stepping through the onboarding flow switches to the chat list, stores the
 * flag and sends its analytics. Situation packs the three state flags into one comparable value,
 * and its printer shows all three on failure.
 */
#include "QtPrinters.h"
#include "ScreenTestEnvironment.h"
#include "app/MurmurexApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_support::ScreenTestEnvironment;

namespace {

struct Situation {
    bool checking;
    bool onboarding;
    bool chatList;
    bool operator==(const Situation&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Situation& s)
{
    return out << "{checking " << s.checking << ", onboarding " << s.onboarding << ", chat list " << s.chatList << "}";
}

Situation situation(const app::MurmurexApp& app)
{
    // Fields in order: checking, onboarding, chat list. The chat list counts as shown once
    // onboarding is completed.
    return {app.isCheckingPermissions(), app.showOnboarding(), app.hasCompletedOnboarding()};
}

TEST(MurmurexAppTest, StartsCheckingOnly)
{
    ScreenTestEnvironment env;
    app::MurmurexApp app(env.environment());
    EXPECT_EQ(situation(app), (Situation{true, false, false}));
    EXPECT_EQ(app.checkingText(), "Checking permissions...");
    // Constructing the app writes nothing to the log. Only the gate does.
    EXPECT_TRUE(env.log->lines().empty());
}

TEST(MurmurexAppTest, TheGateDecidesBetweenChatListAndOnboarding)
{
    // Each case gives the stored flag and the probe's answer, then the situation, the exact log
    // lines and the stored flag expected after one gate run.
    const struct {
        const char* name;
        bool flagStored;
        bool access;
        Situation after;
        std::vector<std::string> lines;
        bool flagAfter;
    } cases[] = {
        {"flag stored: no check at all", true, false, {false, false, true}, {}, true},
        {"first start with access",
         false,
         true,
         {false, false, true},
         {"✅ [DB] Full Disk Access confirmed", "✅ [App] Permissions already granted, skipping onboarding"},
         true},
        {"first start without access",
         false,
         false,
         {false, true, false},
         {"❌ [DB] Full Disk Access not available: Operation not permitted",
          "⚠️ [App] No permissions, showing onboarding"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenTestEnvironment env;
        if (c.flagStored)
            env.defaults->set("hasCompletedOnboarding", true);
        env.fileProbe->readable = c.access;
        app::MurmurexApp app(env.environment());

        app.checkPermissions();
        EXPECT_EQ(situation(app), c.after);
        EXPECT_EQ(env.log->lines(), c.lines);
        // The gate itself stores the flag when access is already there, but not when onboarding is
        // needed.
        EXPECT_EQ(env.defaults->boolean("hasCompletedOnboarding"), c.flagAfter);
        // The gate sends no analytics in any case.
        EXPECT_TRUE(env.analytics->events.empty());

        // Should the content appear again, the gate runs again but never goes back to checking.
        app.checkPermissions();
        EXPECT_FALSE(app.isCheckingPermissions());
    }
}

TEST(MurmurexAppTest, FinishingOnboardingShowsTheChatList)
{
    // The home holds a Contacts store, which the last event reports as contacts_granted true.
    ScreenTestEnvironment env(testing_support::ContactsSetup::store);
    app::MurmurexApp app(env.environment());
    app.checkPermissions();
    ASSERT_EQ(situation(app), (Situation{false, true, false}));

    screens::OnboardingViewModel& flow = *app.onboarding();
    flow.refreshContactsStatus();
    // Two steps reach the disk access page. The probe turns readable just before checkPermission,
    // so the next step passes to step 3, the contacts page. One more step ends the flow.
    flow.nextStep();
    flow.nextStep();
    env.fileProbe->readable = true;
    flow.checkPermission();
    flow.nextStep();
    ASSERT_EQ(flow.currentStep(), 3);
    flow.nextStep();

    EXPECT_EQ(situation(app), (Situation{false, false, true}));
    EXPECT_TRUE(env.defaults->boolean("hasCompletedOnboarding"));
    // The whole flow sends exactly these two events, in this order. The last one carries the
    // contacts result.
    EXPECT_EQ(env.analytics->names(), (std::vector<std::string>{"permission_check", "onboarding_completed"}));
    EXPECT_EQ(env.analytics->events.back().properties["contacts_granted"], true);
}

} // namespace
