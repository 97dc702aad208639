/*
 * Tests BeaconApi against a local TestHttpServer, covering batch and snapshot uploads, flags and
 * remote-config requests. The fixture points a config at the server and gives the client a
 * ManualClock so timestamps are fixed. It also captures the client's log lines and turns each
 * callback-based call into a blocking one with a promise. Tests then compare the requests the
 * server recorded (method, path, query, headers, raw and inflated body) with the result handed to
 * the callback. Parameterised suites cover host path joining, answer statuses, regional
 * remote-config hosts and very long answers, whose memory cost is measured with PeakMemory against
 * a fixed bound.
 */
#include "beacon/BeaconApi.h"

#include "BeaconLogCapture.h"
#include "TestHttpServer.h"
#include "beacon/TimeBasedEpochGenerator.h"
#include "fixtures/PeakMemory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <future>

using beacon::BeaconApi;
using beacon::BeaconApiError;
using beacon::BeaconBatchUploadInfo;
using beacon::BeaconConfig;
using beacon::BeaconEvent;
using beacon::BeaconEventPtr;
using beacontest::Reply;
using beacontest::TestHttpServer;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Every event gets the same user, properties and timestamp (ending in .123 ms) and a fresh UUID
// from the shared generator, so two events differ only by name and uuid.
BeaconEventPtr makeEvent(const std::string& name)
{
    return std::make_shared<BeaconEvent>(name, "user-1", json{{"app_version", "1.0"}},
        platform::Clock::WallTime{std::chrono::milliseconds(1'700'000'000'123)},
        beacon::TimeBasedEpochGenerator::shared().nextUUID());
}

// Each test gets its own server, log capture and clock; the clock is never advanced here, so every
// sent_at the client writes is the same instant.
struct ApiTest : ::testing::Test {
    TestHttpServer server;
    BeaconLogCapture log;
    // The .500 ms fraction differs from the events' .123 ms, which lets a test tell the client's
    // sending time from an event's own time.
    std::shared_ptr<platform::ManualClock> clock =
        std::make_shared<platform::ManualClock>(platform::Clock::WallTime{std::chrono::milliseconds(1'700'000'000'500)});

    // The suffix is appended verbatim to the server URL, so a test can give the host a path with
    // odd slashes and check how the client joins it to an endpoint.
    std::shared_ptr<BeaconConfig> config(const std::string& hostSuffix = "")
    {
        return std::make_shared<BeaconConfig>("bcn_key", server.url() + hostSuffix);
    }
    // Tests default to a 2 s timeout so a hung request fails fast; the client's own default of 10
    // s is checked separately.
    std::unique_ptr<BeaconApi> api(std::shared_ptr<BeaconConfig> config, std::chrono::milliseconds timeout = 2s)
    {
        return std::make_unique<BeaconApi>(std::move(config), nullptr, timeout, clock);
    }

    // Blocks until the completion runs, so a client that never calls it hangs the test, and one
    // that calls it twice makes set_value throw. Capturing the promise by reference is only valid
    // because get() keeps this frame alive until the value is set.
    static BeaconBatchUploadInfo upload(BeaconApi& api, bool snapshot, std::vector<BeaconEventPtr> events)
    {
        std::promise<BeaconBatchUploadInfo> done;
        auto completion = [&done](BeaconBatchUploadInfo info) { done.set_value(std::move(info)); };
        if (snapshot) {
            api.snapshot(events, completion);
        } else {
            api.batch(events, completion);
        }
        return done.get_future().get();
    }

    using JsonResult = std::pair<std::optional<json>, std::optional<BeaconApiError>>;

    // The defaults give the barest request: no anonymous id, no groups, an empty person object and
    // no group properties; the distinct id is always "user-1".
    static JsonResult flags(BeaconApi& api, const std::optional<std::string>& anonymousId = std::nullopt,
        std::map<std::string, std::string> groups = {}, json person = json::object(),
        std::optional<json> groupProperties = std::nullopt)
    {
        std::promise<JsonResult> done;
        api.flags("user-1", anonymousId, groups, person, groupProperties,
            [&done](std::optional<json> value, std::optional<BeaconApiError> error) {
                done.set_value({std::move(value), std::move(error)});
            });
        return done.get_future().get();
    }

    // Same promise pattern as flags: exactly one of value or error is expected to come back, and
    // the pair is returned unchanged for the test to inspect.
    static JsonResult remoteConfig(BeaconApi& api)
    {
        std::promise<JsonResult> done;
        api.remoteConfig([&done](std::optional<json> value, std::optional<BeaconApiError> error) {
            done.set_value({std::move(value), std::move(error)});
        });
        return done.get_future().get();
    }
};

} // namespace

TEST_F(ApiTest, BatchPostsGzippedEventsWithItsHeaders)
{
    auto client = api(config());
    const auto first = makeEvent("app_launched");
    const auto second = makeEvent("chats_loaded");

    const auto info = upload(*client, false, {first, second});

    EXPECT_EQ(info.statusCode, 200);
    EXPECT_FALSE(info.error);
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/batch");
    EXPECT_EQ(request.query, "");
    EXPECT_EQ(request.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(request.header("User-Agent"), "zezodez-udo/3.40.0");
    EXPECT_EQ(request.header("Content-Encoding"), "gzip");
    EXPECT_EQ(request.header("Accept-Encoding"), "gzip");
    ASSERT_GE(request.rawBody.size(), 3u);
    // These are the leading bytes of a gzip stream, checked on the raw bytes before any inflating.
    // The ASSERT below stops the test before parsing when the server flagged the body.
    EXPECT_EQ(request.rawBody.substr(0, 3), std::string("\x1f\x8b\x08", 3));
    ASSERT_FALSE(request.badGzip);
    const auto body = json::parse(request.body);
    // sent_at ends in .500, the ManualClock's time, not the events' .123, so it is stamped when
    // the batch is sent. The events appear in the order given.
    EXPECT_EQ(body, (json{{"api_key", "bcn_key"}, {"batch", json::array({first->toJSON(), second->toJSON()})},
                        {"sent_at", "2023-11-14T22:13:20.500Z"}}));
    EXPECT_TRUE(log.contains("[Beacon] Events sent successfully."));
}

// An empty list is still posted, and "batch" is an empty array rather than null or missing.
TEST_F(ApiTest, AnEmptyBatchStillSendsItsBody)
{
    auto client = api(config());
    EXPECT_EQ(upload(*client, false, {}).statusCode, 200);
    EXPECT_EQ(json::parse(server.requests().at(0).body)["batch"], json::array());
}

// suffix is appended to the server URL; batchPath is the request path the server must see.
struct HostPath {
    const char* suffix;
    const char* batchPath;
};

// gtest uses this to name a parameter in failure messages instead of dumping its bytes.
[[maybe_unused]] static void PrintTo(const HostPath& value, std::ostream* out)
{
    *out << value.suffix;
}

class ApiHostPath : public ApiTest, public ::testing::WithParamInterface<HostPath> {};

TEST_P(ApiHostPath, JoinsTheHostPathAndTheEndpointWithOneSlash)
{
    auto client = api(config(GetParam().suffix));
    EXPECT_EQ(upload(*client, false, {makeEvent("e")}).statusCode, 200);
    EXPECT_EQ(server.requests().at(0).path, GetParam().batchPath);
}

// "" and "/" both give "/batch", and "//ingest//" gives "/ingest/batch", so runs of slashes on
// either side of the host path collapse to one.
INSTANTIATE_TEST_SUITE_P(Hosts, ApiHostPath,
    ::testing::Values(HostPath{"", "/batch"}, HostPath{"/", "/batch"}, HostPath{"/ingest/", "/ingest/batch"},
        HostPath{"/ingest", "/ingest/batch"}, HostPath{"//ingest//", "/ingest/batch"}));

// Snapshots go to "/s/" by default. The endpoint is changed on the shared config after the client
// exists, and the next upload uses it, so the client reads the config on each request.
TEST_F(ApiTest, SnapshotPostsABareArrayCarryingTheKeyToItsEndpoint)
{
    auto cfg = config();
    auto client = api(cfg);
    const auto event = makeEvent("$snapshot");

    EXPECT_EQ(upload(*client, true, {event}).statusCode, 200);
    cfg->setSnapshotEndpoint("/replay//in");
    EXPECT_EQ(upload(*client, true, {event}).statusCode, 200);

    const auto requests = server.requests();
    EXPECT_EQ(requests[0].path, "/s/");
    // "/replay//in" arrives as "/replay/in": doubled slashes inside the endpoint collapse too.
    EXPECT_EQ(requests[1].path, "/replay/in");
    EXPECT_EQ(requests[0].header("Content-Encoding"), "gzip");
    // The key is written onto the event object itself, not only into the body sent.
    EXPECT_EQ(event->apiKey, "bcn_key");
    const auto body = json::parse(requests[0].body);
    ASSERT_TRUE(body.is_array());
    EXPECT_EQ(body[0]["api_key"], "bcn_key");
    EXPECT_EQ(body[0]["uuid"], event->uuid.uuidString());
    EXPECT_TRUE(log.contains("[Beacon] Snapshots sent successfully."));
}

// reply is what the server answers, status the statusCode expected, logLine a line that must
// appear in the log.
struct UploadAnswer {
    const char* name;
    Reply reply;
    std::optional<int> status;
    const char* logLine;
};

[[maybe_unused]] static void PrintTo(const UploadAnswer& value, std::ostream* out)
{
    *out << value.name;
}

class ApiUploadAnswer : public ApiTest, public ::testing::WithParamInterface<UploadAnswer> {};

TEST_P(ApiUploadAnswer, ReportsTheStatusAndLogsTheAnswer)
{
    server.enqueue(GetParam().reply);
    auto client = api(config());

    const auto info = upload(*client, false, {makeEvent("e")});

    EXPECT_EQ(info.statusCode, GetParam().status);
    EXPECT_FALSE(info.error);
    EXPECT_TRUE(log.contains(GetParam().logLine)) << ::testing::PrintToString(log.lines());
}

// A non-2xx status is not an error: info.error stays empty and statusCode carries it. The body is
// quoted only when it parses as a JSON object, so HTML and the array "[1]" both log "nil".
INSTANTIATE_TEST_SUITE_P(Answers, ApiUploadAnswer,
    ::testing::Values(UploadAnswer{"NoContent", Reply::withStatus(204, ""), 204, "[Beacon] Events sent successfully."},
        UploadAnswer{"BadRequestWithObject", Reply::withStatus(400, R"({"error":"bad"})"), 400,
            R"([Beacon] Error sending events to batch API: status: 400, body: {"error":"bad"}.)"},
        UploadAnswer{"ServerErrorNotJson", Reply::withStatus(500, "<html>oops</html>"), 500,
            "[Beacon] Error sending events to batch API: status: 500, body: nil."},
        UploadAnswer{"ArrayBodyIsNotAnObject", Reply::withStatus(503, "[1]"), 503,
            "[Beacon] Error sending events to batch API: status: 503, body: nil."}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing listens on the unused port, so there is no status. The transport error text is returned
// and repeated in the log.
TEST_F(ApiTest, AnUploadWithoutAnswerHasNoStatusButTheError)
{
    auto cfg = std::make_shared<BeaconConfig>("bcn_key", "http://127.0.0.1:" + std::to_string(TestHttpServer::unusedPort()));
    auto client = api(cfg);

    const auto info = upload(*client, false, {makeEvent("e")});

    EXPECT_FALSE(info.statusCode);
    ASSERT_TRUE(info.error);
    EXPECT_TRUE(log.contains("[Beacon] Error calling the batch API: " + *info.error + "."));
}

// The server waits 5 s and the timeout is 200 ms; finishing under 3 s shows the given timeout was
// used, not the 10 s default.
TEST_F(ApiTest, TheTimeoutIsTheOneGiven)
{
    server.enqueue(Reply::delayed(5s));
    auto client = api(config(), 200ms);
    const auto started = std::chrono::steady_clock::now();

    const auto info = upload(*client, false, {makeEvent("e")});

    EXPECT_FALSE(info.statusCode);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_EQ(BeaconApi(config()).defaultTimeout(), 10s);
}

// After the 308 the second request carries byte-for-byte the same compressed body as the first.
TEST_F(ApiTest, UploadsFollowRedirectsWithTheirBody)
{
    server.setResponder([&](const beacontest::RecordedRequest& request) {
        return request.path == "/batch" ? Reply::redirect(308, server.url() + "/v2/batch") : Reply::withStatus(200);
    });
    auto client = api(config());

    EXPECT_EQ(upload(*client, false, {makeEvent("e")}).statusCode, 200);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].path, "/v2/batch");
    EXPECT_EQ(requests[1].rawBody, requests[0].rawBody);
}

// The client reuses the config's session object rather than copying it. Building the client
// already replaces its headers, dropping X-Old.
TEST_F(ApiTest, SessionConfigurationHeadersAreReplacedInPlace)
{
    auto cfg = config();
    auto session = std::make_shared<beacon::UrlSessionConfiguration>();
    session->setHttpAdditionalHeaders({{"X-Old", "1"}});
    cfg->setUrlSessionConfiguration(session);
    auto client = api(cfg);

    EXPECT_EQ(client->sessionConfig(), session);
    EXPECT_EQ(session->httpAdditionalHeaders(),
        (beacon::UrlSessionConfiguration::Headers{
            {"Content-Type", "application/json; charset=utf-8"}, {"User-Agent", "zezodez-udo/3.40.0"}}));
    upload(*client, false, {makeEvent("e")});
    // The upload grows the header set to four entries, and the dropped header never reaches the
    // server.
    EXPECT_EQ(session->httpAdditionalHeaders().size(), 4u);
    EXPECT_FALSE(server.requests().at(0).header("X-Old"));
}

// Flags go as plain JSON: no gzip either way, with the fixed query "v=2&config=true". "groups" is
// sent even when empty.
TEST_F(ApiTest, FlagsPostsPlainJsonWithTheQuery)
{
    server.enqueue(Reply::withStatus(200, R"({"featureFlags":{"a":true}})"));
    auto client = api(config());

    const auto [value, error] = flags(*client);

    EXPECT_EQ(value, json::parse(R"({"featureFlags":{"a":true}})"));
    EXPECT_FALSE(error);
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/flags");
    EXPECT_EQ(request.query, "v=2&config=true");
    EXPECT_FALSE(request.header("Content-Encoding"));
    EXPECT_FALSE(request.header("Accept-Encoding"));
    EXPECT_EQ(request.header("User-Agent"), "zezodez-udo/3.40.0");
    EXPECT_EQ(json::parse(request.rawBody), (json{{"api_key", "bcn_key"}, {"distinct_id", "user-1"}, {"groups", json::object()}}));
    EXPECT_TRUE(log.contains("[Beacon] Flags called successfully."));
}

// Evaluation contexts are read from the config per call. The second call clears them and passes
// nullopt or empty objects, which drops all four optional keys while "groups" stays.
TEST_F(ApiTest, FlagsBodyCarriesTheOptionalFieldsOnlyWhenTheyHoldSomething)
{
    auto cfg = config();
    cfg->setEvaluationContexts(std::vector<std::string>{"web"});
    auto client = api(cfg);

    flags(*client, "anon-1", {{"company", "acme"}}, json{{"plan", "pro"}}, json{{"company", {{"size", 3}}}});
    cfg->setEvaluationContexts(std::vector<std::string>{});
    flags(*client, std::nullopt, {}, json::object(), json::object());

    const auto full = json::parse(server.requests().at(0).rawBody);
    EXPECT_EQ(full["$anon_distinct_id"], "anon-1");
    EXPECT_EQ(full["groups"], (json{{"company", "acme"}}));
    EXPECT_EQ(full["person_properties"], (json{{"plan", "pro"}}));
    EXPECT_EQ(full["group_properties"], (json{{"company", {{"size", 3}}}}));
    EXPECT_EQ(full["evaluation_contexts"], json::array({"web"}));
    const auto bare = json::parse(server.requests().at(1).rawBody);
    for (const auto* key : {"$anon_distinct_id", "person_properties", "group_properties", "evaluation_contexts"}) {
        EXPECT_FALSE(bare.contains(key)) << key;
    }
    EXPECT_TRUE(bare.contains("groups"));
}

// Three answers, three outcomes. A JSON array with 200 yields neither value nor error. Unparsable
// JSON yields invalidResponse and one parse log line. A 500 yields a status error whose
// description quotes the object body.
TEST_F(ApiTest, FlagsAnswersThatAreNotADictionary)
{
    auto client = api(config());

    server.enqueue(Reply::withStatus(200, "[1,2]"));
    const auto array = flags(*client);
    EXPECT_FALSE(array.first);
    EXPECT_FALSE(array.second);

    server.enqueue(Reply::withStatus(200, "{not json"));
    const auto invalid = flags(*client);
    EXPECT_FALSE(invalid.first);
    ASSERT_TRUE(invalid.second);
    EXPECT_EQ(invalid.second->kind, BeaconApiError::Kind::invalidResponse);
    EXPECT_EQ(log.linesStartingWith("[Beacon] Error parsing the flags response: ").size(), 1u);

    server.enqueue(Reply::withStatus(500, R"({"detail":"down"})"));
    const auto failed = flags(*client);
    EXPECT_FALSE(failed.first);
    ASSERT_TRUE(failed.second);
    EXPECT_EQ(failed.second->kind, BeaconApiError::Kind::status);
    EXPECT_EQ(failed.second->description,
        R"(Error calling flags API: status: 500, body: {"detail":"down"}. (Beacon/BeaconApi:264))");
    EXPECT_TRUE(log.contains(R"([Beacon] Error calling flags API: status: 500, body: {"detail":"down"}.)"));
}

// With no server there is no value, and the error kind is transport, not status.
TEST_F(ApiTest, FlagsWithoutAnAnswerReportTheTransportError)
{
    auto cfg = std::make_shared<BeaconConfig>("bcn_key", "http://127.0.0.1:" + std::to_string(TestHttpServer::unusedPort()));
    auto client = api(cfg);
    const auto [value, error] = flags(*client);
    EXPECT_FALSE(value);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, BeaconApiError::Kind::transport);
    EXPECT_TRUE(log.contains("[Beacon] Error calling the flags API: " + error->description + "."));
}

// host is the configured host, url the request URL expected for remote config.
struct RemoteHost {
    const char* host;
    const char* url;
};

[[maybe_unused]] static void PrintTo(const RemoteHost& value, std::ostream* out)
{
    *out << value.host;
}

// Not based on ApiTest: only the request is built and inspected, never sent, so no server is
// needed.
class ApiRemoteConfigHost : public ::testing::TestWithParam<RemoteHost> {};

TEST_P(ApiRemoteConfigHost, UsesTheAssetsHostOfARegionalHost)
{
    BeaconApi client(std::make_shared<BeaconConfig>("bcn_key", GetParam().host));
    const auto request = client.remoteConfigRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(request->url, GetParam().url);
    EXPECT_TRUE(request->body.empty());
    EXPECT_EQ(request->timeout, 10s);
}

// A bare regional host gets "-assets" added to its first label. With a trailing slash, a path or
// any other host, the host is kept and "/array/<key>/config" is appended.
INSTANTIATE_TEST_SUITE_P(Hosts, ApiRemoteConfigHost,
    ::testing::Values(RemoteHost{"https://us.i.beacon.example", "https://us-assets.i.beacon.example/array/bcn_key/config"},
        RemoteHost{"https://eu.i.beacon.example", "https://eu-assets.i.beacon.example/array/bcn_key/config"},
        RemoteHost{"https://us.i.beacon.example/", "https://us.i.beacon.example/array/bcn_key/config"},
        RemoteHost{"https://eu.i.beacon.example/ingest", "https://eu.i.beacon.example/ingest/array/bcn_key/config"},
        RemoteHost{"http://127.0.0.1:8719", "http://127.0.0.1:8719/array/bcn_key/config"}));

// Two queued replies answer the two calls in order; the 404 body is quoted in the error
// description.
TEST_F(ApiTest, RemoteConfigGetsTheDictionary)
{
    server.enqueue(Reply::withStatus(200, R"({"sessionRecording":false})"));
    server.enqueue(Reply::withStatus(404, R"({"type":"missing"})"));
    auto client = api(config());

    const auto found = remoteConfig(*client);
    const auto missing = remoteConfig(*client);

    EXPECT_EQ(found.first, json::parse(R"({"sessionRecording":false})"));
    EXPECT_FALSE(found.second);
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/array/bcn_key/config");
    EXPECT_FALSE(request.header("Accept-Encoding"));
    EXPECT_TRUE(log.contains("[Beacon] Remote config called successfully."));
    EXPECT_FALSE(missing.first);
    ASSERT_TRUE(missing.second);
    EXPECT_EQ(missing.second->description,
        R"(Error calling the remote config API: status: 404, body: {"type":"missing"}. (Beacon/BeaconApi:303))");
}

// With debug off, a failed upload, flags and remote config write no log line at all.
TEST_F(ApiTest, NothingIsPrintedWithoutDebug)
{
    beacon::setDebugEnabled(false);
    server.enqueue(Reply::withStatus(500));
    auto client = api(config());
    upload(*client, false, {makeEvent("e")});
    flags(*client);
    remoteConfig(*client);
    EXPECT_TRUE(log.lines().empty());
}

// Answers far longer than the client keeps. The server makes them while sending, so the memory they
// would cost is the client's alone.
struct LongAnswer {
    const char* name;
    // Builds the reply for the status a case asks for, so one answer shape serves every status.
    std::function<Reply(int status)> reply;
};

[[maybe_unused]] static void PrintTo(const LongAnswer& value, std::ostream* out)
{
    *out << value.name;
}

namespace {

// 64 MiB is 16 times the 4194304 bytes (4 MiB) the client keeps, so keeping an answer whole would
// blow the limit.
constexpr std::size_t kLongAnswerBytes = 64 * 1024 * 1024;
// What one request may add to the peak: the kept part of an answer (at most 4 MiB) and the smaller
// buffers it outgrew, which the allocator may keep. Keeping any of the answers whole takes well over
// a hundred MiB (over a GiB once parsed). The sanitizers make the same work look bigger: AddressSanitizer
// keeps freed blocks (the test server's too) in quarantine, ThreadSanitizer adds shadow memory.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kPeakGrowthLimit = 64 * 1024 * 1024;
#elif defined(__SANITIZE_THREAD__)
constexpr std::size_t kPeakGrowthLimit = 96 * 1024 * 1024;
#else
constexpr std::size_t kPeakGrowthLimit = 24 * 1024 * 1024;
#endif

// HugeBody and GzipBomb are bounded at 64 MiB (the bomb only once inflated); EndlessBody never
// ends, so only a client that stops reading can finish.
const LongAnswer kHugeBody{"HugeBody", [](int status) { return Reply::hugeJsonArray(status, kLongAnswerBytes); }};
const LongAnswer kGzipBomb{"GzipBomb", [](int status) { return Reply::gzipBomb(status, kLongAnswerBytes); }};
const LongAnswer kEndlessBody{"EndlessBody", [](int status) { return Reply::endlessJsonArray(status); }};

// Prints the growth in MiB and whether the high-water mark could be reset, so each case's cost
// shows in the test output.
void reportPeak(const char* what, const fixtures::PeakMemory& peak)
{
    std::printf("%s: peak memory growth %.1f MiB%s\n", what, static_cast<double>(peak.growth()) / (1024 * 1024),
        peak.reset() ? "" : " (high-water mark not reset)");
}

class ApiLongUploadAnswer : public ApiTest, public ::testing::WithParamInterface<LongAnswer> {};
class ApiLongJsonAnswer : public ApiTest, public ::testing::WithParamInterface<LongAnswer> {};

} // namespace

// For uploads only the status counts. The log line leaves out the body even for a 500, unlike
// shorter answers, and info.error stays empty.
TEST_P(ApiLongUploadAnswer, IsJudgedByItsStatusAloneInBoundedMemory)
{
    const std::pair<int, const char*> cases[] = {
        {500, "[Beacon] Error sending events to batch API: status: 500."},
        {200, "[Beacon] Events sent successfully."},
    };
    // Each case gets a new client and a cleared log, so exactly one line is expected.
    for (const auto& [status, line] : cases) {
        server.enqueue(GetParam().reply(status));
        auto client = api(config());
        log.clear();
        // Measurement starts after the client is built, so only the request and its answer count
        // towards the limit.
        const fixtures::PeakMemory peak;

        const auto info = upload(*client, false, {makeEvent("e")});

        reportPeak(("upload answered " + std::to_string(status)).c_str(), peak);
        EXPECT_EQ(info.statusCode, status);
        EXPECT_FALSE(info.error);
        EXPECT_EQ(log.lines(), std::vector<std::string>{line});
        EXPECT_LT(peak.growth(), kPeakGrowthLimit);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ApiLongUploadAnswer, ::testing::Values(kHugeBody, kGzipBomb, kEndlessBody),
    [](const auto& info) { return std::string(info.param.name); });

// Only the uploads ask for a compressed answer, so a gzip bomb is no threat to these two.
TEST_P(ApiLongJsonAnswer, IsABadAnswerToFlagsAndRemoteConfigurationWithoutItsBodyQuoted)
{
    // 4194304 bytes is 4 MiB, the most the client keeps of an answer; this text replaces the body
    // in errors and logs.
    const std::string cut = "the answer is longer than 4194304 bytes";
    struct Case {
        bool flags;
        int status;
        std::string description;
        std::vector<std::string> lines;
    };
    // A 200 is logged as a success before its body is judged, then the parse failure follows.
    // Error statuses give a description without the body.
    const Case cases[] = {
        {true, 200, cut, {"[Beacon] Flags called successfully.", "[Beacon] Error parsing the flags response: " + cut}},
        {true, 500, "Error calling flags API: status: 500. (Beacon/BeaconApi:264)",
            {"[Beacon] Error calling flags API: status: 500."}},
        {false, 200, cut,
            {"[Beacon] Remote config called successfully.", "[Beacon] Error parsing the remote config response: " + cut}},
        {false, 503, "Error calling the remote config API: status: 503. (Beacon/BeaconApi:303)",
            {"[Beacon] Error calling the remote config API: status: 503."}},
    };
    // Unlike the upload test, one client serves all four cases, so nothing kept from one long
    // answer may pile up across them.
    auto client = api(config());
    for (const auto& c : cases) {
        const auto what = std::string(c.flags ? "flags" : "remote configuration") + " answered " + std::to_string(c.status);
        server.enqueue(GetParam().reply(c.status));
        log.clear();
        const fixtures::PeakMemory peak;

        const auto [value, error] = c.flags ? flags(*client) : remoteConfig(*client);

        reportPeak(what.c_str(), peak);
        EXPECT_LT(peak.growth(), kPeakGrowthLimit) << what;
        EXPECT_FALSE(value) << what;
        ASSERT_TRUE(error) << what;
        EXPECT_EQ(error->kind, c.status == 200 ? BeaconApiError::Kind::invalidResponse : BeaconApiError::Kind::status);
        EXPECT_EQ(error->description, c.description);
        EXPECT_EQ(log.lines(), c.lines);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ApiLongJsonAnswer, ::testing::Values(kHugeBody, kEndlessBody),
    [](const auto& info) { return std::string(info.param.name); });
