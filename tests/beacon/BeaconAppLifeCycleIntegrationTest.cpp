/*
 * Tests BeaconAppLifeCycleIntegration through the clienttest harness. The fixture's integration
 * factory builds a new integration on each request from a bundle, a user-defaults file in the
 * sandbox, the harness's lifecycle publisher and a process state. Tests set stored and bundle
 * versions, publish lifecycle moments, then check the captured events whose names start with
 * "Application " and what was written back to defaults. They cover install and update detection,
 * one install attempt per process, opened and backgrounded sequencing, and holding the integration
 * in only one client at a time.
 */
#include "beacon/BeaconAppLifeCycleIntegration.h"

#include "ClientTestSupport.h"
#include "BeaconLogCapture.h"

#include "beacon/InternalBeaconError.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using beacon::BeaconAppLifeCycleIntegration;
using Moment = beacon::BaseApplicationLifecyclePublisher::Moment;
using nlohmann::json;

namespace {

// The exact text thrown by a second install; the client logs the same text when it leaves such an
// integration out.
constexpr const char* kSecondInstall = "App life cycle integration already installed to another BeaconSDK instance. "
                                       "(Beacon/BeaconAppLifeCycleIntegration:40)";

// A nullopt version or build leaves that bundle fact missing, which the install cases rely on.
std::shared_ptr<const platform::Bundle> bundleWith(std::optional<std::string> version, std::optional<std::string> build)
{
    return std::make_shared<platform::Bundle>(
        platform::Bundle::Info {.name = "Murmurex", .identifier = "app.murmurex", .version = version, .build = build});
}

struct LifeCycleTest : ::testing::Test {
    LifeCycleTest()
    {
        // The config is ignored and make() is called on each request, so every start or reinstall
        // gets a new integration. It captures this, so a second client given the same factory
        // builds its integrations from this fixture.
        client.integrations = [this](const beacon::BeaconConfig&) {
            return std::vector<std::shared_ptr<beacon::BeaconIntegration>> {make()};
        };
    }

    // The bundle, defaults and process state are read when make() runs. Reassigning those members
    // therefore changes only integrations made afterwards.
    std::shared_ptr<BeaconAppLifeCycleIntegration> make()
    {
        auto made = std::make_shared<BeaconAppLifeCycleIntegration>(BeaconAppLifeCycleIntegration::Sources {
            .bundle = bundle,
            .userDefaults = defaults,
            .lifecyclePublisher = client.harness.lifecycle,
            .processState = process,
        });
        made_.push_back(made);
        return made;
    }
    // Precondition: make() has run at least once; back() on an empty vector is undefined.
    std::shared_ptr<BeaconAppLifeCycleIntegration> installed() const { return made_.back(); }

    // rfind with position 0 is a starts-with test, keeping only lifecycle events in capture order.
    std::vector<std::string> lifecycleEvents() const
    {
        std::vector<std::string> names;
        for (const auto& name : client.names())
            if (name.rfind("Application ", 0) == 0)
                names.push_back(name);
        return names;
    }
    // Properties of the one event of this name, without what every event carries.
    json propertiesOf(const std::string& name) const
    {
        const auto found = client.eventsNamed(name);
        // EXPECT rather than ASSERT because the function returns a value; when nothing matched, a
        // null json is returned so the caller's comparison fails too.
        EXPECT_EQ(found.size(), 1u) << name;
        if (found.empty())
            return json();
        json own = json::object();
        for (const char* key : {"version", "build", "previous_version", "previous_build", "from_background"})
            if (found[0].properties.contains(key))
                own[key] = found[0].properties[key];
        return own;
    }

    BeaconLogCapture log;
    clienttest::Client client;
    std::shared_ptr<const platform::Bundle> bundle = bundleWith("1.4", "42");
    std::shared_ptr<platform::UserDefaults> defaults
        = std::make_shared<platform::UserDefaults>(client.harness.sandbox.root() / "defaults.json");
    // Shared by every integration made until it is replaced, which is how tests tell the same
    // process from a new one.
    std::shared_ptr<BeaconAppLifeCycleIntegration::ProcessState> process
        = std::make_shared<BeaconAppLifeCycleIntegration::ProcessState>();

private:
    std::vector<std::shared_ptr<BeaconAppLifeCycleIntegration>> made_;
};

// stored* are written to defaults before start and version/build go into the bundle;
// versionAfter/buildAfter are what the defaults file must hold afterwards.
struct InstallCase {
    const char* name;
    std::optional<std::string> storedVersion;
    std::optional<std::string> storedBuild;
    std::optional<std::string> version;
    std::optional<std::string> build;
    // No event when empty.
    std::string event;
    json properties;
    std::optional<std::string> versionAfter;
    std::optional<std::string> buildAfter;
};

class InstallLifecycle : public LifeCycleTest, public ::testing::WithParamInterface<InstallCase> {};

} // namespace

TEST_P(InstallLifecycle, CapturesAndStoresAsTheBuildsSay)
{
    const auto& c = GetParam();
    if (c.storedVersion)
        defaults->set(BeaconAppLifeCycleIntegration::versionKey, *c.storedVersion);
    if (c.storedBuild)
        defaults->set(BeaconAppLifeCycleIntegration::buildKey, *c.storedBuild);
    bundle = bundleWith(c.version, c.build);

    client.start();

    if (c.event.empty()) {
        EXPECT_TRUE(lifecycleEvents().empty());
    } else {
        EXPECT_EQ(lifecycleEvents(), std::vector<std::string> {c.event});
        EXPECT_EQ(propertiesOf(c.event), c.properties);
    }
    // What another process (or the next version of this one) reads back from the
    // same file, under the names it knows.
    platform::UserDefaults reread(defaults->filePath());
    // The keys are read by literal name, pinning versionKey and buildKey to these strings in the
    // file.
    EXPECT_EQ(reread.string("BCNVersionKey"), c.versionAfter);
    EXPECT_EQ(reread.string("BCNBuildKeyV2"), c.buildAfter);
}

// Numeric builds become JSON numbers ("41" to 41, "-7" to -7), while text like "1.1" and the
// too-large "99999999999999999999" stay strings. Only the build decides: a same build with a new
// version sends nothing and keeps the stored "1.3". A bundle without a build keeps the stored
// "41".
INSTANTIATE_TEST_SUITE_P(Builds, InstallLifecycle,
    ::testing::Values(
        InstallCase {"FirstRun", {}, {}, "1.4", "42", "Application Installed", {{"version", "1.4"}, {"build", 42}},
            "1.4", "42"},
        InstallCase {"FirstRunWithoutBundleFacts", {}, {}, {}, {}, "Application Installed", json::object(), {}, {}},
        InstallCase {"FirstRunWithEmptyBuild", {}, {}, "1.4", "", "Application Installed",
            {{"version", "1.4"}, {"build", ""}}, "1.4", ""},
        InstallCase {"SameBuildNewVersion", "1.3", "42", "1.4", "42", "", {}, "1.3", "42"},
        InstallCase {"NewNumericBuild", "1.3", "41", "1.4", "42", "Application Updated",
            {{"previous_version", "1.3"}, {"previous_build", 41}, {"version", "1.4"}, {"build", 42}}, "1.4", "42"},
        InstallCase {"NewTextBuild", "1.3", "1.1", "1.4", "1.2", "Application Updated",
            {{"previous_version", "1.3"}, {"previous_build", "1.1"}, {"version", "1.4"}, {"build", "1.2"}}, "1.4",
            "1.2"},
        InstallCase {"SignedAndOversizedBuilds", "1.3", "-7", "1.4", "99999999999999999999", "Application Updated",
            {{"previous_version", "1.3"}, {"previous_build", -7}, {"version", "1.4"},
                {"build", "99999999999999999999"}},
            "1.4", "99999999999999999999"},
        InstallCase {"StoredBuildButNoneInBundle", "1.3", "41", "1.4", {}, "Application Updated",
            {{"previous_version", "1.3"}, {"previous_build", 41}, {"version", "1.4"}}, "1.4", "41"},
        InstallCase {"StoredBuildWithoutStoredVersion", {}, "41", "1.4", "42", "Application Updated",
            {{"previous_build", 41}, {"version", "1.4"}, {"build", 42}}, "1.4", "42"}),
    [](const auto& info) { return std::string(info.param.name); });

// Within one process only the first attempt counts, whatever happens later. A new ProcessState
// plus an opt-in cycle brings a new integration that compares the stored build with the bundle's
// 43 and reports an update.
TEST_F(LifeCycleTest, InstallEventIsAttemptedOncePerProcess)
{
    auto& sdk = client.start();
    ASSERT_EQ(lifecycleEvents(), std::vector<std::string> {"Application Installed"});

    // Launch finishing later, a new build and a fresh installation: all too late.
    client.publish(Moment::didFinishLaunching);
    bundle = bundleWith("1.5", "43");
    sdk.optOut();
    sdk.optIn();
    EXPECT_EQ(lifecycleEvents(), std::vector<std::string> {"Application Installed"});

    // Another process starts over.
    process = std::make_shared<BeaconAppLifeCycleIntegration::ProcessState>();
    sdk.optOut();
    sdk.optIn();
    EXPECT_EQ(lifecycleEvents(), (std::vector<std::string> {"Application Installed", "Application Updated"}));
}

// Disabled capture still uses up the install attempt and stores no build, so enabling it later
// captures openings but never the installation.
TEST_F(LifeCycleTest, SwitchedOffCapturesNothingAndUsesUpTheInstallAttempt)
{
    client.config->setCaptureApplicationLifecycleEvents(false);
    client.start();
    client.publish(Moment::didBecomeActive);
    client.publish(Moment::didEnterBackground);
    EXPECT_TRUE(lifecycleEvents().empty());
    EXPECT_TRUE(log.contains("[Beacon] Skipping Application Installed/Application Updated event - "
                             "captureApplicationLifecycleEvents is disabled in configuration"));
    EXPECT_TRUE(log.contains("[Beacon] Skipping Application Opened event - captureApplicationLifecycleEvents is "
                             "disabled in configuration"));
    EXPECT_TRUE(log.contains("[Beacon] Skipping Application Backgrounded event - captureApplicationLifecycleEvents "
                             "is disabled in configuration"));
    EXPECT_FALSE(defaults->string(BeaconAppLifeCycleIntegration::buildKey));

    // Switched on later: openings are captured, the installation is not.
    client.config->setCaptureApplicationLifecycleEvents(true);
    client.publish(Moment::didFinishLaunching);
    client.publish(Moment::didBecomeActive);
    EXPECT_EQ(lifecycleEvents(), std::vector<std::string> {"Application Opened"});
    // The opening that was skipped still counted as the first one.
    EXPECT_EQ(propertiesOf("Application Opened"), (json {{"from_background", false}, {"version", "1.4"},
                                                      {"build", "42"}}));
}

namespace {

// moments are published in order after start; expected spells the resulting events.
struct Sequence {
    const char* name;
    std::vector<Moment> moments;
    // "O" opened from launch, "o" opened from background, "B" backgrounded.
    std::string expected;
};

class OpenedAndBackgrounded : public LifeCycleTest, public ::testing::WithParamInterface<Sequence> {};

} // namespace

TEST_P(OpenedAndBackgrounded, FollowTheLifecycleMoments)
{
    client.start();
    // Dropping the install event from start leaves only what the published moments cause.
    client.recorder.clear();
    for (const auto moment : GetParam().moments)
        client.publish(moment);

    std::string seen;
    for (const auto& event : client.recorder.events()) {
        if (event.event == "Application Backgrounded") {
            seen += 'B';
            EXPECT_FALSE(event.properties.contains("from_background"));
        } else if (event.event == "Application Opened") {
            const bool fromBackground = event.properties.at("from_background").get<bool>();
            seen += fromBackground ? 'o' : 'O';
            // Only the first opening after launch names the version; its build stays text.
            EXPECT_EQ(event.properties.contains("version"), !fromBackground);
            if (!fromBackground) {
                EXPECT_EQ(event.properties.at("build"), "42");
            } else {
                EXPECT_FALSE(event.properties.contains("build"));
            }
        }
    }
    EXPECT_EQ(seen, GetParam().expected);
}

// A second activation or backgrounding in a row is ignored. Backgrounding before any activation
// gives nothing, and didFinishLaunching alone captures nothing.
INSTANTIATE_TEST_SUITE_P(Moments, OpenedAndBackgrounded,
    ::testing::Values(Sequence {"FirstActivation", {Moment::didBecomeActive}, "O"},
        Sequence {"BackAndForth",
            {Moment::didBecomeActive, Moment::didEnterBackground, Moment::didBecomeActive, Moment::didEnterBackground,
                Moment::didBecomeActive},
            "OBoBo"},
        Sequence {"ActiveTwiceInARow", {Moment::didBecomeActive, Moment::didBecomeActive}, "O"},
        Sequence {"BackgroundBeforeAnyActivation", {Moment::didEnterBackground, Moment::didBecomeActive}, "O"},
        Sequence {"BackgroundTwiceInARow",
            {Moment::didBecomeActive, Moment::didEnterBackground, Moment::didEnterBackground,
                Moment::didBecomeActive},
            "OBo"},
        Sequence {"LaunchFinishingAddsNothing", {Moment::didFinishLaunching}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifeCycleTest, RepeatedMomentsLogWhyTheyAreSkipped)
{
    client.start();
    client.publish(Moment::didEnterBackground);
    client.publish(Moment::didBecomeActive);
    client.publish(Moment::didBecomeActive);
    EXPECT_TRUE(log.contains("[Beacon] Skipping Application Opened event - app already in foreground"));
    EXPECT_TRUE(log.contains("[Beacon] Skipping Application Backgrounded event - app already in background"));
}

// Installing directly throws while another integration holds the slot; uninstalling the first
// frees it for the second.
TEST_F(LifeCycleTest, SecondInstallationThrowsUntilTheFirstIsUninstalled)
{
    auto& sdk = client.start();
    auto second = make();
    try {
        second->install(sdk);
        FAIL() << "a second installation must throw";
    } catch (const beacon::InternalBeaconError& error) {
        EXPECT_EQ(error.description(), kSecondInstall);
        EXPECT_STREQ(error.what(), kSecondInstall);
    }
    // The first one is untouched.
    client.recorder.clear();
    client.publish(Moment::didBecomeActive);
    EXPECT_EQ(lifecycleEvents(), std::vector<std::string> {"Application Opened"});

    installed()->uninstall(sdk);
    EXPECT_NO_THROW(second->install(sdk));
    second->uninstall(sdk);
}

// other uses this fixture's factory, so its start builds a second integration. The client logs the
// throw and leaves that integration out rather than failing.
TEST_F(LifeCycleTest, TheClientReportsASecondInstallationAndLeavesItOut)
{
    auto& first = client.start();
    clienttest::Client other;
    other.integrations = client.integrations;
    auto& second = other.start();

    EXPECT_EQ(first.installedIntegrations().size(), 1u);
    EXPECT_TRUE(second.installedIntegrations().empty());
    EXPECT_TRUE(log.contains("[Beacon] Integration beacon::BeaconAppLifeCycleIntegration failed to install: "
        + std::string(kSecondInstall)));
}

// Uninstalling with a client it was not installed into changes nothing: events still flow and the
// slot stays taken, so another install throws.
TEST_F(LifeCycleTest, UninstallOnBehalfOfAnotherClientIsIgnored)
{
    auto& sdk = client.start();
    clienttest::Client other;
    auto& stranger = other.start();

    installed()->uninstall(stranger);
    client.recorder.clear();
    client.publish(Moment::didBecomeActive);
    EXPECT_EQ(lifecycleEvents(), std::vector<std::string> {"Application Opened"});
    EXPECT_THROW(make()->install(sdk), beacon::InternalBeaconError);
}

// Opting out removes the integration and opting in installs a new one. Closing stops events and
// frees the slot for the next install.
TEST_F(LifeCycleTest, OptOutAndCloseEndTheSubscriptions)
{
    auto& sdk = client.start();
    client.recorder.clear();

    sdk.optOut();
    client.publish(Moment::didBecomeActive);
    EXPECT_TRUE(sdk.installedIntegrations().empty());

    sdk.optIn();
    client.publish(Moment::didBecomeActive);
    EXPECT_EQ(lifecycleEvents(), std::vector<std::string> {"Application Opened"});

    sdk.close();
    client.publish(Moment::didEnterBackground);
    EXPECT_EQ(lifecycleEvents(), std::vector<std::string> {"Application Opened"});
    // Room for the next installation.
    EXPECT_NO_THROW(make()->install(sdk));
    installed()->uninstall(sdk);
}

// The integration was built on the fixture's publisher but installed into a client that is now
// closed and destroyed. Later moments and a direct install capture must do nothing.
TEST_F(LifeCycleTest, CallbacksAfterTheClientIsGoneDoNothing)
{
    auto integration = make();
    {
        clienttest::Client shortLived;
        integration->install(shortLived.start());
        shortLived.sdk->close();
        shortLived.sdk.reset();
    }
    client.publish(Moment::didBecomeActive);
    client.publish(Moment::didEnterBackground);
    EXPECT_NO_FATAL_FAILURE(integration->captureAppInstallLifecycle());
    EXPECT_TRUE(lifecycleEvents().empty());
}
