/*
 * Tests BeaconRemoteConfig against a local test HTTP server, with storage kept in a sandbox. The
 * fixture turns remote config and flag preloading off, so building an instance sends nothing until
 * a test asks for it. make() wires in a main executor that runs posted work only when the test
 * drains it. reloadFeatureFlags sends one /flags request and hands the result to its completion
 * callback, while onFeatureFlagsLoaded announcements arrive only through that drained main loop.
 * The tests cover the startup order, how per-flag details are normalised, merge and replace rules,
 * answers that must not erase stored flags, the request body, and values cached from storage.
 */
#include "beacon/BeaconRemoteConfig.h"
#include "beacon/BeaconSDK.h"
#include "beacon/BeaconStorageManager.h"

#include "SdkTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using beacon::BeaconRemoteConfig;
using beacon::StorageKey;
using beacontest::Reply;
using nlohmann::json;
using sdktest::waitUntil;
using namespace std::chrono_literals;

namespace {

// Each test gets its own server, storage sandbox and log capture, so stored keys and recorded
// requests never leak between tests.
struct RemoteConfigTest : ::testing::Test {
    beacontest::TestHttpServer server;
    StorageSandbox sandbox;
    BeaconLogCapture log;
    // Work posted to this executor runs only inside drain(), so announcements reach `notified`
    // only when a test drains it.
    std::shared_ptr<platform::ManualMainExecutor> main = std::make_shared<platform::ManualMainExecutor>();
    std::shared_ptr<platform::NotificationCenter> center = std::make_shared<platform::NotificationCenter>();
    std::shared_ptr<beacon::BeaconConfig> config;
    std::shared_ptr<beacon::BeaconStorage> storage;
    std::shared_ptr<beacon::BeaconApi> api;
    // Returned by the provider passed to create(); the request-body test shows that properties set
    // for flags override these keys, for example $app_build 7 becomes 9.
    json defaultPersonProperties = {{"$os_name", "Debian GNU/Linux"}, {"$app_build", 7}};
    // Holds each onFeatureFlagsLoaded value in arrival order, so tests can index it, while
    // `notifications` counts the named notification below.
    std::vector<std::optional<json>> notified;
    platform::NotificationToken didReceive;
    int notifications = 0;

    RemoteConfigTest()
    {
        config = std::make_shared<beacon::BeaconConfig>("bcn_flags", server.url());
        config->setEnvironment(sandbox.environment());
        // Both start-up fetches are off, so make() sends no request; the startup tests switch them
        // on before creating an instance.
        config->setRemoteConfig(false);
        config->setPreloadFeatureFlags(false);
        // The storage manager supplies the distinct and anonymous ids; the test that sets it to
        // nullptr shows no request is sent without one.
        config->setStorageManager(std::make_shared<beacon::BeaconStorageManager>(*config));
        storage = std::make_shared<beacon::BeaconStorage>(*config);
        api = std::make_shared<beacon::BeaconApi>(config, nullptr, 2000ms);
        // Observed by its literal name: other programs listen for it.
        didReceive = center->addObserver("BeaconDidReceiveFeatureFlags", nullptr,
            [this](const platform::Notification&) { ++notifications; });
    }

    std::shared_ptr<BeaconRemoteConfig> make()
    {
        auto remote = BeaconRemoteConfig::create(config, storage, api, [this] { return defaultPersonProperties; },
            BeaconRemoteConfig::Services {.mainExecutor = main, .notificationCenter = center});
        // Registered right after create(); startup announcements are posted to the manual main
        // loop, so none can be missed before the first drain.
        remote->setOnFeatureFlagsLoaded([this](std::optional<json> flags) { notified.push_back(std::move(flags)); });
        return remote;
    }

    // Waits for the `count`-th flags announcement (on the main loop).
    bool waitForNotification(std::size_t count)
    {
        // Each poll drains the main loop on the test thread, so an announcement posted from
        // background work is delivered before `notified` is counted.
        return waitUntil([&] {
            main->drain();
            return notified.size() >= count;
        });
    }

    // Sends one flags request answered by `body` and waits for the result.
    std::optional<json> reload(BeaconRemoteConfig& remote, json body)
    {
        // The reply is queued before the request is sent, so this reload gets exactly this body.
        server.enqueue(Reply::withStatus(200, body.dump()));
        std::promise<std::optional<json>> result;
        // The future is waited on without draining the main loop, so this completion callback must
        // run off it; only onFeatureFlagsLoaded goes through the main loop.
        remote.reloadFeatureFlags([&](std::optional<json> flags) { result.set_value(std::move(flags)); });
        auto future = result.get_future();
        // A timeout yields the string "timed out" rather than blocking, so the failing comparison
        // prints a readable value.
        if (future.wait_for(10s) != std::future_status::ready)
            return json("timed out");
        return future.get();
    }

    std::vector<beacontest::RecordedRequest> requestsTo(const std::string& path) const
    {
        std::vector<beacontest::RecordedRequest> found;
        for (auto& request : server.requests())
            if (request.path == path)
                found.push_back(request);
        return found;
    }
};

} // namespace

// With both start-up options on, create() starts fetching by itself: first the remote
// configuration, then the flags. The per-flag form {"beta": {"enabled": true}} is announced as
// {"beta": true}.
TEST_F(RemoteConfigTest, DefaultStartFetchesTheRemoteConfigurationAndThenTheFlags)
{
    config->setRemoteConfig(true);
    config->setPreloadFeatureFlags(true);
    server.setResponder([](const beacontest::RecordedRequest& request) {
        if (request.path == "/array/bcn_flags/config") {
            // Answered a little later, so the test's callbacks are in place first.
            auto reply = Reply::withStatus(200, R"({"sessionRecording": false})");
            // Delaying only the config reply by 50ms gives the test time to register both
            // callbacks before the first result exists.
            reply.delay = 50ms;
            return reply;
        }
        return Reply::withStatus(200, R"({"flags": {"beta": {"enabled": true}}, "requestId": "r1"})");
    });
    std::optional<json> loaded;
    const auto remote = BeaconRemoteConfig::create(config, storage, api, [this] { return defaultPersonProperties; },
        BeaconRemoteConfig::Services {.mainExecutor = main, .notificationCenter = center});
    remote->setOnRemoteConfigLoaded([&](std::optional<json> response) { loaded = std::move(response); });
    remote->setOnFeatureFlagsLoaded([this](std::optional<json> flags) { notified.push_back(std::move(flags)); });
    ASSERT_TRUE(waitForNotification(1));
    // `loaded` is set only once waitForNotification has drained the main loop, which shows the
    // remote-config callback goes through it as well.
    EXPECT_EQ(loaded, (json {{"sessionRecording", false}})) << "announced on the main loop";
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/array/bcn_flags/config");
    EXPECT_EQ(requests[1].path, "/flags");
    EXPECT_EQ(notified[0], (json {{"beta", true}}));
    EXPECT_EQ(notifications, 1);
    // The configuration is kept in memory and also stored under remoteConfig, so a later instance
    // can read it back.
    EXPECT_EQ(remote->getCachedRemoteConfig(), (json {{"sessionRecording", false}}));
    EXPECT_EQ(storage->getJSON(StorageKey::remoteConfig), (json {{"sessionRecording", false}}));
}

TEST_F(RemoteConfigTest, AFailedRemoteConfigurationSkipsTheFlagsOfThisStart)
{
    config->setRemoteConfig(true);
    config->setPreloadFeatureFlags(true);
    // Every request gets 500, so the config fetch fails and the flags announcement carries no
    // value.
    server.setFallback(Reply::withStatus(500));
    const auto remote = make();
    ASSERT_TRUE(waitForNotification(1));
    EXPECT_EQ(notified[0], std::nullopt);
    EXPECT_TRUE(log.contains("[Beacon] Remote config response is missing, skipping loading flags"));
    // An empty task run through syncOnQueue returns after earlier queued work, so the request
    // count is read only after any follow-up request would have gone out.
    remote->syncOnQueue([] { });
    EXPECT_EQ(server.requestCount(), 1u) << "no flags request follows";
}

TEST_F(RemoteConfigTest, HasFeatureFlagsFalseClearsTheFlags)
{
    // Flags, requestId and evaluatedAt are stored beforehand so the test can see that
    // hasFeatureFlags false clears every one of them.
    storage->setJSON(StorageKey::enabledFeatureFlags, json {{"old", true}});
    storage->setJSON(StorageKey::requestId, "r0");
    storage->setJSON(StorageKey::evaluatedAt, 100);
    config->setRemoteConfig(true);
    config->setPreloadFeatureFlags(true);
    server.setFallback(Reply::withStatus(200, R"({"hasFeatureFlags": false})"));
    const auto remote = make();
    ASSERT_TRUE(waitForNotification(1));
    EXPECT_EQ(notified[0], json::object());
    EXPECT_TRUE(log.contains("[Beacon] hasFeatureFlags is false, clearing flags and skipping loading flags"));
    for (auto key : {StorageKey::flags, StorageKey::enabledFeatureFlags, StorageKey::enabledFeatureFlagPayloads})
        EXPECT_EQ(storage->getJSON(key), json::object());
    // requestId and evaluatedAt are removed outright, while the flag maps are reset to empty
    // objects.
    EXPECT_FALSE(storage->getData(StorageKey::requestId).has_value());
    EXPECT_FALSE(storage->getData(StorageKey::evaluatedAt).has_value());
    EXPECT_EQ(remote->getCachedFeatureFlags(), json::object());
    EXPECT_EQ(server.requestCount(), 1u);
}

// Worked example: a becomes "V" with payload "P"; b becomes false and drops its payload; c, whose
// variant is null, becomes true; d (no "enabled") and e (not an object) are left out; f keeps a
// null payload. The stale featureFlags map is replaced as a whole.
TEST(RemoteConfigNormalisation, PerFlagDetailsBecomeValuesAndPayloads)
{
    json response = {{"flags",
        {
            {"a", {{"enabled", true}, {"variant", "V"}, {"metadata", {{"payload", "P"}}}}},
            {"b", {{"enabled", false}, {"metadata", {{"payload", {{"x", 1}}}}}}},
            {"c", {{"enabled", true}, {"variant", nullptr}}},
            {"d", {{"variant", 3}}},
            {"e", "not an object"},
            {"f", {{"enabled", true}, {"metadata", {{"payload", nullptr}}}}},
        }},
        {"featureFlags", {{"stale", true}}}};
    BeaconRemoteConfig::normalizeFlagsResponse(response);
    EXPECT_EQ(response["featureFlags"], (json {{"a", "V"}, {"b", false}, {"c", true}, {"f", true}}));
    EXPECT_EQ(response["featureFlagPayloads"], (json {{"a", "P"}, {"f", nullptr}}));

    json older = {{"featureFlags", {{"x", true}}}, {"featureFlagPayloads", json::object()}};
    const json unchanged = older;
    BeaconRemoteConfig::normalizeFlagsResponse(older);
    EXPECT_EQ(older, unchanged) << "a response without \"flags\" keeps its own maps";
}

// The steps run in order, and each one starts from the state the previous step left. requestId and
// evaluatedAt are checked against the first step's values after every step.
TEST_F(RemoteConfigTest, ResponsesReplaceOrMergeAndKeepWhatTheyLack)
{
    const auto remote = make();
    struct Step {
        const char* name;
        json body;
        json flags;
        std::optional<std::string> requestId;
    };
    // Step two sets errorsWhileComputingFlags, so B is merged in and A is kept; step three has no
    // such mark, so the map is replaced by {B: "Y"}. No later body carries a requestId, so "r1"
    // stays.
    const Step steps[] = {
        {"first", {{"featureFlags", {{"A", true}, {"B", "X"}}}, {"featureFlagPayloads", json::object()},
                      {"requestId", "r1"}, {"evaluatedAt", 1700}},
            {{"A", true}, {"B", "X"}}, "r1"},
        {"merge on errors", {{"featureFlags", {{"B", "Y"}}}, {"featureFlagPayloads", json::object()},
                                {"errorsWhileComputingFlags", true}},
            {{"A", true}, {"B", "Y"}}, "r1"},
        {"replace", {{"featureFlags", {{"B", "Y"}}}, {"featureFlagPayloads", json::object()}}, {{"B", "Y"}}, "r1"},
        {"time past the 64-bit range", {{"featureFlags", {{"B", "Y"}}}, {"featureFlagPayloads", json::object()},
                                           {"evaluatedAt", std::uint64_t {1} << 63}},
            {{"B", "Y"}}, "r1"},
        {"empty flags object", {{"flags", json::object()}}, json::object(), "r1"},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(reload(*remote, step.body), step.flags) << step.name;
        EXPECT_EQ(remote->getCachedFeatureFlags(), step.flags) << step.name;
        EXPECT_EQ(storage->getJSON(StorageKey::enabledFeatureFlags), step.flags) << step.name;
        EXPECT_EQ(remote->requestId(), step.requestId) << step.name;
        EXPECT_EQ(storage->getString(StorageKey::requestId), step.requestId) << step.name;
        EXPECT_EQ(storage->getNumber(StorageKey::evaluatedAt), 1700) << step.name;
        EXPECT_EQ(remote->evaluatedAt(), 1700) << step.name;
    }
    // Every body had empty payloads, so the payload cache ends empty.
    EXPECT_EQ(remote->getCachedFeatureFlagPayloads(), json::object());
}

TEST_F(RemoteConfigTest, UnusableAnswersNeverEraseStoredFlags)
{
    const json stored = {{"kept", true}};
    // Stored before make(), so the instance starts with these flags cached; each case then checks
    // that they survive.
    storage->setJSON(StorageKey::enabledFeatureFlags, stored);
    storage->setJSON(StorageKey::enabledFeatureFlagPayloads, json::object());
    const auto remote = make();
    struct Case {
        const char* name;
        Reply reply;
        std::optional<json> callback;
        std::string line;
    };
    // A missing payload map and a 503 both give the callback nullopt. A feature_flags quota
    // instead gives it the stored flags and only logs a warning.
    const Case cases[] = {
        {"no payloads", Reply::withStatus(200, R"({"featureFlags": {"x": true}})"), std::nullopt,
            "[Beacon] Error: Flags response missing correct featureFlags format"},
        {"server error", Reply::withStatus(503), std::nullopt, "[Beacon] Error: Flags response data is nil"},
        {"quota", Reply::withStatus(200, R"({"quotaLimited": ["feature_flags"], "featureFlags": {}})"), stored,
            "[Beacon] Warning: Feature flags quota limit reached - flags could not be updated."},
    };
    for (const auto& c : cases) {
        log.clear();
        server.enqueue(c.reply);
        std::promise<std::optional<json>> result;
        remote->reloadFeatureFlags([&](std::optional<json> flags) { result.set_value(std::move(flags)); });
        auto future = result.get_future();
        ASSERT_EQ(future.wait_for(10s), std::future_status::ready) << c.name;
        EXPECT_EQ(future.get(), c.callback) << c.name;
        // Matched by prefix, so the checked line may carry more text after the shown part.
        EXPECT_FALSE(log.linesStartingWith(c.line).empty()) << c.name;
        EXPECT_EQ(storage->getJSON(StorageKey::enabledFeatureFlags), stored) << c.name;
        EXPECT_EQ(remote->getCachedFeatureFlags(), stored) << c.name;
    }
    EXPECT_EQ(reload(*remote, {{"quotaLimited", {"recordings"}}, {"featureFlags", {{"n", true}}},
                                  {"featureFlagPayloads", json::object()}}),
        (json {{"n", true}}))
        << "a quota on something else is a normal answer";
    // Three cases plus one normal reload make four announcements: [0] is the missing-payload case
    // and [2] is the quota case.
    ASSERT_TRUE(waitForNotification(4));
    EXPECT_EQ(notified[0], std::nullopt);
    EXPECT_EQ(notified[2], stored);
}

TEST_F(RemoteConfigTest, FlagRequestsCarryIdentityGroupsAndPropertiesForFlags)
{
    // Groups come from storage, not from a setter, and are sent as they are under "groups".
    storage->setJSON(StorageKey::groups, json {{"company", "acme"}});
    const auto remote = make();
    // $app_build 9 overrides the provider's 7, and "plan" is added, giving the merged
    // person_properties checked below.
    remote->mergePersonPropertiesForFlags({{"$app_build", 9}, {"plan", "pro"}});
    remote->mergeGroupPropertiesForFlags("company", {{"size", 10}});
    reload(*remote, {{"featureFlags", json::object()}, {"featureFlagPayloads", json::object()}});
    auto body = json::parse(requestsTo("/flags").back().body);
    const auto storageManager = config->storageManager();
    EXPECT_EQ(body["distinct_id"], storageManager->getDistinctId());
    EXPECT_EQ(body["$anon_distinct_id"], storageManager->getAnonymousId());
    EXPECT_EQ(body["groups"], (json {{"company", "acme"}}));
    EXPECT_EQ(body["person_properties"], (json {{"$os_name", "Debian GNU/Linux"}, {"$app_build", 9}, {"plan", "pro"}}))
        << "a property set for flags wins over the default one";
    EXPECT_EQ(body["group_properties"], (json {{"company", {{"size", 10}}}}));

    // These config changes are made after the instance exists and still affect the next request,
    // so the body is built from the config at each reload.
    config->setReuseAnonymousId(true);
    config->setSetDefaultPersonProperties(false);
    // nullopt removes the properties of every group. The empty result is persisted, and the empty
    // group_properties key is left out of the request.
    remote->removeGroupPropertiesForFlags(std::nullopt);
    reload(*remote, {{"featureFlags", json::object()}, {"featureFlagPayloads", json::object()}});
    body = json::parse(requestsTo("/flags").back().body);
    EXPECT_FALSE(body.contains("$anon_distinct_id"));
    EXPECT_FALSE(body.contains("group_properties"));
    EXPECT_EQ(body["person_properties"], (json {{"$app_build", 9}, {"plan", "pro"}}));
    EXPECT_EQ(storage->getJSON(StorageKey::groupPropertiesForFlags), json::object());
}

TEST_F(RemoteConfigTest, WithoutAnIdentityStoreNothingIsRequested)
{
    // Without a storage manager there is no identity to send, so reloadFeatureFlags answers at
    // once with nullopt.
    config->setStorageManager(nullptr);
    const auto remote = make();
    bool called = false;
    remote->reloadFeatureFlags([&](std::optional<json> flags) {
        called = true;
        EXPECT_EQ(flags, std::nullopt);
    });
    EXPECT_TRUE(called) << "the callback runs at once";
    EXPECT_TRUE(log.contains("[Beacon] No BeaconStorageManager found in config, skipping loading feature flags"));
    main->drain();
    // No announcement is posted even after draining, so this early refusal reaches only the
    // completion callback.
    EXPECT_TRUE(notified.empty());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(RemoteConfigTest, CachedValuesComeFromStorageOnceAndSurviveARestart)
{
    // All four keys are stored before make(), so every accessor below reflects what construction
    // read from storage.
    storage->setJSON(StorageKey::personPropertiesForFlags, json {{"plan", "free"}});
    storage->setJSON(StorageKey::groupPropertiesForFlags, json {{"company", {{"size", 1}}}});
    storage->setJSON(StorageKey::sessionReplay, json {{"endpoint", "/replay/"}});
    storage->setJSON(StorageKey::enabledFeatureFlags, json {{"cached", "v"}});
    const auto remote = make();
    EXPECT_EQ(remote->personPropertiesForFlags(), (json {{"plan", "free"}}));
    EXPECT_EQ(remote->groupPropertiesForFlags(), (json {{"company", {{"size", 1}}}}));
    // The stored session replay endpoint is copied into the config during construction.
    EXPECT_EQ(config->snapshotEndpoint(), "/replay/");
    EXPECT_EQ(remote->getCachedFeatureFlags(), (json {{"cached", "v"}}));
    storage->setJSON(StorageKey::enabledFeatureFlags, json {{"changed", true}});
    EXPECT_EQ(remote->getCachedFeatureFlags(), (json {{"cached", "v"}})) << "read once per instance";

    storage->setJSON(StorageKey::groupPropertiesForFlags, json {{"company", 5}});
    // The new instance reads group properties whose "company" value is 5, not an object, so it
    // discards the whole map, not just that group.
    EXPECT_EQ(make()->groupPropertiesForFlags(), json::object()) << "a group whose value is not an object voids them all";

    // The reset is persisted as an empty object, not by removing the key.
    remote->resetPersonPropertiesForFlags();
    EXPECT_EQ(storage->getJSON(StorageKey::personPropertiesForFlags), json::object());
}
