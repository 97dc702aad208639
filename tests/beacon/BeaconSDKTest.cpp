/*
 * Tests BeaconSDK's lifecycle through SdkHarness: refusal before setup, setup, opt-out,
 * integrations, shared API keys, close, reset, sessions and flushing. Fake integrations write each
 * install and uninstall into a journal vector owned by the fixture, so tests can check the order
 * and the enabled state seen during install. The fixture counts BeaconDidStart notifications,
 * which are delivered only when the harness's main loop is drained. Most tests set up a client
 * with harness.setUp and close it at the end, and the opt-out file written under the key folder
 * carries state across setups.
 */
#include "beacon/BeaconQueue.h"
#include "beacon/BeaconSDK.h"
#include "beacon/BeaconSessionManager.h"
#include "beacon/BeaconStorage.h"
#include "beacon/BeaconStorageManager.h"
#include "beacon/InternalBeaconError.h"

#include "SdkTestSupport.h"

#include <gtest/gtest.h>

using beacon::BeaconSDK;
using beacon::StorageKey;
using nlohmann::json;
namespace fs = std::filesystem;

namespace fakes {

// Records what happens to it; throws on install when told to.
class RecordingIntegration : public beacon::BeaconIntegration {
public:
    // `journal` is bound by reference to the fixture's vector, which must outlive every
    // integration that records into it.
    RecordingIntegration(std::vector<std::string>& journal, std::string name, bool swizzling = false, bool throws = false)
        : journal_(journal)
        , name_(std::move(name))
        , swizzling_(swizzling)
        , throws_(throws)
    {
    }
    // When this is true and the config has enableSwizzling off, setup skips the integration
    // without calling install.
    bool requiresSwizzling() const override { return swizzling_; }
    void install(BeaconSDK& beacon) override
    {
        // Records whether the client already reports itself enabled, which lets the setup test
        // require that integrations are installed on a usable client.
        journal_.push_back("install " + name_ + (beacon.isEnabled() ? " (enabled)" : " (not enabled)"));
        // The message and the location "Beacon/Test", 7 reappear in the SDK's log as "failed to
        // install: already installed elsewhere. (Beacon/Test:7)".
        if (throws_)
            throw beacon::InternalBeaconError("already installed elsewhere.", "Beacon/Test", 7);
    }
    void uninstall(BeaconSDK&) override { journal_.push_back("uninstall " + name_); }

private:
    std::vector<std::string>& journal_;
    std::string name_;
    bool swizzling_;
    bool throws_;
};

// A separate type, so the SDK's log lines name fakes::ScreenIntegration and
// fakes::RecordingIntegration apart.
class ScreenIntegration final : public RecordingIntegration {
    using RecordingIntegration::RecordingIntegration;
};

} // namespace fakes

namespace {

using fakes::RecordingIntegration;
using fakes::ScreenIntegration;

struct SdkTest : ::testing::Test {
    sdktest::SdkHarness harness;
    BeaconLogCapture log;
    std::vector<std::string> journal;
    // The observer below is declared after `harness`, and members start in declaration order, so
    // harness.center already exists when it registers.
    int didStart = 0;
    // Observed by its literal name: other programs listen for it.
    platform::NotificationToken didStartObserver = harness.center->addObserver(
        "BeaconDidStart", nullptr, [this](const platform::Notification&) { ++didStart; });

    SdkTest()
    {
        // Default order: "screen", which needs swizzling, then "lifecycle", which does not; the
        // journal shows installs in this order.
        harness.integrations = {std::make_shared<ScreenIntegration>(journal, "screen", true),
            std::make_shared<RecordingIntegration>(journal, "lifecycle")};
    }

    // Per-key storage folder; setup creates it along with the queue and replay subfolders, and the
    // opt-out state is stored inside it.
    fs::path keyFolder(const std::string& key = "bcn_test") const
    {
        return harness.sandbox.applicationSupport() / "app.murmurex" / key;
    }
};

// Compared with exact equality, so it must match the logged text character for character.
const std::string kGuardLine =
    "[Beacon] Beacon method was called without `setup` being complete. Call wil be ignored.";

} // namespace

// The shared client is never set up here. Every operation, getters included, must log only the
// guard line, and the getters return defaults: opted out, empty ids and no session.
TEST_F(SdkTest, EveryOperationBeforeSetupIsRefusedWithTheGuardLine)
{
    BeaconSDK& sdk = BeaconSDK::shared();
    ASSERT_FALSE(sdk.isEnabled());
    const std::vector<std::pair<std::string, std::function<void()>>> operations = {
        {"capture", [&] { sdk.capture("app_launched", beacon::Properties {{"app_version", "1.0"}}); }},
        {"screen", [&] { sdk.screen("Chats"); }},
        {"alias", [&] { sdk.alias("someone"); }},
        {"flush", [&] { sdk.flush(); }},
        {"reset", [&] { sdk.reset(); }},
        {"optIn", [&] { sdk.optIn(); }},
        {"optOut", [&] { sdk.optOut(); }},
        {"close", [&] { sdk.close(); }},
        {"debug", [&] { sdk.debug(false); }},
        {"startSession", [&] { sdk.startSession(); }},
        {"endSession", [&] { sdk.endSession(); }},
        {"isOptOut", [&] { EXPECT_TRUE(sdk.isOptOut()); }},
        {"getDistinctId", [&] { EXPECT_EQ(sdk.getDistinctId(), ""); }},
        {"getAnonymousId", [&] { EXPECT_EQ(sdk.getAnonymousId(), ""); }},
        {"getSessionId", [&] { EXPECT_EQ(sdk.getSessionId(), std::nullopt); }},
    };
    for (const auto& [name, operation] : operations) {
        log.clear();
        operation();
        EXPECT_EQ(log.lines(), std::vector<std::string> {kGuardLine}) << name;
    }
    // The flag stays on, because the refused debug(false) leaves the global setting untouched.
    EXPECT_TRUE(beacon::isDebugEnabled()) << "debug(_:) before setup changes nothing";
    EXPECT_FALSE(sdk.isEnabled());
}

TEST_F(SdkTest, SetupBuildsEverythingInOrderAndAnnouncesTheStartOnce)
{
    auto config = harness.config();
    config->setDebug(true);
    const auto sdk = harness.setUp(config);
    ASSERT_TRUE(sdk->isEnabled());

    // Setup creates the key folder and its two subfolders before the test looks at the disk.
    EXPECT_TRUE(fs::is_directory(keyFolder()));
    EXPECT_TRUE(fs::is_directory(keyFolder() / "beacon.queueFolder"));
    EXPECT_TRUE(fs::is_directory(keyFolder() / "beacon.replayFolder"));
    EXPECT_EQ(config->storageManager(), sdk->config()->storageManager());
    ASSERT_NE(config->storageManager(), nullptr);
    EXPECT_EQ(sdk->sessionManager()->config(), config);

    const auto session = sdk->getSessionId();
    ASSERT_TRUE(session.has_value()) << "the first session starts at setup";
    const auto lines = log.lines();
    const auto sessionLine = std::find(lines.begin(), lines.end(),
        "[Beacon] New session id created " + *session + " (sessionStart)");
    ASSERT_NE(sessionLine, lines.end());
    const auto firstIntegration = std::find_if(lines.begin(), lines.end(),
        [](const std::string& line) { return line.rfind("[Beacon] Integration ", 0) == 0; });
    // Comparing iterators into the same log shows the session line comes before any integration
    // line.
    EXPECT_LT(sessionLine, firstIntegration) << "the session starts before the integrations are installed";

    EXPECT_EQ(journal, (std::vector<std::string> {"install screen (enabled)", "install lifecycle (enabled)"}))
        << "integrations are installed in the configuration's order, on a client that is already usable";
    EXPECT_EQ(sdk->installedIntegrations().size(), 2u);
    EXPECT_EQ(log.linesStartingWith("[Beacon] Integration "),
        (std::vector<std::string> {"[Beacon] Integration fakes::ScreenIntegration installed",
            "[Beacon] Integration fakes::RecordingIntegration installed"}));

    // BeaconDidStart is posted to the main loop, so it is counted only after drain().
    EXPECT_EQ(didStart, 0) << "the start is announced on the main loop, later";
    harness.main->drain();
    EXPECT_EQ(didStart, 1);

    log.clear();
    config->setDebug(false);
    auto second = harness.config();
    second->setDebug(true);
    // A second setup on a live client is refused with a log line. The original config stays in
    // place and no start is announced.
    sdk->setup(second);
    EXPECT_TRUE(log.contains("[Beacon] Setup called despite already being setup!"));
    harness.main->drain();
    EXPECT_EQ(didStart, 1) << "a refused setup announces nothing";
    EXPECT_EQ(sdk->config(), config);
    sdk->close();
}

TEST_F(SdkTest, ConfigurationDebugSettingDrivesTheFlag)
{
    auto config = harness.config();
    config->setDebug(false);
    const auto sdk = harness.setUp(config);
    // setup copies the config's debug setting into the global flag, and debug(true) later turns it
    // back on.
    EXPECT_FALSE(beacon::isDebugEnabled());
    sdk->debug(true);
    EXPECT_TRUE(beacon::isDebugEnabled());
    sdk->close();
}

TEST_F(SdkTest, StoredOptOutWinsOverTheConfiguration)
{
    // The stored opt-out is written before setup; it overrides the configuration and is copied
    // into it.
    writeFile(keyFolder() / "beacon.optOut", R"({"beacon.optOut":true})");
    auto config = harness.config();
    config->setDebug(true);
    const auto sdk = harness.setUp(config);
    EXPECT_TRUE(sdk->isOptOut());
    EXPECT_TRUE(config->optOut());
    EXPECT_TRUE(journal.empty()) << "no integration while opted out";
    log.clear();
    sdk->capture("app_launched");
    // While opted out, capture logs one line and queues nothing.
    EXPECT_EQ(log.lines(), std::vector<std::string> {"[Beacon] Beacon is in OptOut state."});
    EXPECT_EQ(sdk->queue()->depth(), 0u);
    sdk->close();
}

TEST_F(SdkTest, OptOutAndOptInMoveTheIntegrationsAndPersist)
{
    const auto sdk = harness.setUp(harness.config());
    journal.clear();
    sdk->optOut();
    EXPECT_TRUE(sdk->isOptOut());
    EXPECT_EQ(sdk->storage()->getBool(StorageKey::optOut), true);
    EXPECT_EQ(journal, (std::vector<std::string> {"uninstall screen", "uninstall lifecycle"}));

    journal.clear();
    // The file is deleted first, so any write by the second optOut would recreate it. None does,
    // and no integration is uninstalled again.
    fs::remove(keyFolder() / "beacon.optOut");
    sdk->optOut();
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(fs::exists(keyFolder() / "beacon.optOut")) << "a second opt-out stores nothing";

    sdk->optIn();
    EXPECT_FALSE(sdk->isOptOut());
    EXPECT_EQ(sdk->storage()->getBool(StorageKey::optOut), false);
    EXPECT_EQ(journal, (std::vector<std::string> {"install screen (enabled)", "install lifecycle (enabled)"}));
    sdk->close();
}

TEST_F(SdkTest, IntegrationsThatCannotBeInstalledAreLeftOut)
{
    // "screen" needs swizzling, which is disabled below, and "lifecycle" throws during install, so
    // neither ends up installed.
    harness.integrations = {std::make_shared<ScreenIntegration>(journal, "screen", true),
        std::make_shared<RecordingIntegration>(journal, "lifecycle", false, true)};
    auto config = harness.config();
    config->setDebug(true);
    config->setEnableSwizzling(false);
    const auto sdk = harness.setUp(config);
    // Only lifecycle reaches install; screen is skipped before install is called.
    EXPECT_EQ(journal, std::vector<std::string> {"install lifecycle (enabled)"});
    EXPECT_TRUE(sdk->installedIntegrations().empty());
    const auto skipped = log.linesStartingWith("[Beacon] Integration ");
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0], "[Beacon] Integration fakes::ScreenIntegration skipped. Integration requires "
                          "swizzling but enableSwizzling is disabled in config");
    EXPECT_EQ(skipped[1], "[Beacon] Integration fakes::RecordingIntegration failed to install: "
                          "already installed elsewhere. (Beacon/Test:7)");
    sdk->close();
}

TEST_F(SdkTest, TwoClientsOfOneKeyAreAllowedAndCloseReleasesTheKey)
{
    auto config = harness.config("bcn_shared");
    config->setDebug(true);
    const auto first = harness.setUp(config);
    // The warning appears only when a second live client uses the same key.
    const std::string line = "[Beacon] API Key: bcn_shared already has a Beacon instance.";
    EXPECT_FALSE(log.contains(line));
    auto again = harness.config("bcn_shared");
    again->setDebug(true);
    const auto second = harness.setUp(again);
    EXPECT_TRUE(log.contains(line));
    EXPECT_TRUE(second->isEnabled());
    second->close();
    first->close();

    log.clear();
    auto third = harness.config("bcn_shared");
    third->setDebug(true);
    // Once both clients are closed the key is free again: the closed first client sets up again
    // without the warning.
    first->setup(third);
    EXPECT_TRUE(first->isEnabled()) << "a closed client can be set up again";
    EXPECT_FALSE(log.contains(line));
    first->close();
}

TEST_F(SdkTest, CloseTearsDownInOrderAndLeavesAnInactiveClient)
{
    auto config = harness.config();
    const auto sdk = harness.setUp(config);
    journal.clear();
    const auto queue = sdk->queue();
    const auto manager = sdk->sessionManager();
    sdk->close();
    EXPECT_FALSE(sdk->isEnabled());
    // close ends the session, takes the storage manager off the config, uninstalls integrations in
    // order, stops the network monitor, drops the queue and turns diagnostics off.
    EXPECT_EQ(manager->getSessionId(harness.clock->now(), true), std::nullopt) << "the session ended";
    EXPECT_EQ(config->storageManager(), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string> {"uninstall screen", "uninstall lifecycle"}));
    EXPECT_FALSE(harness.network->isStarted()) << "the reachability monitor stopped";
    EXPECT_EQ(sdk->queue(), nullptr);
    EXPECT_FALSE(beacon::isDebugEnabled()) << "close turns diagnostics off";
    // Diagnostics are turned back on so the guard line for the capture after close is expected in
    // the log.
    beacon::setDebugEnabled(true);
    log.clear();
    sdk->capture("after_close");
    EXPECT_EQ(log.lines(), std::vector<std::string> {kGuardLine});
    // The queue kept from before close receives nothing.
    EXPECT_EQ(queue->depth(), 0u);
}

TEST_F(SdkTest, ResetForgetsTheIdentityButKeepsAnOptOut)
{
    auto config = harness.config();
    config->setReuseAnonymousId(true);
    const auto sdk = harness.setUp(config);
    const auto anonymous = sdk->getAnonymousId();
    const auto session = sdk->getSessionId();
    sdk->storage()->setJSON(StorageKey::registerProperties, json {{"plan", "pro"}});
    sdk->optOut();

    // With reuseAnonymousId the anonymous id survives reset. Registered properties are cleared, a
    // new session starts, and the opt-out is kept in memory and in storage.
    sdk->reset();
    EXPECT_EQ(sdk->getAnonymousId(), anonymous) << "reuseAnonymousId keeps the anonymous id";
    EXPECT_NE(sdk->getSessionId(), session) << "a new session either way";
    EXPECT_FALSE(sdk->storage()->getJSON(StorageKey::registerProperties).has_value());
    EXPECT_TRUE(sdk->isOptOut());
    EXPECT_EQ(sdk->storage()->getBool(StorageKey::optOut), true) << "the stored opt-out survives reset";
    sdk->close();

    // The next launch still starts opted out.
    const auto relaunched = harness.setUp(harness.config());
    EXPECT_TRUE(relaunched->isOptOut());
    relaunched->close();
}

TEST_F(SdkTest, ResetWithoutReuseMakesANewAnonymousIdAndStopsFollowingLifecycle)
{
    const auto sdk = harness.setUp(harness.config());
    const auto anonymous = sdk->getAnonymousId();
    harness.lifecycle->publish(beacon::BaseApplicationLifecyclePublisher::Moment::didBecomeActive);
    EXPECT_FALSE(sdk->sessionManager()->isAppInBackground());
    sdk->reset();
    EXPECT_NE(sdk->getAnonymousId(), anonymous);
    // Without reuse, reset makes a new anonymous id and the distinct id follows it.
    EXPECT_EQ(sdk->getDistinctId(), sdk->getAnonymousId());
    harness.lifecycle->publish(beacon::BaseApplicationLifecyclePublisher::Moment::didEnterBackground);
    // The session manager still reports the foreground, so the background moment published after
    // reset never reached it.
    EXPECT_FALSE(sdk->sessionManager()->isAppInBackground()) << "after reset no moment reaches the session";
    sdk->close();
}

TEST_F(SdkTest, SessionAccessorsReadStartAndEnd)
{
    const auto sdk = harness.setUp(harness.config());
    const auto first = sdk->getSessionId();
    EXPECT_EQ(sdk->getSessionId(), first) << "reading never rotates";
    // startSession always rotates the id, and endSession leaves no session.
    sdk->startSession();
    EXPECT_NE(sdk->getSessionId(), first);
    sdk->endSession();
    EXPECT_EQ(sdk->getSessionId(), std::nullopt);
    sdk->close();
}

TEST_F(SdkTest, FlushSendsWhatWaitsOnEitherQueue)
{
    const auto sdk = harness.setUp(harness.config());
    // One queue at a time, so the server sees one request at a time.
    struct Step {
        std::string event;
        std::string path;
    };
    // "app_launched" goes to the event queue and is sent to /batch, while "$snapshot" goes to the
    // replay queue and is sent to /s/. The summed depth of 1 shows exactly one queue took each
    // event.
    for (const Step& step : {Step {"app_launched", "/batch"}, Step {"$snapshot", "/s/"}}) {
        const auto before = harness.server.requestCount();
        sdk->capture(step.event, beacon::Properties {{"$snapshot_data", json::array()}});
        EXPECT_EQ(sdk->queue()->depth() + sdk->replayQueue()->depth(), 1u) << step.event;
        sdk->flush();
        ASSERT_TRUE(harness.server.waitForRequests(before + 1)) << step.event;
        // Both queues must go idle before depths are read, so a send still in progress is not
        // counted.
        ASSERT_TRUE(sdk->queue()->waitUntilIdle());
        ASSERT_TRUE(sdk->replayQueue()->waitUntilIdle());
        EXPECT_EQ(harness.server.requests().back().path, step.path);
        EXPECT_EQ(sdk->queue()->depth() + sdk->replayQueue()->depth(), 0u) << step.event;
    }
    // Each flush sent only the queue that held an event, which gives two requests in all.
    EXPECT_EQ(harness.server.requestCount(), 2u) << "an empty queue sends nothing";
    sdk->close();
}

TEST_F(SdkTest, SharedSessionManagerBelongsToTheSharedClient)
{
    // The session manager's shared() is the shared client's manager, and BeaconSDK::shared()
    // returns the same object on every call.
    EXPECT_EQ(beacon::BeaconSessionManager::shared(), BeaconSDK::shared().sessionManager());
    EXPECT_EQ(&BeaconSDK::shared(), &BeaconSDK::shared());
}
