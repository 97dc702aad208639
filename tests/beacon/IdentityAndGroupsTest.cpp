/*
 * Drives a started test client through identify, setPersonProperties, registered properties,
 * groups, reset and opt-out, checking which events are recorded, what is stored, which person and
 * group properties feed flag requests, and what is logged. The fixture pairs a log capture with
 * the client, whose recorder holds sent events and whose HTTP side counts flags requests.
 * Parameterised suites cover each identify branch, each shape of a pre-existing groups file, and
 * when a group change reloads flags. A final test fires a burst of flag reloads at a slow server
 * and checks that every reload is sent and announced exactly once within the HTTP pool's thread
 * limit.
 */
#include "ClientTestSupport.h"

#include "beacon/BeaconStorage.h"
#include "beacon/BeaconStorageManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using beacon::BeaconPersonProfiles;
using beacon::BeaconSDK;
using beacon::Properties;
using nlohmann::json;
using Key = beacon::BeaconStorage::StorageKey;

namespace {

// Both duplicate messages rely on one shared fingerprint of the last person properties sent.
constexpr const char* kDuplicateIdentify
    = "[Beacon] A duplicate identify call was made with the same properties. The $set event has been ignored.";
constexpr const char* kDuplicateSet
    = "[Beacon] A duplicate setPersonProperties call was made with the same properties. It has been ignored.";

// Declares log before client, so the capture is in place before the client starts and outlives it
// on destruction.
struct IdentityTest : ::testing::Test {
    // Names in the order the recorder holds them, so tests compare both which events were sent and
    // in what order.
    std::vector<std::string> namesSent() const
    {
        std::vector<std::string> names;
        for (const auto& event : client.recorder.events())
            names.push_back(event.event);
        return names;
    }

    BeaconLogCapture log;
    clienttest::Client client;
};

// One identify scenario: optional setup, the call, then expected event names, distinct id and an
// optional log line.
struct IdentifyCase {
    const char* name;
    // Runs before the call under test; its events are not counted.
    std::function<void(clienttest::Client&)> before;
    std::function<void(BeaconSDK&)> call;
    std::vector<std::string> events;
    // "anonymous" stands for the id the client started with.
    std::string distinctIdAfter;
    std::string logLine;
};

// Each parameter gets a fresh fixture, so no case sees another's identity or log.
class IdentifyBranches : public IdentityTest, public ::testing::WithParamInterface<IdentifyCase> {};

} // namespace

TEST_P(IdentifyBranches, SendAndStoreWhatTheBranchSays)
{
    const auto& c = GetParam();
    auto& sdk = client.start();
    const std::string anonymous = sdk.getDistinctId();
    if (c.before)
        c.before(client);
    // Clearing after setup means events and log lines from before are not counted against the
    // case.
    client.recorder.clear();
    log.clear();

    c.call(sdk);

    EXPECT_EQ(namesSent(), c.events);
    EXPECT_EQ(sdk.getDistinctId(), c.distinctIdAfter == "anonymous" ? anonymous : c.distinctIdAfter);
    // An empty expected line skips the log check rather than requiring silence.
    if (!c.logLine.empty()) {
        EXPECT_TRUE(log.contains(c.logLine)) << c.logLine;
    }
}

// Test names come from each case's name so a failure points at the branch.
INSTANTIATE_TEST_SUITE_P(Cases, IdentifyBranches,
    ::testing::Values(
        IdentifyCase {"EmptyIdIsRefused", nullptr, [](auto& sdk) { sdk.identify(""); }, {}, "anonymous",
            "[Beacon] identify call not allowed, distinctId is invalid: "},
        IdentifyCase {"NewIdWhileAnonymous", nullptr, [](auto& sdk) { sdk.identify("ann"); }, {"$identify"}, "ann",
            ""},
        IdentifyCase {"SameIdWithProperties", [](auto& c) { c.sdk->identify("ann"); },
            [](auto& sdk) { sdk.identify("ann", Properties {{"plan", "pro"}}); }, {"$set"}, "ann", ""},
        IdentifyCase {"SameIdSamePropertiesAgain",
            [](auto& c) {
                // The first identify sends $identify, which leaves no fingerprint; the second
                // sends $set and records the properties that the call under test then repeats.
                c.sdk->identify("ann");
                c.sdk->identify("ann", Properties {{"plan", "pro"}});
            },
            [](auto& sdk) { sdk.identify("ann", Properties {{"plan", "pro"}}); }, {}, "ann", kDuplicateIdentify},
        IdentifyCase {"SameIdOtherProperties",
            [](auto& c) {
                // Same setup as the previous case, so only the changed property value differs and
                // a new $set goes out.
                c.sdk->identify("ann");
                c.sdk->identify("ann", Properties {{"plan", "pro"}});
            },
            [](auto& sdk) { sdk.identify("ann", Properties {{"plan", "team"}}); }, {"$set"}, "ann", ""},
        IdentifyCase {"SameIdSetOnceOnly", [](auto& c) { c.sdk->identify("ann"); },
            [](auto& sdk) { sdk.identify("ann", std::nullopt, Properties {{"first_seen", "2024"}}); }, {"$set"},
            "ann", ""},
        IdentifyCase {"SameIdWithoutProperties", [](auto& c) { c.sdk->identify("ann"); },
            [](auto& sdk) { sdk.identify("ann"); }, {}, "ann", "[Beacon] already identified with id: ann"},
        IdentifyCase {"OtherIdWhileIdentified", [](auto& c) { c.sdk->identify("ann"); },
            [](auto& sdk) { sdk.identify("bob", Properties {{"plan", "pro"}}); }, {}, "ann",
            "[Beacon] already identified with id: ann"},
        IdentifyCase {"PersonProfilesNever",
            [](auto& c) { c.config->setPersonProfiles(BeaconPersonProfiles::never); },
            [](auto& sdk) { sdk.identify("ann"); }, {}, "anonymous",
            "[Beacon] identify(_:userProperties:userPropertiesSetOnce:) was called, but `personProfiles` is set to "
            "`never`. This call will be ignored."},
        IdentifyCase {"OptedOut", [](auto& c) { c.sdk->optOut(); }, [](auto& sdk) { sdk.identify("ann"); }, {},
            "anonymous", "[Beacon] Beacon is in OptOut state."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IdentityTest, IdentifyEventNamesTheOldAndNewIds)
{
    auto& sdk = client.start();
    const std::string anonymous = sdk.getDistinctId();
    // Baseline taken after start, since starting may itself request flags.
    const int flagRequests = client.http->flagsRequests();

    sdk.identify("ann", Properties {{"plan", "pro"}}, Properties {{"first_seen", "2024"}});

    const auto events = client.eventsNamed("$identify");
    ASSERT_EQ(events.size(), 1u);
    const auto& properties = events[0].properties;
    EXPECT_EQ(events[0].distinctId, "ann");
    EXPECT_EQ(properties.at("distinct_id"), "ann");
    EXPECT_EQ(properties.at("$anon_distinct_id"), anonymous);
    EXPECT_EQ(properties.at("$is_identified"), true);
    EXPECT_EQ(properties.at("$set"), (json {{"plan", "pro"}}));
    EXPECT_EQ(properties.at("$set_once"), (json {{"first_seen", "2024"}}));
    // Identifying changes the distinct id but keeps the anonymous id.
    EXPECT_EQ(sdk.getAnonymousId(), anonymous);
    EXPECT_EQ(client.config->storageManager()->isIdentified(), true);
    EXPECT_EQ(client.sdk->storage()->getBool(Key::isIdentified), true);
    // Flags follow the new identity, with its person properties.
    EXPECT_EQ(client.http->flagsRequests(), flagRequests + 1);
    // Both $set and $set_once values reach the flag person properties.
    EXPECT_EQ(client.sdk->remoteConfig()->personPropertiesForFlags(), (json {{"plan", "pro"}, {"first_seen", "2024"}}));
}

TEST_F(IdentityTest, ReusingTheAnonymousIdLeavesItOutOfTheIdentifyEvent)
{
    // Set before start so the setting is in effect when the client starts.
    client.config->setReuseAnonymousId(true);
    auto& sdk = client.start();
    const std::string anonymous = sdk.getAnonymousId();
    sdk.identify("ann");
    const auto events = client.eventsNamed("$identify");
    ASSERT_EQ(events.size(), 1u);
    // With the anonymous id reused, the $identify event carries no $anon_distinct_id.
    EXPECT_FALSE(events[0].properties.contains("$anon_distinct_id"));
    EXPECT_EQ(sdk.getAnonymousId(), anonymous);
    EXPECT_EQ(sdk.getDistinctId(), "ann");
}

TEST_F(IdentityTest, IdentifyAndSetPersonPropertiesShareOneFingerprint)
{
    auto& sdk = client.start();
    sdk.identify("ann");
    // This sends $set and records its properties as the fingerprint.
    sdk.identify("ann", Properties {{"plan", "pro"}});
    client.recorder.clear();

    sdk.setPersonProperties(Properties {{"plan", "pro"}});
    EXPECT_TRUE(namesSent().empty());
    EXPECT_TRUE(log.contains(kDuplicateSet));

    // A new value sends $set and moves the fingerprint, so the identify that follows with the same
    // value is the duplicate; only one $set results.
    sdk.setPersonProperties(Properties {{"plan", "team"}});
    sdk.identify("ann", Properties {{"plan", "team"}});
    EXPECT_EQ(namesSent(), std::vector<std::string> {"$set"});
    EXPECT_TRUE(log.contains(kDuplicateIdentify));
}

TEST_F(IdentityTest, TheIdentifyEventLeavesNoFingerprint)
{
    auto& sdk = client.start();
    sdk.identify("ann", Properties {{"plan", "pro"}});
    client.recorder.clear();
    // Only $set events record the fingerprint, so this first repeat still sends.
    sdk.identify("ann", Properties {{"plan", "pro"}});
    EXPECT_EQ(namesSent(), std::vector<std::string> {"$set"});
}

TEST_F(IdentityTest, ARefusedSetDoesNotBlockTheSamePropertiesLater)
{
    auto& sdk = client.start();
    sdk.optOut();
    // Refused while opted out, and the refusal records no fingerprint.
    sdk.setPersonProperties(Properties {{"plan", "pro"}});
    EXPECT_TRUE(namesSent().empty());
    EXPECT_TRUE(log.contains("[Beacon] Beacon is in OptOut state."));

    sdk.optIn();
    log.clear();
    // After opting in the same properties go through because nothing recorded them earlier.
    sdk.setPersonProperties(Properties {{"plan", "pro"}});
    EXPECT_EQ(namesSent(), std::vector<std::string> {"$set"});
    EXPECT_FALSE(log.contains(kDuplicateSet));
    const auto set = client.eventsNamed("$set");
    EXPECT_EQ(set.at(0).properties.at("$set"), (json {{"plan", "pro"}}));
}

TEST_F(IdentityTest, PersonPropertiesForFlagsPreferTheValueToSet)
{
    auto& sdk = client.start();
    const int flagRequests = client.http->flagsRequests();
    // Where both maps hold a key the $set value wins for flags: plan is pro, not free, while since
    // comes only from $set_once.
    sdk.setPersonProperties(Properties {{"plan", "pro"}, {"seats", 2}}, Properties {{"plan", "free"}, {"since", 2020}});

    EXPECT_EQ(client.sdk->remoteConfig()->personPropertiesForFlags(),
        (json {{"plan", "pro"}, {"seats", 2}, {"since", 2020}}));
    EXPECT_EQ(client.http->flagsRequests(), flagRequests) << "no reload for person properties";
    const auto set = client.eventsNamed("$set");
    ASSERT_EQ(set.size(), 1u);
    // The event still carries both maps untouched; the merge applies only to flag properties.
    EXPECT_EQ(set[0].properties.at("$set"), (json {{"plan", "pro"}, {"seats", 2}}));
    EXPECT_EQ(set[0].properties.at("$set_once"), (json {{"plan", "free"}, {"since", 2020}}));
}

TEST_F(IdentityTest, SetPersonPropertiesWithNothingToSetDoesNothing)
{
    auto& sdk = client.start();
    // Neither nullopt nor empty maps send an event or switch person processing on.
    sdk.setPersonProperties(std::nullopt);
    sdk.setPersonProperties(Properties {}, Properties {});
    EXPECT_TRUE(namesSent().empty());
    EXPECT_FALSE(client.config->storageManager()->isPersonProcessing());
}

TEST_F(IdentityTest, PersonProfilesNeverRefusesEveryPersonOperation)
{
    client.config->setPersonProfiles(BeaconPersonProfiles::never);
    auto& sdk = client.start();
    sdk.setPersonProperties(Properties {{"plan", "pro"}});
    sdk.group("company", "acme");
    EXPECT_TRUE(namesSent().empty());
    // The group is neither stored nor sent.
    EXPECT_FALSE(client.sdk->storage()->getJSON(Key::groups));
    EXPECT_EQ(client.sdk->remoteConfig()->personPropertiesForFlags(), json::object());
    EXPECT_TRUE(log.contains("[Beacon] group(type:key:groupProperties:) was called, but `personProfiles` is set to "
                             "`never`. This call will be ignored."));
}

TEST_F(IdentityTest, RegisteredPropertiesJoinEveryEventUntilUnregistered)
{
    auto& sdk = client.start();
    sdk.registerProperties(Properties {{"theme", "dark"}, {"beta", true}});
    // A later registration replaces the value of the same key and keeps the others.
    sdk.registerProperties(Properties {{"theme", "light"}});
    sdk.capture("Opened");
    sdk.unregisterProperties("beta");
    // Unregistering an unknown key is harmless.
    sdk.unregisterProperties("never-registered");
    sdk.capture("Closed");

    const auto opened = client.eventsNamed("Opened").at(0).properties;
    EXPECT_EQ(opened.at("theme"), "light");
    EXPECT_EQ(opened.at("beta"), true);
    const auto closed = client.eventsNamed("Closed").at(0).properties;
    EXPECT_EQ(closed.at("theme"), "light");
    EXPECT_FALSE(closed.contains("beta"));
    // The stored map matches the in-memory one after the removal.
    EXPECT_EQ(client.sdk->storage()->getJSON(Key::registerProperties), (json {{"theme", "light"}}));
}

TEST_F(IdentityTest, EventsReadRegisteredPropertiesAndGroupsOnceAndFollowTheClientsWrites)
{
    auto& sdk = client.start();
    sdk.registerProperties(Properties {{"theme", "dark"}});
    sdk.group("company", "acme");
    sdk.capture("First");

    // Changed behind the client's back: events keep what the client knows.
    auto& storage = *client.sdk->storage();
    // Written straight to storage, bypassing the client's cached copy.
    storage.setJSON(Key::registerProperties, json {{"theme", "outside"}});
    storage.setJSON(Key::groups, json {{"company", "outside"}});
    sdk.capture("Second");

    // The client's own writes are what events carry next, and what is stored.
    sdk.registerProperties(Properties {{"beta", true}});
    sdk.group("project", "recaps");
    sdk.capture("Third");

    // Taken before reset; shows the client's write replaced the outside values with its own known
    // state plus the new key.
    const auto storedAfterWrites = storage.getJSON(Key::registerProperties);

    // A reset deletes the files; what is stored afterwards is read again.
    sdk.reset();
    storage.setJSON(Key::registerProperties, json {{"theme", "later"}});
    sdk.capture("Fourth");

    // Projects the three tracked keys, using null where a key is absent, so events with and
    // without them compare as JSON.
    const auto carried = [&](const std::string& name) {
        const auto properties = client.eventsNamed(name).at(0).properties;
        return json {{"theme", properties.value("theme", json())}, {"beta", properties.value("beta", json())},
            {"$groups", properties.value("$groups", json())}};
    };
    EXPECT_EQ(carried("First"), (json {{"theme", "dark"}, {"beta", nullptr}, {"$groups", {{"company", "acme"}}}}));
    // Second equals First: the outside writes were never read.
    EXPECT_EQ(carried("Second"), carried("First"));
    const json third = {{"theme", "dark"}, {"beta", true}, {"$groups", {{"company", "acme"}, {"project", "recaps"}}}};
    EXPECT_EQ(carried("Third"), third);
    EXPECT_EQ(storedAfterWrites, (json {{"theme", "dark"}, {"beta", true}}));
    // After reset the stored theme is picked up again, and neither the removed groups nor beta
    // return.
    EXPECT_EQ(carried("Fourth"), (json {{"theme", "later"}, {"beta", nullptr}, {"$groups", nullptr}}));
}

TEST_F(IdentityTest, RegisteringWorksWhileOptedOut)
{
    auto& sdk = client.start();
    sdk.optOut();
    // Registration is not blocked by opt-out and is persisted.
    sdk.registerProperties(Properties {{"theme", "dark"}});
    EXPECT_EQ(client.sdk->storage()->getJSON(Key::registerProperties), (json {{"theme", "dark"}}));
}

TEST_F(IdentityTest, GroupSendsItsIdentifyEventAndJoinsLaterEvents)
{
    auto& sdk = client.start();
    sdk.group("company", "acme", Properties {{"size", 10}});
    sdk.capture("Opened");

    const auto identify = client.eventsNamed("$groupidentify");
    ASSERT_EQ(identify.size(), 1u);
    EXPECT_EQ(identify[0].properties.at("$group_type"), "company");
    EXPECT_EQ(identify[0].properties.at("$group_key"), "acme");
    // Group properties are sent as $group_set and kept for flags under the group type.
    EXPECT_EQ(identify[0].properties.at("$group_set"), (json {{"size", 10}}));
    EXPECT_EQ(client.eventsNamed("Opened").at(0).properties.at("$groups"), (json {{"company", "acme"}}));
    EXPECT_EQ(client.sdk->storage()->getJSON(Key::groups), (json {{"company", "acme"}}));
    EXPECT_EQ(client.sdk->remoteConfig()->groupPropertiesForFlags(), (json {{"company", {{"size", 10}}}}));
    // Joining a group turns person processing on.
    EXPECT_TRUE(client.config->storageManager()->isPersonProcessing());

    sdk.group("project", "recaps");
    // A group call without properties leaves $group_set out, and the stored map gains the new
    // type.
    const auto plain = client.eventsNamed("$groupidentify").at(1).properties;
    EXPECT_FALSE(plain.contains("$group_set"));
    EXPECT_EQ(client.sdk->storage()->getJSON(Key::groups), (json {{"company", "acme"}, {"project", "recaps"}}));
}

namespace {

// One pre-existing groups file and the groups the client should read from it.
struct StoredGroupsCase {
    const char* name;
    // The bytes of the groups file as an earlier run (or something else) left it.
    std::string file;
    // What counts as stored: the whole map, or nothing at all.
    json groups;
};

// Prints only the name, so gtest does not dump the file bytes and JSON.
void PrintTo(const StoredGroupsCase& c, std::ostream* out)
{
    *out << c.name;
}

class StoredGroups : public IdentityTest, public ::testing::WithParamInterface<StoredGroupsCase> {};

} // namespace

// The groups file is written before start, so the client reads it on startup rather than creating
// it.
TEST_P(StoredGroups, ReadTheSameForEventsMergesAndFlagRequests)
{
    const auto& c = GetParam();
    const auto keyFolder = client.harness.sandbox.applicationSupport() / "app.murmurex" / "bcn_test";
    std::filesystem::create_directories(keyFolder);
    ASSERT_FALSE(platform::writeFileAtomically(keyFolder / "beacon.groups", c.file));
    auto& sdk = client.start();

    sdk.capture("Opened");
    const auto opened = client.eventsNamed("Opened").at(0).properties;
    // Rejected files must leave $groups off events entirely, not send an empty map.
    if (c.groups.empty())
        EXPECT_FALSE(opened.contains("$groups")) << opened.dump();
    else
        EXPECT_EQ(opened.value("$groups", json()), c.groups);

    // The flags request body must carry the same groups the events do.
    client.reload();
    EXPECT_EQ(client.flagsBodies().back().value("groups", json()), c.groups);

    // Merging starts from what was read: for OneNumber the stored map becomes only team core,
    // dropping company.
    json merged = c.groups;
    merged["team"] = "core";
    EXPECT_EQ(json(sdk.groups({{"team", "core"}})), merged);
    EXPECT_EQ(sdk.storage()->getJSON(Key::groups), merged);
}

// The map is taken only when every value is a string; any other value, bad JSON or a non-object
// discards it whole, and a key equal to the file name is an ordinary group.
INSTANTIATE_TEST_SUITE_P(Files, StoredGroups,
    ::testing::Values(
        StoredGroupsCase {"AllText", R"({"company":"acme","project":"recaps"})",
            {{"company", "acme"}, {"project", "recaps"}}},
        StoredGroupsCase {"OneNumber", R"({"company":"acme","seats":4})", json::object()},
        StoredGroupsCase {"OneObject", R"({"company":{"name":"acme"}})", json::object()},
        StoredGroupsCase {"Garbage", "{\"company\":", json::object()},
        StoredGroupsCase {"NotAnObject", R"(["company","acme"])", json::object()},
        StoredGroupsCase {"EnclosedText", R"({"beacon.groups":"acme"})", {{"beacon.groups", "acme"}}}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// A second group call for the same type and how many flags reloads it should cause.
struct GroupReloadCase {
    const char* name;
    std::string key;
    int reloads;
};

class GroupReloads : public IdentityTest, public ::testing::WithParamInterface<GroupReloadCase> {};

} // namespace

TEST_P(GroupReloads, HappenOnlyWhenTheGroupChanges)
{
    auto& sdk = client.start();
    sdk.group("company", "acme");
    const int before = client.http->flagsRequests();
    client.recorder.clear();

    // The $groupidentify is sent either way; only a changed key reloads flags.
    sdk.group("company", GetParam().key);

    EXPECT_EQ(client.http->flagsRequests() - before, GetParam().reloads);
    EXPECT_EQ(namesSent(), std::vector<std::string> {"$groupidentify"});
}

INSTANTIATE_TEST_SUITE_P(Keys, GroupReloads,
    ::testing::Values(GroupReloadCase {"SameKey", "acme", 0}, GroupReloadCase {"NewKey", "globex", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IdentityTest, GroupWhileOptedOutChangesNothing)
{
    auto& sdk = client.start();
    sdk.optOut();
    // Opted out, the group is neither stored nor kept for flags.
    sdk.group("company", "acme", Properties {{"size", 10}});
    EXPECT_FALSE(client.sdk->storage()->getJSON(Key::groups));
    EXPECT_EQ(client.sdk->remoteConfig()->groupPropertiesForFlags(), json::object());
}

TEST_F(IdentityTest, ResetReturnsToAnAnonymousIdentity)
{
    auto& sdk = client.start();
    sdk.identify("ann");
    sdk.group("company", "acme", Properties {{"size", 10}});
    sdk.registerProperties(Properties {{"theme", "dark"}});
    // Reset clears identity, groups, registered properties and group flag properties together.
    sdk.reset();
    client.recorder.clear();

    EXPECT_NE(sdk.getDistinctId(), "ann");
    sdk.capture("Opened");
    const auto opened = client.eventsNamed("Opened").at(0).properties;
    EXPECT_EQ(opened.at("$is_identified"), false);
    EXPECT_FALSE(opened.contains("$groups"));
    EXPECT_FALSE(opened.contains("theme"));
    EXPECT_EQ(client.sdk->remoteConfig()->groupPropertiesForFlags(), json::object());
    // A new identify is possible again.
    sdk.identify("bob");
    // The recorder was cleared after reset, so this count proves identify works again.
    EXPECT_EQ(client.eventsNamed("$identify").size(), 1u);
}

TEST_F(IdentityTest, BeforeSetupNothingHappens)
{
    // The shared instance has not been set up, so every call here must be a no-op.
    BeaconSDK& shared = BeaconSDK::shared();
    shared.identify("ann");
    shared.setPersonProperties(Properties {{"plan", "pro"}});
    shared.group("company", "acme");
    shared.registerProperties(Properties {{"theme", "dark"}});
    shared.unregisterProperties("theme");
    EXPECT_EQ(shared.getDistinctId(), "");
}

namespace {

// Threads of this process at this moment.
int threadsNow()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return 0;
}

} // namespace

TEST_F(IdentityTest, ABurstOfReloadsRunsOnThePoolAndAnnouncesEachOnce)
{
    auto& sdk = client.start();
    // A first reload drained on the main queue lets startup threads settle before the baseline is
    // taken.
    client.reload();
    client.harness.main->drain();
    const int baseline = threadsNow();
    int announcements = 0;
    // Announcements are delivered on the main queue, so the counter needs no atomic.
    const auto token = client.harness.center->addObserver(
        std::string(BeaconSDK::didReceiveFeatureFlags), nullptr, [&](const auto&) { ++announcements; });
    // Shared with the responder, which runs on the server's thread, hence the atomics and the
    // shared pointer.
    struct Seen {
        std::atomic<int> flagsRequests {0};
        std::atomic<int> mostThreads {0};
        void sample() { mostThreads = std::max(mostThreads.load(), threadsNow()); }
    };
    const auto seen = std::make_shared<Seen>();
    // Slow answers, so that requests pile up; every third one fails, and is announced all the same.
    client.harness.server.setResponder([seen](const beacontest::RecordedRequest& request) {
        seen->sample();
        // Requests other than flags are answered at once and not counted.
        if (request.path.rfind("/flags", 0) != 0)
            return beacontest::Reply::withStatus(200);
        // The count before increment decides failure, so the 1st, 4th, 7th requests fail: 67 of
        // 200.
        const bool fails = seen->flagsRequests++ % 3 == 0;
        auto reply = fails ? beacontest::Reply::withStatus(500)
                           : beacontest::Reply::withStatus(200, R"({"featureFlags":{"a":true},"featureFlagPayloads":{}})");
        // The 20 ms delay keeps requests in flight long enough to overlap.
        reply.delay = std::chrono::milliseconds(20);
        return reply;
    });
    const int before = client.http->flagsRequests();

    constexpr int kReloads = 200;
    for (int i = 0; i < kReloads; ++i) {
        sdk.reloadFeatureFlags();
        seen->sample();
    }
    // Each poll drains the main queue so pending announcements are delivered.
    ASSERT_TRUE(sdktest::waitUntil([&] {
        client.harness.main->drain();
        return announcements >= kReloads;
    })) << announcements << " announced, " << client.http->flagsRequests() - before << " sent, " << seen->flagsRequests << " received";

    // Every reload is sent and received; none is merged into another.
    EXPECT_EQ(client.http->flagsRequests() - before, kReloads);
    EXPECT_EQ(seen->flagsRequests.load(), kReloads);
    EXPECT_EQ(announcements, kReloads);
    // Thread growth over the baseline may not exceed the HTTP pool size.
    EXPECT_LE(seen->mostThreads.load() - baseline, static_cast<int>(beacon::CurlHttpClient::poolSize));
    // Restores the default responder.
    client.harness.server.setResponder({});
}
