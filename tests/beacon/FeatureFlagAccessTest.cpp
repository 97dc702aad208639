/*
 * Tests how the SDK reads, reports and reloads feature flags through a clienttest::Client harness.
 * The harness serves flag responses, counts flags requests and records the events the SDK
 * produces. A table of cases checks that each distinct value of a flag is reported once as a
 * $feature_flag_called event. Further tests check what a report carries, how cached values,
 * variants and payloads are read and decoded, which operations send a flags request, and which
 * person and group properties travel with it. Two tests drive setup against the real server, and
 * one runs readers against reloads and resets.
 */
#include "ClientTestSupport.h"

#include "beacon/BeaconContext.h"
#include "beacon/BeaconFeatureFlagResult.h"
#include "beacon/BeaconStorage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using beacon::BeaconFeatureFlagResult;
using beacon::FeatureFlagValue;
using beacon::Properties;
using nlohmann::json;
using Key = beacon::BeaconStorage::StorageKey;

namespace {

// The log capture is declared before the client, so it is built first and destroyed last, spanning
// the client's whole life.
struct FlagsTest : ::testing::Test {
    BeaconLogCapture log;
    clienttest::Client client;
};

using Reports = std::vector<std::pair<std::string, json>>;

// One table row: what the test does, in order, and the reports that must follow.
struct DedupCase {
    const char* name;
    // Runs against a client that is already started. expected lists every (key, value) report in
    // order.
    std::function<void(clienttest::Client&)> steps;
    Reports expected;
};

class ReportDeduplication : public FlagsTest, public ::testing::WithParamInterface<DedupCase> {};

// Reads the flag the given number of times through getFeatureFlag, a read form that reports.
void readTimes(beacon::BeaconSDK& sdk, const std::string& key, int times)
{
    for (int i = 0; i < times; ++i)
        sdk.getFeatureFlag(key);
}

} // namespace

TEST_P(ReportDeduplication, ReportsEachValueOfAFlagOnce)
{
    // The client is started before the steps, so every step runs against a set-up SDK.
    client.start();
    GetParam().steps(client);
    EXPECT_EQ(client.reports(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportDeduplication,
    ::testing::Values(
        DedupCase {"SameValueTenTimes",
            [](auto& c) {
                c.serveAndReload({{"a", true}});
                readTimes(*c.sdk, "a", 10);
            },
            {{"a", true}}},
        DedupCase {"ValueChangesAndComesBack",
            [](auto& c) {
                // false, then true, then false again, with only two reports. The record keeps
                // every value seen for a key, not just the last.
                c.serveAndReload({{"a", false}});
                readTimes(*c.sdk, "a", 2);
                c.serveAndReload({{"a", true}});
                readTimes(*c.sdk, "a", 2);
                c.serveAndReload({{"a", false}});
                readTimes(*c.sdk, "a", 2);
            },
            {{"a", false}, {"a", true}}},
        DedupCase {"VariantsEachOnce",
            [](auto& c) {
                // Variants are deduplicated by value the same way: red, blue, red gives two
                // reports.
                c.serveAndReload({{"a", "red"}});
                c.sdk->getFeatureFlag("a");
                c.serveAndReload({{"a", "blue"}});
                c.sdk->getFeatureFlag("a");
                c.serveAndReload({{"a", "red"}});
                c.sdk->getFeatureFlag("a");
            },
            {{"a", "red"}, {"a", "blue"}}},
        DedupCase {"MissingFlagReportedOnceAsNull", [](auto& c) { readTimes(*c.sdk, "nowhere", 3); },
            {{"nowhere", nullptr}}},
        DedupCase {"KeysAreSeparate",
            [](auto& c) {
                // Separate keys each get their own report, even with the same value.
                c.serveAndReload({{"a", true}, {"b", true}});
                readTimes(*c.sdk, "a", 2);
                readTimes(*c.sdk, "b", 2);
            },
            {{"a", true}, {"b", true}}},
        DedupCase {"EveryReadFormSharesTheRecord",
            [](auto& c) {
                // isFeatureEnabled, getFeatureFlag and getFeatureFlagResult share one record, so
                // three reads of an unchanged red flag give a single report.
                c.serveAndReload({{"a", "red"}});
                c.sdk->isFeatureEnabled("a");
                c.sdk->getFeatureFlag("a");
                c.sdk->getFeatureFlagResult("a");
            },
            {{"a", "red"}}},
        DedupCase {"PayloadReadsNeverReport",
            [](auto& c) {
                // Payload reads report nothing, even with reporting enabled in the configuration
                // and for a missing key.
                c.serveAndReload({{"a", true}}, {{"a", "{}"}});
                c.config->setSendFeatureFlagEvent(true);
                c.sdk->getFeatureFlagPayload("a");
                c.sdk->getFeatureFlagPayload("missing");
            },
            {}},
        DedupCase {"ConfigurationOffButAskedFor",
            [](auto& c) {
                // With reporting turned off in the configuration, asking explicitly with true
                // still yields a report. The two reads together give exactly one.
                c.config->setSendFeatureFlagEvent(false);
                c.serveAndReload({{"a", true}});
                c.sdk->isFeatureEnabled("a");
                c.sdk->isFeatureEnabled("a", true);
            },
            {{"a", true}}},
        DedupCase {"ReadWithoutReportingDoesNotCount",
            [](auto& c) {
                // A read with reporting turned off does not mark the value as reported, so the
                // plain read after it still reports.
                c.serveAndReload({{"a", true}});
                c.sdk->isFeatureEnabled("a", false);
                c.sdk->isFeatureEnabled("a");
            },
            {{"a", true}}},
        DedupCase {"ResetReportsAgain",
            [](auto& c) {
                // reset clears the record, so the same value is reported a second time.
                c.serveAndReload({{"a", true}});
                c.sdk->getFeatureFlag("a");
                c.sdk->reset();
                c.sdk->getFeatureFlag("a");
            },
            {{"a", true}, {"a", true}}},
        DedupCase {"OptedOutReadStillCountsAsReported",
            [](auto& c) {
                // The opted-out read sends nothing but is recorded, so the read after optIn adds
                // nothing. Only the read after reset, which cleared the record, yields the single
                // expected report.
                c.serveAndReload({{"a", true}});
                c.sdk->optOut();
                EXPECT_TRUE(c.sdk->isFeatureEnabled("a"));
                c.sdk->optIn();
                c.sdk->isFeatureEnabled("a");
                c.sdk->reset();
                c.sdk->isFeatureEnabled("a");
            },
            {{"a", true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlagsTest, ReportCarriesTheResponseDetails)
{
    // checkout has a variant, a described reason and metadata. beta is disabled, with only a
    // reason code and empty metadata. plain has nothing but enabled.
    client.serveResponse({
        {"requestId", "req-1"},
        {"evaluatedAt", 1'700'000'123},
        {"flags",
            {
                {"checkout", {{"key", "checkout"}, {"enabled", true}, {"variant", "fast"},
                                 {"reason", {{"code", "condition_match"}, {"description", "Matched condition set 1"}}},
                                 {"metadata", {{"id", 7}, {"version", 3}, {"payload", "{\"steps\":2}"}}}}},
                {"beta", {{"enabled", false}, {"reason", {{"code", "no_condition_match"}}}, {"metadata", json::object()}}},
                {"plain", {{"enabled", true}}},
            }},
    });
    auto& sdk = client.start();
    client.reload();

    sdk.getFeatureFlag("checkout");
    sdk.getFeatureFlag("beta");
    sdk.getFeatureFlag("plain");
    sdk.getFeatureFlag("unknown");

    const auto events = client.eventsNamed("$feature_flag_called");
    ASSERT_EQ(events.size(), 4u);
    // Keeps only properties starting with $feature_flag, so the comparisons ignore the event's
    // other properties, $feature/... included.
    const auto own = [](const beacon::BeaconEvent& event) {
        json picked = json::object();
        for (const auto& [key, value] : event.properties.items())
            if (key.rfind("$feature_flag", 0) == 0)
                picked[key] = value;
        return picked;
    };
    EXPECT_EQ(own(events[0]),
        (json {{"$feature_flag", "checkout"}, {"$feature_flag_response", "fast"}, {"$feature_flag_request_id", "req-1"},
            {"$feature_flag_evaluated_at", 1'700'000'123}, {"$feature_flag_reason", "Matched condition set 1"},
            {"$feature_flag_id", 7}, {"$feature_flag_version", 3}}));
    // beta's reason has a code but no description, and its metadata is empty. Reason, id and
    // version are therefore present as null.
    EXPECT_EQ(own(events[1]),
        (json {{"$feature_flag", "beta"}, {"$feature_flag_response", false}, {"$feature_flag_request_id", "req-1"},
            {"$feature_flag_evaluated_at", 1'700'000'123}, {"$feature_flag_reason", nullptr},
            {"$feature_flag_id", nullptr}, {"$feature_flag_version", nullptr}}));
    // With no reason or metadata at all, plain's report omits those three keys instead of setting
    // them to null.
    EXPECT_EQ(own(events[2]),
        (json {{"$feature_flag", "plain"}, {"$feature_flag_response", true}, {"$feature_flag_request_id", "req-1"},
            {"$feature_flag_evaluated_at", 1'700'000'123}}));
    // An unknown key reports a null response but still carries the request id and evaluation time
    // of the last response.
    EXPECT_EQ(own(events[3]),
        (json {{"$feature_flag", "unknown"}, {"$feature_flag_response", nullptr}, {"$feature_flag_request_id", "req-1"},
            {"$feature_flag_evaluated_at", 1'700'000'123}}));
    // The report is an ordinary event: it carries the flags of the moment as well.
    EXPECT_EQ(events[0].properties.at("$feature/checkout"), "fast");
    // Only enabled flags are listed as active, so beta is left out.
    EXPECT_EQ(events[0].properties.at("$active_feature_flags"), (json {"checkout", "plain"}));
}

TEST_F(FlagsTest, ReportFallsBackToTheStoredRequestIdAndEvaluationTime)
{
    {
        // Writes flags, a request id and an evaluation time straight into storage before start.
        // The inner scope destroys this storage object before the SDK opens the same
        // configuration.
        beacon::BeaconStorage storage(*client.config);
        storage.setJSON(Key::enabledFeatureFlags, json {{"a", true}});
        storage.setJSON(Key::requestId, "stored-request");
        storage.setJSON(Key::evaluatedAt, 1234);
    }
    auto& sdk = client.start();
    EXPECT_TRUE(sdk.isFeatureEnabled("a"));
    const auto events = client.eventsNamed("$feature_flag_called");
    ASSERT_EQ(events.size(), 1u);
    // No flags request was made, so the report takes the stored values.
    EXPECT_EQ(events[0].properties.at("$feature_flag_request_id"), "stored-request");
    EXPECT_EQ(events[0].properties.at("$feature_flag_evaluated_at"), 1234);
}

TEST_F(FlagsTest, WithoutAnyRequestTheRequestIdIsEmpty)
{
    auto& sdk = client.start();
    sdk.getFeatureFlag("a");
    const auto events = client.eventsNamed("$feature_flag_called");
    ASSERT_EQ(events.size(), 1u);
    // With no response ever received, the request id is the empty string and the evaluation time
    // is left out.
    EXPECT_EQ(events[0].properties.at("$feature_flag_request_id"), "");
    EXPECT_FALSE(events[0].properties.contains("$feature_flag_evaluated_at"));
}

namespace {

// The expected answer of each read form for one key. value is what getFeatureFlag returns, and
// hasResult says whether getFeatureFlagResult returns anything.
struct ReadCase {
    const char* key;
    bool enabled;
    std::optional<FeatureFlagValue> value;
    std::optional<std::string> variant;
    bool hasResult;
};

} // namespace

TEST_F(FlagsTest, ReadsAnswerFromTheCache)
{
    auto& sdk = client.start();
    client.serveAndReload({{"variant", "blue"}, {"on", true}, {"off", false}, {"number", 3}});

    // A number is neither a variant nor true, so it reads as disabled with the value false. A
    // missing key yields no value and no result.
    for (const auto& c : {
             ReadCase {"variant", true, FeatureFlagValue(std::string("blue")), "blue", true},
             ReadCase {"on", true, FeatureFlagValue(true), std::nullopt, true},
             ReadCase {"off", false, FeatureFlagValue(false), std::nullopt, true},
             ReadCase {"number", false, FeatureFlagValue(false), std::nullopt, true},
             ReadCase {"missing", false, std::nullopt, std::nullopt, false},
         }) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(sdk.isFeatureEnabled(c.key), c.enabled);
        EXPECT_EQ(sdk.getFeatureFlag(c.key), c.value);
        const auto result = sdk.getFeatureFlagResult(c.key);
        ASSERT_EQ(result.has_value(), c.hasResult);
        if (result) {
            EXPECT_EQ(result->key(), c.key);
            EXPECT_EQ(result->enabled(), c.enabled);
            EXPECT_EQ(result->variant(), c.variant);
        }
    }
}

namespace {

struct Theme {
    std::string color;
    int size = 0;
};

// Lets nlohmann's get_to fill a Theme. at throws when color or size is missing, and payloadAs
// turns that into an empty result.
void from_json(const json& value, Theme& theme)
{
    value.at("color").get_to(theme.color);
    value.at("size").get_to(theme.size);
}

} // namespace

TEST_F(FlagsTest, PayloadsComeParsedAndDecode)
{
    auto& sdk = client.start();
    // The payloads are JSON text, an already-parsed object, a bare literal, a quoted string, text
    // that is not JSON, and nothing at all for none.
    client.serveAndReload(
        {{"objectText", true}, {"object", true}, {"bare", true}, {"quoted", true}, {"broken", true}, {"none", true}},
        {{"objectText", R"({"color":"red","size":2})"}, {"object", {{"color", "green"}, {"size", 5}}},
            {"bare", "true"}, {"quoted", "\"hello\""}, {"broken", "not json"}});

    EXPECT_EQ(sdk.getFeatureFlagPayload("objectText"), (json {{"color", "red"}, {"size", 2}}));
    EXPECT_EQ(sdk.getFeatureFlagPayload("object"), (json {{"color", "green"}, {"size", 5}}));
    EXPECT_EQ(sdk.getFeatureFlagPayload("bare"), json(true));
    EXPECT_EQ(sdk.getFeatureFlagPayload("quoted"), json("hello"));
    // Text that does not parse comes back as a JSON string and logs exactly one parse error.
    EXPECT_EQ(sdk.getFeatureFlagPayload("broken"), json("not json"));
    EXPECT_EQ(sdk.getFeatureFlagPayload("none"), std::nullopt);
    EXPECT_EQ(sdk.getFeatureFlagPayload("missing"), std::nullopt);
    EXPECT_EQ(log.linesStartingWith("[Beacon] Error parsing the object not json: ").size(), 1u);

    const auto theme = sdk.getFeatureFlagResult("objectText")->payloadAs<Theme>();
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->color, "red");
    EXPECT_EQ(theme->size, 2);
    EXPECT_FALSE(sdk.getFeatureFlagResult("broken")->payloadAs<Theme>());
    // broken's payload is the string itself, so it decodes as std::string. bare parsed to true, so
    // it decodes as bool but not as a string.
    EXPECT_EQ(sdk.getFeatureFlagResult("broken")->payloadAs<std::string>(), "not json");
    EXPECT_EQ(sdk.getFeatureFlagResult("bare")->payloadAs<bool>(), true);
    EXPECT_FALSE(sdk.getFeatureFlagResult("bare")->payloadAs<std::string>());
    EXPECT_FALSE(sdk.getFeatureFlagResult("none")->payloadAs<Theme>());
}

TEST_F(FlagsTest, APayloadTextNestedTooDeepStaysText)
{
    auto& sdk = client.start();
    // A million levels of nesting must not be parsed. The payload comes back as the original text.
    const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
    client.serveAndReload({{"deep", true}}, {{"deep", deep}});

    EXPECT_EQ(sdk.getFeatureFlagPayload("deep"), json(deep));
}

TEST(FeatureFlagResultPayload, DecodesOnlyWhatFits)
{
    // Builds a result that holds the given payload directly, with no server response involved.
    const auto with = [](json payload) { return BeaconFeatureFlagResult("k", true, std::nullopt, std::move(payload)); };
    EXPECT_EQ(with(json {{"color", "red"}}).payload(), (json {{"color", "red"}}));
    EXPECT_FALSE(with(json {{"color", "red"}}).payloadAs<Theme>()) << "a missing member fails the decoding";
    EXPECT_EQ(with(json {1, 2, 3}).payloadAs<std::vector<int>>(), (std::vector<int> {1, 2, 3}));
    EXPECT_FALSE(with(json {1, "two"}).payloadAs<std::vector<int>>());
    EXPECT_EQ(with(json(300)).payloadAs<int>(), 300);
    // 300 does not fit in int8_t, so decoding must fail rather than wrap. -1 into unsigned and 2.5
    // into int fail the same way.
    EXPECT_FALSE(with(json(300)).payloadAs<std::int8_t>()) << "no wrapping around";
    EXPECT_FALSE(with(json(-1)).payloadAs<unsigned>());
    EXPECT_FALSE(with(json(2.5)).payloadAs<int>());
    EXPECT_EQ(with(json(2.5)).payloadAs<double>(), 2.5);
    EXPECT_FALSE(with(json("5")).payloadAs<int>()) << "a text is not decoded";
    EXPECT_EQ(with(json {{"any", 1}}).payloadAs<json>(), (json {{"any", 1}}));
    // A result without a payload decodes to nothing, even when asked for json.
    EXPECT_FALSE(BeaconFeatureFlagResult("k", true, std::nullopt, std::nullopt).payloadAs<json>());
}

TEST_F(FlagsTest, BeforeSetupAndAfterCloseReadsAnswerNothing)
{
    auto& sdk = client.start();
    client.serveAndReload({{"a", true}}, {{"a", "{}"}});
    // The recorder is cleared after close, so only events from the reads below could show.
    sdk.close();
    client.recorder.clear();

    // Both the closed instance and the shared one must answer nothing and record no event.
    for (auto* target : {&sdk, &beacon::BeaconSDK::shared()}) {
        EXPECT_FALSE(target->isFeatureEnabled("a"));
        EXPECT_EQ(target->getFeatureFlag("a"), std::nullopt);
        EXPECT_EQ(target->getFeatureFlagResult("a"), std::nullopt);
        EXPECT_EQ(target->getFeatureFlagPayload("a"), std::nullopt);
    }
    EXPECT_TRUE(client.recorder.events().empty());
}

TEST_F(FlagsTest, PersonAndGroupPropertiesTravelWithTheFlagsRequest)
{
    auto& sdk = client.start();
    // The second call merges: plan becomes team and seats is added. false suppresses the reload,
    // so no flags request goes out until reload.
    sdk.setPersonPropertiesForFlags(Properties {{"plan", "pro"}}, false);
    sdk.setPersonPropertiesForFlags(Properties {{"seats", 4}, {"plan", "team"}}, false);
    sdk.setGroupPropertiesForFlags("company", Properties {{"size", 10}}, false);
    sdk.setGroupPropertiesForFlags("project", Properties {{"name", "recaps"}}, false);
    EXPECT_EQ(client.http->flagsRequests(), 0);
    client.reload();

    auto body = client.flagsBodies().back();
    EXPECT_EQ(body["person_properties"]["plan"], "team");
    EXPECT_EQ(body["person_properties"]["seats"], 4);
    EXPECT_EQ(body["group_properties"],
        (json {{"company", {{"size", 10}}}, {"project", {{"name", "recaps"}}}}));

    sdk.resetGroupPropertiesForFlags("company", false);
    // Resetting one group type removes only that group, and resetting person properties removes
    // plan.
    sdk.resetPersonPropertiesForFlags(false);
    client.reload();
    body = client.flagsBodies().back();
    EXPECT_FALSE(body.contains("person_properties") && body["person_properties"].contains("plan"));
    EXPECT_EQ(body["group_properties"], (json {{"project", {{"name", "recaps"}}}}));

    // Resetting all groups leaves group_properties out of the body entirely.
    sdk.resetGroupPropertiesForFlags(false);
    client.reload();
    EXPECT_FALSE(client.flagsBodies().back().contains("group_properties"));
}

namespace {

// Forwards to the harness's publisher and runs `onRegister` when the session
// manager registers for the app becoming active: a moment inside setup, after
// the context is built and before setup returns.
class RegistrationHook final : public beacon::AppLifecyclePublishing {
public:
    // Wraps another publisher. Only onDidBecomeActive runs the hook, and it does so before passing
    // the callback on.
    RegistrationHook(std::shared_ptr<beacon::AppLifecyclePublishing> inner, std::function<void()> onRegister)
        : inner_(std::move(inner))
        , onRegister_(std::move(onRegister))
    {
    }
    beacon::RegistrationTokenPtr onDidBecomeActive(Callback callback) override
    {
        onRegister_();
        return inner_->onDidBecomeActive(std::move(callback));
    }
    beacon::RegistrationTokenPtr onDidEnterBackground(Callback callback) override
    {
        return inner_->onDidEnterBackground(std::move(callback));
    }
    beacon::RegistrationTokenPtr onDidFinishLaunching(Callback callback) override
    {
        return inner_->onDidFinishLaunching(std::move(callback));
    }

private:
    std::shared_ptr<beacon::AppLifecyclePublishing> inner_;
    std::function<void()> onRegister_;
};

} // namespace

TEST(FirstFlagsRequest, SentWhileSetupFinishesCarriesTheDefaultPersonProperties)
{
    BeaconLogCapture log;
    sdktest::SdkHarness harness;
    auto http = std::make_shared<clienttest::CountingHttpClient>();
    auto config = harness.config();
    config->setDebug(true);
    config->setRemoteConfig(true);
    config->setPreloadFeatureFlags(true);
    // The remote configuration, which lets the flags load, arrives only once setup
    // has built its context; setup then waits for the flags request before it returns.
    std::atomic<bool> contextBuilt {false};
    // Holds the /config answer until setup has built its context. The hook then waits for the
    // flags request, so that request goes out while setup is still running.
    harness.server.setResponder([&](const beacontest::RecordedRequest& request) {
        if (request.path.find("/config") != std::string::npos) {
            EXPECT_TRUE(sdktest::waitUntil([&] { return contextBuilt.load(); }));
        }
        return beacontest::Reply::withStatus(200, R"({"featureFlags":{},"featureFlagPayloads":{}})");
    });
    auto services = harness.services();
    services.httpClient = http;
    // Runs inside setup when it registers for activation. It marks the context as built, which
    // releases the /config answer, then blocks setup until one flags request has been counted.
    services.lifecyclePublisher = std::make_shared<RegistrationHook>(harness.lifecycle, [&] {
        contextBuilt = true;
        EXPECT_TRUE(sdktest::waitUntil([&] { return http->flagsRequests() == 1; }));
    });
    auto sdk = beacon::BeaconSDK::with(config, std::move(services));
    // Two requests are expected: the remote configuration and the flags request.
    ASSERT_TRUE(harness.server.waitForRequests(2));

    std::optional<json> body;
    // Keeps the body of the last /flags request. Parsing with exceptions off yields a discarded
    // value on bad input instead of throwing.
    for (const auto& request : harness.server.requests())
        if (request.path.rfind("/flags", 0) == 0)
            body = json::parse(request.body, nullptr, false);
    ASSERT_TRUE(body && body->contains("person_properties")) << (body ? body->dump() : "no flags request");
    // The first flags request must already carry the context's default person properties. No call
    // may have been refused because setup was incomplete.
    EXPECT_EQ((*body)["person_properties"], sdk->context()->thePersonPropertiesContext());
    EXPECT_FALSE(log.contains("[Beacon] Beacon method was called without `setup` being complete. Call wil be ignored."));
    sdk->close();
    // Drains the main queue after close and clears the responder, whose captures refer to this
    // stack frame.
    harness.main->drain();
    harness.server.setResponder({});
}

namespace {

struct ReloadCase {
    const char* name;
    std::function<void(beacon::BeaconSDK&)> operation;
    // How many flags requests the operation must cause.
    int requests;
};

class FlagReloads : public FlagsTest, public ::testing::WithParamInterface<ReloadCase> {};

// NaN property values are dropped. When every property of a call is dropped, no reload follows.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST_P(FlagReloads, FollowTheOperation)
{
    auto& sdk = client.start();
    // Counts only requests made after start, so any sent during setup are excluded.
    const int before = client.http->flagsRequests();
    GetParam().operation(sdk);
    EXPECT_EQ(client.http->flagsRequests() - before, GetParam().requests);
}

INSTANTIATE_TEST_SUITE_P(Operations, FlagReloads,
    ::testing::Values(
        ReloadCase {"PersonPropertiesReload",
            [](auto& sdk) { sdk.setPersonPropertiesForFlags(Properties {{"plan", "pro"}}); }, 1},
        ReloadCase {"PersonPropertiesWithoutReload",
            [](auto& sdk) { sdk.setPersonPropertiesForFlags(Properties {{"plan", "pro"}}, false); }, 0},
        ReloadCase {"PersonPropertiesAllDropped",
            [](auto& sdk) { sdk.setPersonPropertiesForFlags(Properties {{"bad", kNaN}}); }, 0},
        ReloadCase {"GroupPropertiesAllDropped",
            [](auto& sdk) { sdk.setGroupPropertiesForFlags("company", Properties {{"bad", kNaN}}); }, 0},
        ReloadCase {"GroupPropertiesReload",
            [](auto& sdk) { sdk.setGroupPropertiesForFlags("company", Properties {{"size", 2}}); }, 1},
        ReloadCase {"ResetUnknownGroupTypeStillReloads", [](auto& sdk) { sdk.resetGroupPropertiesForFlags("none"); },
            1},
        ReloadCase {"ResetAllGroups", [](auto& sdk) { sdk.resetGroupPropertiesForFlags(); }, 1},
        ReloadCase {"ResetPersonProperties", [](auto& sdk) { sdk.resetPersonPropertiesForFlags(); }, 1},
        ReloadCase {"ResetPersonPropertiesWithoutReload", [](auto& sdk) { sdk.resetPersonPropertiesForFlags(false); },
            0},
        ReloadCase {"ReadsNeverReload",
            [](auto& sdk) {
                sdk.isFeatureEnabled("a");
                sdk.getFeatureFlagPayload("a");
            },
            0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlagsTest, ResetGroupOfUnknownTypeRewritesTheStoredMapUnchanged)
{
    auto& sdk = client.start();
    sdk.setGroupPropertiesForFlags("company", Properties {{"size", 10}}, false);
    const auto file = client.sdk->storage()->url(Key::groupPropertiesForFlags);
    // The stored group map file is deleted. A reset of an unknown type must then write the
    // in-memory map back unchanged.
    std::filesystem::remove(file);
    sdk.resetGroupPropertiesForFlags("nobody", false);
    EXPECT_EQ(client.sdk->storage()->getJSON(Key::groupPropertiesForFlags), (json {{"company", {{"size", 10}}}}));
}

TEST_F(FlagsTest, FlagsAndPayloadsFromTheServerEndToEnd)
{
    // With remote config and preloading on, the /config request must come first and the flags
    // request second.
    client.config->setRemoteConfig(true);
    client.config->setPreloadFeatureFlags(true);
    client.serveRemoteConfig({{"hasFeatureFlags", true}});
    client.serveResponse({
        {"requestId", "req-e2e"},
        {"flags",
            {
                {"recap-layout", {{"enabled", true}, {"variant", "cards"},
                                     {"metadata", {{"id", 11}, {"version", 1}, {"payload", R"({"columns":3})"}}}}},
                {"emoji-stats", {{"enabled", true}}},
                {"old-ui", {{"enabled", false}}},
            }},
    });
    int announcements = 0;
    // Counts didReceiveFeatureFlags notifications. The wait below drains the main queue on every
    // poll so notifications queued there are delivered.
    const auto observer = client.harness.center->addObserver(
        std::string(beacon::BeaconSDK::didReceiveFeatureFlags), nullptr, [&](const auto&) { ++announcements; });

    auto& sdk = client.start();
    ASSERT_TRUE(sdktest::waitUntil([&] {
        client.harness.main->drain();
        return announcements > 0;
    }));
    const auto requests = client.harness.server.requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/array/bcn_test/config");
    EXPECT_EQ(requests[1].path, "/flags");

    EXPECT_EQ(sdk.getFeatureFlag("recap-layout"), FeatureFlagValue(std::string("cards")));
    EXPECT_TRUE(sdk.isFeatureEnabled("emoji-stats"));
    EXPECT_FALSE(sdk.isFeatureEnabled("old-ui"));
    EXPECT_EQ(sdk.getFeatureFlagPayload("recap-layout"), (json {{"columns", 3}}));

    // The reports reach the server like any event.
    sdk.flush();
    // Waits for a /batch request that contains a report, then looks up recap-layout's report
    // across all batches.
    ASSERT_TRUE(sdktest::waitUntil([&] {
        for (const auto& request : client.harness.server.requests())
            if (request.path == "/batch" && request.body.find("$feature_flag_called") != std::string::npos)
                return true;
        return false;
    }));
    json sent;
    for (const auto& request : client.harness.server.requests())
        if (request.path == "/batch") {
            const auto body = json::parse(request.body);
            for (const auto& event : body.at("batch"))
                if (event["event"] == "$feature_flag_called" && event["properties"]["$feature_flag"] == "recap-layout")
                    sent = event["properties"];
        }
    EXPECT_EQ(sent["$feature_flag_response"], "cards");
    EXPECT_EQ(sent["$feature_flag_request_id"], "req-e2e");
    EXPECT_EQ(sent["$feature_flag_id"], 11);
    // The sent report also carries the current flag value as $feature/recap-layout.
    EXPECT_EQ(sent["$feature/recap-layout"], "cards");
}

// Flag reads from many threads while responses are processed and while reset()
// runs; the thread sanitizer build checks these for data races.
TEST_F(FlagsTest, ReadsRaceResponsesAndResetsSafely)
{
    auto& sdk = client.start();
    client.serveAndReload({{"a", true}, {"b", "x"}}, {{"b", R"({"n":1})"}});

    // Four readers loop until stop. wrong counts a value for b that is neither served variant, or
    // a payload that is not an object.
    std::atomic<bool> stop {false};
    std::atomic<int> wrong {0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                const auto b = sdk.getFeatureFlag("b");
                if (b && *b != FeatureFlagValue(std::string("x")) && *b != FeatureFlagValue(std::string("y")))
                    ++wrong;
                sdk.isFeatureEnabled("a");
                if (const auto result = sdk.getFeatureFlagResult("b"); result && result->payload()
                    && !result->payload()->is_object())
                    ++wrong;
                sdk.getFeatureFlagPayload("a");
            }
        });
    }
    // Twelve rounds alternate between two flag sets, with reset on every third round (0, 3, 6 and
    // 9).
    for (int round = 0; round < 12; ++round) {
        if (round % 2 == 0)
            client.serveAndReload({{"a", false}, {"b", "y"}}, {{"b", R"({"n":2})"}});
        else
            client.serveAndReload({{"a", true}, {"b", "x"}}, {{"b", R"({"n":1})"}});
        if (round % 3 == 0)
            sdk.reset();
    }
    stop = true;
    for (auto& reader : readers)
        reader.join();
    // No reader ever saw a value that belongs to neither served set.
    EXPECT_EQ(wrong.load(), 0);
    // Every value was reported, each once per identity.
    EXPECT_GE(client.reports().size(), 4u);
}
