/*
 * Tests for the capture path of BeaconSDK, from capture, screen or alias through property building
 * and the before-send chain to the queues. PipelineTest plants stored state with store before
 * start builds the client, so the client finds that state once it is set up. start installs the
 * recorder as the before-send block and raises flushAt to 1000, so events stay queued for depth
 * checks. The tests cover which property keys the client overrides, groups and person properties,
 * snapshot routing to the replay queue, drop logs, person-profile modes, explicit ids and
 * timestamps, the sanitizer and opt-out.
 */
#include "beacon/BeaconContext.h"
#include "beacon/BeaconQueue.h"
#include "beacon/BeaconRemoteConfig.h"
#include "beacon/BeaconSDK.h"
#include "beacon/BeaconSessionManager.h"
#include "beacon/BeaconStorage.h"
#include "beacon/BeaconStorageManager.h"

#include "SdkTestSupport.h"

#include <gtest/gtest.h>

using beacon::BeaconPersonProfiles;
using beacon::BeaconSDK;
using beacon::Properties;
using beacon::StorageKey;
using nlohmann::json;

namespace {

// Fields initialise in declaration order: the harness comes first so config can be taken from it,
// and the log capture exists before any client is built.
struct PipelineTest : ::testing::Test {
    sdktest::SdkHarness harness;
    BeaconLogCapture log;
    sdktest::EventRecorder recorder;
    std::shared_ptr<beacon::BeaconConfig> config = harness.config();
    std::shared_ptr<BeaconSDK> sdk;

    // Sets the client up after the test has placed its stored state and settings.
    BeaconSDK& start()
    {
        // Every event that reaches before-send is recorded; flushAt of 1000 keeps events in the
        // queue so tests can count them.
        config->setBeforeSend(recorder.block());
        config->setFlushAt(1000);
        sdk = harness.setUp(config);
        // The active moment is published so the client has a session; tests call
        // getSessionId().value() relying on it.
        harness.lifecycle->publish(beacon::BaseApplicationLifecyclePublisher::Moment::didBecomeActive);
        return *sdk;
    }

    // Stored values the way identity, groups and flag loads leave them.
    void store(StorageKey key, const json& value)
    {
        // A separate BeaconStorage on the same config writes the files the client reads when start
        // runs.
        beacon::BeaconStorage(*config).setJSON(key, value);
    }

    json lastProperties(const std::string& name) const
    {
        const auto event = recorder.last(name);
        // Gives a null json when no event of that name was recorded.
        return event ? event->properties : json();
    }

    ~PipelineTest() override
    {
        // close runs only when start or setUp created a client.
        if (sdk)
            sdk->close();
    }
};

} // namespace

// Each row sends one caller value for one key and expects either the client's value, from context,
// registered properties, flags, groups or identity, or the caller's value where the client sets
// none.
TEST_F(PipelineTest, TheClientsOwnKeysWinOverTheCallersProperties)
{
    store(StorageKey::registerProperties, json {{"plan", "pro"}, {"$os_name", "registered"}});
    store(StorageKey::groups, json {{"company", "acme"}});
    store(StorageKey::enabledFeatureFlags, json {{"beta", true}, {"off", false}, {"tier", "gold"}});
    start();
    const auto& staticContext = sdk->context()->theStaticContext();
    const std::string session = sdk->getSessionId().value();

    struct Row {
        std::string key;
        json callerValue;
        json expected;
    };
    // Registered plan beats the caller's value; $feature/<key> mirrors each stored flag, while
    // $active_feature_flags lists only beta and tier, not off; an empty $session_id is replaced by
    // the current session but custom-session is kept, as are distinct_id and app_version.
    const Row rows[] = {
        {"$lib", "mine", "zezodez-udo"},
        {"$lib_version", "0.0.1", "3.40.0"},
        {"$os_name", "mine", staticContext["$os_name"]},
        {"$device_type", "Phone", "Desktop"},
        {"$timezone", "Mars/Olympus", sdk->context()->dynamicContext()["$timezone"]},
        {"plan", "free", "pro"},
        {"$feature/beta", false, true},
        {"$feature/off", true, false},
        {"$active_feature_flags", json::array(), json {"beta", "tier"}},
        {"$groups", json {{"school", "x"}}, json {{"company", "acme"}}},
        {"$is_identified", true, false},
        {"$process_person_profile", true, false},
        {"$session_id", "", session},
        {"$session_id", "custom-session", "custom-session"},
        {"distinct_id", "caller-id", "caller-id"},
        {"app_version", "1.4.0", "1.4.0"},
    };
    for (const auto& row : rows) {
        recorder.clear();
        // app_build rides along in every capture to show that the caller's other keys survive the
        // override.
        sdk->capture("app_launched", json {{row.key, row.callerValue}, {"app_build", "7"}});
        const auto properties = lastProperties("app_launched");
        EXPECT_EQ(properties[row.key], row.expected) << row.key << " given " << row.callerValue;
        EXPECT_EQ(properties["app_build"], "7");
    }
}

TEST_F(PipelineTest, EveryEventCarriesContextSessionAndIdentity)
{
    start();
    sdk->capture("chats_loaded", Properties {{"app_version", "1.4.0"}, {"app_build", "7"}, {"chat_count", 12}});
    const auto event = recorder.last("chats_loaded");
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->distinctId, sdk->getDistinctId());
    // The uuid is version 7 and the timestamp equals the harness clock's now, so the test clock
    // sets event time.
    EXPECT_EQ(event->uuid.version(), 7);
    EXPECT_EQ(event->timestamp, harness.clock->now());
    const auto& properties = event->properties;
    for (const char* key : {"$os_name", "$os_version", "$device_type", "$app_namespace", "$lib", "$lib_version",
             "$timezone", "$network_wifi", "$network_cellular", "$session_id", "$is_identified",
             "$process_person_profile"})
        EXPECT_TRUE(properties.contains(key)) << key;
    EXPECT_FALSE(properties.contains("$device_manufacturer") && properties["$device_manufacturer"] == "Apple");
    EXPECT_NE(properties.value("$os_name", ""), "macOS");
    EXPECT_EQ(properties["$session_id"], sdk->getSessionId().value());
    EXPECT_EQ(properties["chat_count"], 12);
    // With flushAt at 1000 the event stays queued and depth counts it.
    EXPECT_EQ(sdk->queue()->depth(), 1u);
}

// Per-call groups are merged with stored groups, but a stored group type keeps its stored key:
// company stays acme and team red is added.
TEST_F(PipelineTest, GroupsGivenToACaptureKeepAStoredGroupTypesKey)
{
    store(StorageKey::groups, json {{"company", "acme"}});
    start();
    sdk->capture("joined", Properties {}, std::nullopt, std::nullopt,
        BeaconSDK::Groups {{"company", "other"}, {"team", "red"}});
    EXPECT_EQ(lastProperties("joined")["$groups"], (json {{"company", "acme"}, {"team", "red"}}));
}

// userProperties become $set and the set-once map becomes $set_once; both feed
// personPropertiesForFlags, where a key in both keeps the $set value (plan pro, not trial), and
// the merged map is also persisted under personPropertiesForFlags.
TEST_F(PipelineTest, PersonPropertiesGoIntoSetAndIntoTheFlagProperties)
{
    start();
    sdk->capture("signed_up", Properties {{"source", "ad"}}, Properties {{"name", "Ada"}, {"plan", "pro"}},
        Properties {{"plan", "trial"}, {"first_seen", "2024"}});
    const auto properties = lastProperties("signed_up");
    EXPECT_EQ(properties["$set"], (json {{"name", "Ada"}, {"plan", "pro"}}));
    EXPECT_EQ(properties["$set_once"], (json {{"plan", "trial"}, {"first_seen", "2024"}}));
    EXPECT_EQ(properties["$process_person_profile"], true) << "person properties turn person processing on";
    EXPECT_EQ(sdk->remoteConfig()->personPropertiesForFlags(),
        (json {{"name", "Ada"}, {"plan", "pro"}, {"first_seen", "2024"}}))
        << "a key in both maps keeps the value to set";
    EXPECT_EQ(sdk->storage()->getJSON(StorageKey::personPropertiesForFlags), sdk->remoteConfig()->personPropertiesForFlags());
}

// A $snapshot carries only library, session and distinct id beside the caller's keys, without
// registered properties or context, and goes to the replay queue instead of the main queue.
TEST_F(PipelineTest, SnapshotEventsCarryOnlySdkSessionAndDistinctId)
{
    store(StorageKey::registerProperties, json {{"plan", "pro"}});
    start();
    sdk->capture("$snapshot", Properties {{"$snapshot_data", json::array({1, 2})}});
    const auto properties = lastProperties("$snapshot");
    EXPECT_EQ(properties, (json {{"$lib", "zezodez-udo"}, {"$lib_version", "3.40.0"},
                              {"$session_id", sdk->getSessionId().value()}, {"distinct_id", sdk->getDistinctId()},
                              {"$snapshot_data", json::array({1, 2})}}));
    EXPECT_EQ(sdk->replayQueue()->depth(), 1u);
    EXPECT_EQ(sdk->queue()->depth(), 0u);

    // Without a session the snapshot goes nowhere, silently.
    sdk->endSession();
    harness.lifecycle->publish(beacon::BaseApplicationLifecyclePublisher::Moment::didEnterBackground);
    log.clear();
    sdk->capture("$snapshot", Properties {{"$snapshot_data", json::array()}});
    EXPECT_EQ(sdk->replayQueue()->depth(), 1u);
    EXPECT_TRUE(log.linesStartingWith("[Beacon] Queued").empty());
}

// The queue is chosen from the name the before-send chain leaves, so renaming an event to
// $snapshot sends it to the replay queue.
TEST_F(PipelineTest, RoutingFollowsTheNameTheBeforeSendChainLeaves)
{
    config->setBeforeSend([](beacon::BeaconEventPtr event) {
        if (event->event == "replay_me")
            event->event = "$snapshot";
        return event;
    });
    sdk = harness.setUp(config);
    sdk->capture("replay_me");
    EXPECT_EQ(sdk->replayQueue()->depth(), 1u);
    EXPECT_EQ(sdk->queue()->depth(), 0u);
}

// Replacing before-send after start applies to later captures; returning nullptr drops the event,
// and only for the client's own $screen does the log add the warning sentence.
TEST_F(PipelineTest, DroppedEventsSayWhetherTheyWereTheClientsOwn)
{
    config->setDebug(true);
    start();
    config->setBeforeSend([](beacon::BeaconEventPtr event) {
        return event->event == "keep" ? event : nullptr;
    });
    sdk->screen("Chats");
    sdk->capture("chats_loaded");
    sdk->capture("keep");
    EXPECT_TRUE(log.contains("[Beacon] Beacon event $screen was dropped. This can cause unexpected behavior."));
    EXPECT_TRUE(log.contains("[Beacon] Beacon event chats_loaded was dropped"));
    EXPECT_EQ(sdk->queue()->depth(), 1u);
}

TEST_F(PipelineTest, ScreenTitleWinsOverACallersScreenName)
{
    start();
    // The title given to screen overrides a $screen_name among the caller's properties, other keys
    // are kept, and context is added as for capture.
    sdk->screen("Chat list", Properties {{"$screen_name", "Other"}, {"tab", "all"}});
    const auto properties = lastProperties("$screen");
    EXPECT_EQ(properties["$screen_name"], "Chat list");
    EXPECT_EQ(properties["tab"], "all");
    EXPECT_TRUE(properties.contains("$os_name"));
}

// With never, alias sends no $create_alias and logs why; capture with person properties still
// sends the event, with $process_person_profile false, and logs that the person part is ignored.
TEST_F(PipelineTest, PersonProfilesNeverRefusesAliasAndMarksEveryEvent)
{
    config->setDebug(true);
    config->setPersonProfiles(BeaconPersonProfiles::never);
    start();
    sdk->alias("ada");
    EXPECT_FALSE(recorder.last("$create_alias").has_value());
    EXPECT_TRUE(log.contains(
        "[Beacon] alias(_:) was called, but `personProfiles` is set to `never`. This call will be ignored."));
    sdk->capture("signed_up", Properties {}, Properties {{"name", "Ada"}});
    EXPECT_EQ(lastProperties("signed_up")["$process_person_profile"], false) << "still sent, without a profile";
    EXPECT_TRUE(log.contains("[Beacon] capture(_:distinctId:properties:userProperties:userPropertiesSetOnce:groups:"
                             "timestamp:) was called, but `personProfiles` is set to `never`. This call will be ignored."));
}

// With always, even $create_alias is marked as person-processed.
TEST_F(PipelineTest, AliasSendsCreateAliasAndAlwaysProfilesEveryEvent)
{
    config->setPersonProfiles(BeaconPersonProfiles::always);
    start();
    sdk->alias("ada");
    const auto properties = lastProperties("$create_alias");
    EXPECT_EQ(properties["alias"], "ada");
    EXPECT_EQ(properties["$process_person_profile"], true);
}

// A distinct id and timestamp passed to capture replace the current identity and the clock's time
// on the event.
TEST_F(PipelineTest, ExplicitDistinctIdAndTimestampAreUsed)
{
    start();
    const auto when = harness.clock->now() - std::chrono::hours(2);
    sdk->capture("imported", "someone-else", Properties {{"k", 1}}, std::nullopt, std::nullopt, std::nullopt, when);
    const auto event = recorder.last("imported");
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->distinctId, "someone-else");
    EXPECT_EQ(event->timestamp, when);
}

// Values without JSON form are dropped with a debug log line, a URL becomes its string, and the
// sanitizer's output is what is sent, so it can add sanitized and remove secret.
TEST_F(PipelineTest, UnserialisableValuesAreDroppedAndTheSanitizerHasTheLastWord)
{
    struct Upper final : beacon::BeaconPropertiesSanitizer {
        json sanitize(json properties) override
        {
            properties["sanitized"] = true;
            properties.erase("secret");
            return properties;
        }
    };
    config->setDebug(true);
    config->setPropertiesSanitizer(std::make_shared<Upper>());
    start();
    sdk->capture("opened", Properties {{"secret", "x"}, {"link", beacon::PropertyUrl {"https://example.org/a"}},
                               {"bad", beacon::PropertyValue::Opaque(std::make_shared<beacon::OpaqueObject>())}});
    const auto properties = lastProperties("opened");
    EXPECT_EQ(properties["sanitized"], true);
    EXPECT_FALSE(properties.contains("secret"));
    EXPECT_EQ(properties["link"], "https://example.org/a");
    EXPECT_FALSE(properties.contains("bad"));
    EXPECT_TRUE(log.contains("[Beacon] property: bad isn't serializable, dropping the item"));
}

// With opt-out set in config, capture, screen and alias each log one line and no event reaches
// before-send; log.clear discards lines written during start.
TEST_F(PipelineTest, OptedOutClientsSendNothing)
{
    config->setDebug(true);
    config->setOptOut(true);
    start();
    log.clear();
    sdk->capture("a");
    sdk->screen("b");
    sdk->alias("c");
    EXPECT_EQ(log.lines(), std::vector<std::string>(3, "[Beacon] Beacon is in OptOut state."));
    EXPECT_TRUE(recorder.events().empty());
}
