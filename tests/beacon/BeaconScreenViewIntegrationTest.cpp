/*
 * Tests how the screen-view integration turns names published on a shared publisher into "$screen"
 * events of a test client, and how its registration on that publisher follows install, opt-out and
 * close. The fixture gives the client an integrations factory that builds a fresh integration per
 * call through make(), which records each one so installed() returns the last one made. All
 * integrations share the fixture's single publisher and single ProcessState, and that sharing is
 * what makes a second installation conflict with the first. Later tests check the names and
 * targets of the view-modifier helpers, and which integrations a configuration builds for each
 * pair of capture switches.
 */
#include "beacon/BeaconScreenViewIntegration.h"

#include "ClientTestSupport.h"
#include "BeaconLogCapture.h"

#include "beacon/BaseScreenViewPublisher.h"
#include "beacon/BeaconAppLifeCycleIntegration.h"
#include "beacon/BeaconSwiftUIViewModifier.h"
#include "beacon/InternalBeaconError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using beacon::BeaconScreenViewIntegration;
using nlohmann::json;

namespace {

// Expected description of the error raised when an integration installs while another one holds
// the shared process state. It is matched both against a direct throw and inside the second
// client's failure log line.
constexpr const char* kSecondInstall = "Autocapture integration already installed to another BeaconSDK instance. "
                                       "(Beacon/BeaconScreenViewIntegration:22)";

struct ScreenViewTest : ::testing::Test {
    ScreenViewTest()
    {
        // Each call of this factory makes a new integration, so two clients given the same factory
        // get two distinct integrations over one publisher and one process state.
        client.integrations = [this](const beacon::BeaconConfig&) {
            return std::vector<std::shared_ptr<beacon::BeaconIntegration>> {make()};
        };
    }

    std::shared_ptr<BeaconScreenViewIntegration> make()
    {
        // Sources binds the integration to the fixture's publisher and process state, so
        // everything made here competes for the same state.
        auto made = std::make_shared<BeaconScreenViewIntegration>(
            BeaconScreenViewIntegration::Sources {.screenViewPublisher = publisher, .processState = process});
        made_.push_back(made);
        return made;
    }
    std::shared_ptr<BeaconScreenViewIntegration> installed() const { return made_.back(); }

    std::vector<std::string> screenNames() const
    {
        std::vector<std::string> names;
        // An event without a "$screen_name" property still yields one entry, holding the default
        // value, so event counts stay comparable.
        for (const auto& event : client.eventsNamed("$screen"))
            names.push_back(event.properties.value("$screen_name", ""));
        return names;
    }

    BeaconLogCapture log;
    clienttest::Client client;
    std::shared_ptr<beacon::BaseScreenViewPublisher> publisher = std::make_shared<beacon::BaseScreenViewPublisher>();
    // This one instance is shared by every integration the fixture makes, including those a second
    // client gets through the copied factory.
    std::shared_ptr<BeaconScreenViewIntegration::ProcessState> process
        = std::make_shared<BeaconScreenViewIntegration::ProcessState>();

private:
    std::vector<std::shared_ptr<BeaconScreenViewIntegration>> made_;
};

} // namespace

// Starting the client installs exactly one integration; names published afterwards arrive as
// "$screen" events in publishing order.
TEST_F(ScreenViewTest, PublishedScreenNamesBecomeScreenEvents)
{
    auto& sdk = client.start();
    ASSERT_EQ(sdk.installedIntegrations().size(), 1u);
    publisher->publishScreenView("Chats");
    publisher->publishScreenView("Participant");
    EXPECT_EQ(screenNames(), (std::vector<std::string> {"Chats", "Participant"}));
}

TEST_F(ScreenViewTest, ScreenViewsSwitchedOffAfterInstallationAreSkipped)
{
    client.start();
    // The switch is turned off after installation, so the integration must check it for each
    // published name, not only at install.
    client.config->setCaptureScreenViews(false);
    publisher->publishScreenView("Chats");
    EXPECT_TRUE(screenNames().empty());
    EXPECT_TRUE(log.contains("[Beacon] Skipping $screen event - captureScreenViews is disabled in configuration"));
}

TEST_F(ScreenViewTest, WithoutSwizzlingTheIntegrationIsNotInstalled)
{
    // Swizzling is disabled before start, so the integration is skipped entirely: nothing is
    // installed, no callback reaches the publisher, and one log line names the type.
    client.config->setEnableSwizzling(false);
    auto& sdk = client.start();
    EXPECT_TRUE(sdk.installedIntegrations().empty());
    EXPECT_TRUE(publisher->onScreenViewCallbacks().empty());
    EXPECT_TRUE(log.contains("[Beacon] Integration beacon::BeaconScreenViewIntegration skipped. Integration requires "
                             "swizzling but enableSwizzling is disabled in config"));
}

TEST_F(ScreenViewTest, SecondInstallationThrowsUntilTheFirstIsUninstalled)
{
    auto& sdk = client.start();
    auto second = make();
    try {
        // A second install over the same process state must throw InternalBeaconError; FAIL is
        // reached only if it returns normally.
        second->install(sdk);
        FAIL() << "a second installation must throw";
    } catch (const beacon::InternalBeaconError& error) {
        EXPECT_EQ(error.description(), kSecondInstall);
    }
    // The failed install left no extra registration, so the first integration's callback is still
    // the only one.
    EXPECT_EQ(publisher->onScreenViewCallbacks().size(), 1u);

    // Opting out uninstalls the first integration, which empties the callbacks and frees the
    // process state, so the second can install and register exactly one callback.
    sdk.optOut();
    EXPECT_TRUE(publisher->onScreenViewCallbacks().empty());
    EXPECT_NO_THROW(second->install(sdk));
    EXPECT_EQ(publisher->onScreenViewCallbacks().size(), 1u);
    second->uninstall(sdk);
}

TEST_F(ScreenViewTest, CloseEndsTheRegistrationAndALateNameDoesNothing)
{
    auto& sdk = client.start();
    // The callback list is copied before close so that one callback outlives the integration's
    // registration.
    auto callbacks = publisher->onScreenViewCallbacks();
    sdk.close();
    EXPECT_TRUE(publisher->onScreenViewCallbacks().empty());
    // A callback that was already on its way when the integration went.
    callbacks.at(0)("Late");
    // Invoking the stale callback must not produce an event, because the integration is gone.
    EXPECT_TRUE(screenNames().empty());
}

TEST_F(ScreenViewTest, TheSecondClientReportsTheFailedInstallation)
{
    client.start();
    clienttest::Client other;
    // The other client gets a new integration over the same shared state; its failure is logged
    // rather than thrown out of start, leaving it with no installed integrations.
    other.integrations = client.integrations;
    EXPECT_TRUE(other.start().installedIntegrations().empty());
    EXPECT_TRUE(log.contains("[Beacon] Integration beacon::BeaconScreenViewIntegration failed to install: "
        + std::string(kSecondInstall)));
}

// The view-modifier equivalents.

namespace {
namespace screens {
struct ContentView {
    // The virtual destructor makes the type polymorphic, so typeid through a base reference
    // reports the derived type, which the name test relies on.
    virtual ~ContentView() = default;
};
struct ParticipantDetailView : ContentView { };
// A class template checks that the reported name leaves out template arguments.
template <class T>
struct Wrapped { };
} // namespace screens
} // namespace

// Names are the dynamic type name without namespace or template arguments, and an explicit name
// replaces the type name.
TEST(ViewModifierNames, AreTheUnqualifiedDynamicTypeNames)
{
    screens::ParticipantDetailView detail;
    const screens::ContentView& asBase = detail;
    EXPECT_EQ(beacon::beaconScreenView(screens::ContentView()).viewEventName, "ContentView");
    EXPECT_EQ(beacon::beaconScreenView(asBase).viewEventName, "ParticipantDetailView");
    EXPECT_EQ(beacon::beaconScreenView(screens::Wrapped<screens::ContentView>()).viewEventName, "Wrapped");
    EXPECT_EQ(beacon::beaconScreenView(asBase, "Participant").viewEventName, "Participant");
}

TEST_F(ScreenViewTest, ModifiersReportEveryAppearance)
{
    client.start();
    // The custom properties include their own "$screen_name"; the screen event still reports the
    // view's name, while other properties such as "source" pass through.
    const auto screen = beacon::beaconScreenView(screens::ContentView(), std::nullopt,
        beacon::Properties {{"source", "menu"}, {"$screen_name", "Other"}}, client.sdk);
    const auto seen = beacon::beaconViewSeen("Recap Seen", beacon::Properties {{"chats", 3}}, client.sdk);
    // Only the screen-view modifier marks its event as a screen event; the view-seen one sends a
    // plain named event.
    EXPECT_TRUE(screen.screenEvent);
    EXPECT_FALSE(seen.screenEvent);

    // Each appearance sends one event, so two appearances of the screen give two "$screen" events
    // around the single "Recap Seen".
    screen.onAppear();
    seen.onAppear();
    screen.onAppear();

    EXPECT_EQ(client.names(), (std::vector<std::string> {"$screen", "Recap Seen", "$screen"}));
    EXPECT_EQ(screenNames(), (std::vector<std::string> {"ContentView", "ContentView"}));
    const auto screens = client.eventsNamed("$screen");
    EXPECT_EQ(screens[0].properties.at("source"), "menu");
    EXPECT_EQ(client.eventsNamed("Recap Seen")[0].properties.at("chats"), 3);
}

TEST(ViewModifierTarget, WithoutAClientIsTheSharedOneWhichIgnoresItBeforeSetup)
{
    // The log capture must exist before the calls. Without a client argument both modifiers target
    // the shared SDK, which is not set up, so each call is ignored with one identical log line.
    BeaconLogCapture log;
    ASSERT_FALSE(beacon::BeaconSDK::shared().isEnabled());
    beacon::beaconViewSeen("Recap Seen").onAppear();
    beacon::beaconScreenView(screens::ContentView()).onAppear();
    EXPECT_EQ(log.lines(),
        std::vector<std::string>(2,
            "[Beacon] Beacon method was called without `setup` being complete. Call wil be ignored."));
}

// What a configuration installs.

struct IntegrationsCase {
    const char* name;
    bool screenViews;
    bool lifecycle;
    std::vector<std::string> expected;
};

class ConfigIntegrations : public ::testing::TestWithParam<IntegrationsCase> {};

TEST_P(ConfigIntegrations, FollowTheCaptureSwitchesScreenViewsFirst)
{
    beacon::BeaconConfig config("bcn_test");
    config.setCaptureScreenViews(GetParam().screenViews);
    config.setCaptureApplicationLifecycleEvents(GetParam().lifecycle);
    // getIntegrations filters by both switches and puts the screen-view integration before the
    // lifecycle one.
    const auto first = config.getIntegrations();
    std::vector<std::string> kinds;
    for (const auto& integration : first) {
        if (std::dynamic_pointer_cast<BeaconScreenViewIntegration>(integration))
            kinds.push_back("screen");
        else if (std::dynamic_pointer_cast<beacon::BeaconAppLifeCycleIntegration>(integration))
            kinds.push_back("lifecycle");
    }
    EXPECT_EQ(kinds, GetParam().expected);
    // A second call must build new instances, so no pointer may match the first list.
    const auto second = config.getIntegrations();
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_NE(first[i], second[i]);
}

// The name generator turns each case's name field into the test name suffix.
INSTANTIATE_TEST_SUITE_P(Switches, ConfigIntegrations,
    ::testing::Values(IntegrationsCase {"Both", true, true, {"screen", "lifecycle"}},
        IntegrationsCase {"ScreenViewsOnly", true, false, {"screen"}},
        IntegrationsCase {"LifecycleOnly", false, true, {"lifecycle"}},
        IntegrationsCase {"Neither", false, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IntegrationKinds, OnlyTheScreenViewIntegrationRequiresSwizzling)
{
    // Of these two integration types, only the screen-view one needs swizzling, which is why
    // disabling swizzling skips it.
    EXPECT_TRUE(BeaconScreenViewIntegration().requiresSwizzling());
    EXPECT_FALSE(beacon::BeaconAppLifeCycleIntegration().requiresSwizzling());
}
