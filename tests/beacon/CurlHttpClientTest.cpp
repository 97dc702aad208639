/*
 * Exercises CurlHttpClient against a local TestHttpServer. Each test queues or scripts replies on
 * the server and sends a request through the client's asynchronous send. It then checks both the
 * HttpResponse handed to the completion and what the server recorded. sendAndWait turns the
 * callback into a blocking call through a promise, and post builds the JSON POST that most tests
 * share. The cases cover body and header passing, gzip decoding, the response size limit,
 * redirects, transport faults, destruction with requests in flight or waiting, completions that
 * throw or destroy the client, and the cap of poolSize requests running at once.
 */
#include "beacon/CurlHttpClient.h"

#include "TestHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <vector>

using beacon::CurlHttpClient;
using beacon::HttpRequest;
using beacon::HttpResponse;
using beacontest::Reply;
using beacontest::TestHttpServer;
using namespace std::chrono_literals;

namespace {

// Blocks the caller until the client runs the completion. The lambda captures the promise by
// reference, which holds only because future.get() cannot return before set_value has run. A
// client that never completes hangs the test here.
HttpResponse sendAndWait(beacon::HttpClient& client, HttpRequest request)
{
    std::promise<HttpResponse> promise;
    auto future = promise.get_future();
    client.send(std::move(request), [&promise](HttpResponse response) { promise.set_value(std::move(response)); });
    return future.get();
}

// Builds the POST most tests send, with a 2-second timeout so that a stuck transfer ends with an
// error instead of hanging. Tests that need a shorter or longer limit overwrite timeout
// afterwards.
HttpRequest post(const std::string& url, std::string body)
{
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = std::move(body);
    request.headers = {{"Content-Type", "application/json; charset=utf-8"}, {"User-Agent", "agent/1.0"}};
    request.timeout = 2s;
    return request;
}

} // namespace

TEST(CurlHttpClient, PostsTheBodyAndHeadersAndReturnsTheAnswer)
{
    TestHttpServer server;
    server.enqueue(Reply::withStatus(201, R"({"ok":true})"));
    CurlHttpClient client;

    // A 5000-byte body checks that the whole payload arrives and not just a first chunk. The part
    // after '?' must be recorded as the query, apart from the path.
    const auto response = sendAndWait(client, post(server.url() + "/batch?v=2", std::string(5000, 'a')));

    ASSERT_EQ(response.statusCode, 201);
    EXPECT_FALSE(response.error);
    EXPECT_EQ(response.body, R"({"ok":true})");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/batch");
    EXPECT_EQ(requests[0].query, "v=2");
    EXPECT_EQ(requests[0].rawBody, std::string(5000, 'a'));
    EXPECT_EQ(requests[0].header("User-Agent"), "agent/1.0");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json; charset=utf-8");
    // Neither header was set on the request, so the client must add no Expect and no
    // Accept-Encoding header of its own.
    EXPECT_FALSE(requests[0].header("Expect"));
    EXPECT_FALSE(requests[0].header("Accept-Encoding"));
}

TEST(CurlHttpClient, AskingForGzipDecodesACompressedAnswer)
{
    TestHttpServer server;
    const std::string big(20000, 'z');
    // A 20000-character run of 'z' makes an answer worth compressing. It must come back decoded
    // and equal byte for byte.
    server.enqueue(Reply::withStatus(200, "{\"text\":\"" + big + "\"}"));
    CurlHttpClient client;
    auto request = post(server.url() + "/batch", "{}");
    request.headers.emplace_back("Accept-Encoding", "gzip");

    const auto response = sendAndWait(client, request);

    ASSERT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, "{\"text\":\"" + big + "\"}");
    // The caller's Accept-Encoding header reaches the server unchanged.
    EXPECT_EQ(server.requests().at(0).header("Accept-Encoding"), "gzip");
}

TEST(CurlHttpClient, GetSendsNoBody)
{
    TestHttpServer server;
    CurlHttpClient client;
    // Only url and timeout are set and the method is left as it defaults. The server must still
    // see a GET with an empty body.
    HttpRequest request;
    request.url = server.url() + "/array/key/config";
    request.timeout = 2s;

    const auto response = sendAndWait(client, request);

    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(server.requests().at(0).method, "GET");
    EXPECT_EQ(server.requests().at(0).rawBody, "");
}

TEST(CurlHttpClient, KeepsABodyUpToTheLimitAndCutsALongerOne)
{
    TestHttpServer server;
    CurlHttpClient client;
    // Each pair is a body length and whether it must be cut. With maxResponseBytes at 1000, a
    // 1000-byte body is kept whole and a 1001-byte body is cut.
    const std::pair<std::size_t, bool> cases[] = {{1000, false}, {1001, true}};
    for (const auto& [length, cut] : cases) {
        server.enqueue(Reply::withStatus(503, std::string(length, 'x')));
        auto request = post(server.url() + "/batch", "{}");
        request.maxResponseBytes = 1000;

        const auto response = sendAndWait(client, request);

        EXPECT_EQ(response.statusCode, 503) << length;
        EXPECT_FALSE(response.error) << length;
        EXPECT_EQ(response.bodyCut, cut) << length;
        // A cut body comes back empty, not shortened to its first 1000 bytes. The status is still
        // reported and no error is set. The 503 shows the limit applies to error answers too.
        EXPECT_EQ(response.body, cut ? "" : std::string(length, 'x')) << length;
    }
}

// The test parameter is the HTTP status used for the redirect.
class CurlHttpClientRedirect : public ::testing::TestWithParam<int> {};

TEST_P(CurlHttpClientRedirect, PostFollowsTheRedirectWithItsBody)
{
    TestHttpServer server;
    // A request to /old/batch gets a redirect with the parameter's status, pointing to /new/batch.
    // Every other path gets 200.
    server.setResponder([&](const beacontest::RecordedRequest& request) {
        if (request.path == "/old/batch") {
            return Reply::redirect(GetParam(), server.url() + "/new/batch");
        }
        return Reply::withStatus(200);
    });
    CurlHttpClient client;

    const auto response = sendAndWait(client, post(server.url() + "/old/batch", "payload"));

    EXPECT_EQ(response.statusCode, 200);
    const auto requests = server.requests();
    // Exactly two requests arrive: the original and the one that follows the redirect. For every
    // status, 301, 302 and 303 included, the second request must stay a POST and carry the same
    // body.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].path, "/new/batch");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].rawBody, "payload");
}

INSTANTIATE_TEST_SUITE_P(Statuses, CurlHttpClientRedirect, ::testing::Values(301, 302, 303, 307, 308));

// One transport fault: a name for test output and a factory for the server's reply.
struct TransportFault {
    const char* name;
    std::function<Reply()> reply;
};

// Lets GoogleTest print a case by its name instead of its raw bytes.
[[maybe_unused]] static void PrintTo(const TransportFault& value, std::ostream* out)
{
    *out << value.name;
}

class CurlHttpClientFault : public ::testing::TestWithParam<TransportFault> {};

TEST_P(CurlHttpClientFault, NoAnswerGivesNoStatusAndAnError)
{
    TestHttpServer server;
    server.enqueue(GetParam().reply());
    CurlHttpClient client;
    auto request = post(server.url() + "/batch", "{}");
    // 300 ms is far below the 3-second delayed reply, so the TimedOut case can only end through
    // the client's own timeout.
    request.timeout = 300ms;

    const auto started = std::chrono::steady_clock::now();
    const auto response = sendAndWait(client, request);

    EXPECT_FALSE(response.statusCode);
    EXPECT_TRUE(response.error);
    // Five seconds is well above the 300 ms timeout, so a client that ignored the timeout would
    // fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

// The name generator appends each fault's name to the test name, for example .../TimedOut.
INSTANTIATE_TEST_SUITE_P(Faults, CurlHttpClientFault,
                         ::testing::Values(TransportFault{"TimedOut", [] { return Reply::delayed(3s); }},
                                           TransportFault{"DroppedMidBody", [] { return Reply::dropped(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CurlHttpClient, RefusedConnectionGivesNoStatus)
{
    CurlHttpClient client;
    const auto response =
        sendAndWait(client, post("http://127.0.0.1:" + std::to_string(TestHttpServer::unusedPort()) + "/batch", "{}"));
    EXPECT_FALSE(response.statusCode);
    EXPECT_TRUE(response.error);
}

TEST(CurlHttpClient, MalformedUrlGivesNoStatus)
{
    CurlHttpClient client;
    // An ftp URL must end in an error without a status rather than a transfer.
    const auto response = sendAndWait(client, post("ftp://127.0.0.1/batch", "{}"));
    EXPECT_FALSE(response.statusCode);
    EXPECT_TRUE(response.error);
}

TEST(CurlHttpClient, DestroyingTheClientAbortsRequestsInFlightAndStillCompletesThem)
{
    TestHttpServer server;
    // Every request is held for 20 s, so the request is still in flight when the client is
    // destroyed.
    server.setFallback(Reply::delayed(20s));
    std::promise<HttpResponse> promise;
    auto future = promise.get_future();
    auto client = std::make_unique<CurlHttpClient>();
    auto request = post(server.url() + "/batch", "{}");
    // 30 s keeps the request's own timeout from ending it before the destruction does.
    request.timeout = 30s;
    client->send(request, [&promise](HttpResponse response) { promise.set_value(std::move(response)); });
    // Waits until the server has the request, so destruction happens mid-transfer and not before
    // the transfer starts.
    ASSERT_TRUE(server.waitForRequests(1));

    const auto started = std::chrono::steady_clock::now();
    // reset must abort the transfer within 5 s and run the completion before it returns. The
    // zero-wait ready check below confirms this.
    client.reset();

    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    ASSERT_EQ(future.wait_for(0s), std::future_status::ready);
    EXPECT_FALSE(future.get().statusCode);
}

TEST(CurlHttpClient, ACompletionMayDestroyTheClient)
{
    TestHttpServer server;
    auto client = std::make_unique<CurlHttpClient>();
    std::promise<void> done;
    // The completion destroys the very client that is calling it. done is set only after reset, so
    // the test ends only once that destructor, called from inside the completion, has returned.
    client->send(post(server.url() + "/batch", "{}"), [&](HttpResponse) {
        client.reset();
        done.set_value();
    });
    done.get_future().wait();
    EXPECT_EQ(client, nullptr);
}

TEST(CurlHttpClient, AThrowingCompletionDoesNotEndTheProcess)
{
    TestHttpServer server;
    CurlHttpClient client;
    std::promise<void> called;
    // The completion signals first and then throws. The client must contain the exception and go
    // on serving.
    client.send(post(server.url() + "/batch", "{}"), [&](HttpResponse) {
        called.set_value();
        throw std::runtime_error("boom");
    });
    called.get_future().wait();
    // A second request still works after the first completion threw.
    EXPECT_EQ(sendAndWait(client, post(server.url() + "/batch", "{}")).statusCode, 200);
}

TEST(CurlHttpClient, RunsAtMostThePoolsRequestsAtOnceAndTheRestInTurn)
{
    TestHttpServer server;
    // A 30 ms delay on every answer keeps requests overlapping long enough for the server to count
    // how many run at once.
    server.setFallback(Reply::delayed(30ms));
    CurlHttpClient client;
    // Three times the pool size, so two pool-sized rounds of requests have to wait for a free
    // slot.
    constexpr int kRequests = 3 * static_cast<int>(CurlHttpClient::poolSize);
    std::vector<std::future<HttpResponse>> answers;
    std::vector<std::shared_ptr<std::promise<HttpResponse>>> promises;
    for (int i = 0; i < kRequests; ++i) {
        // Each promise is shared with its completion because it must outlive the loop iteration
        // that sends it.
        auto promise = std::make_shared<std::promise<HttpResponse>>();
        answers.push_back(promise->get_future());
        client.send(post(server.url() + "/batch", std::to_string(i)),
                    [promise](HttpResponse response) { promise->set_value(std::move(response)); });
    }

    for (auto& answer : answers) {
        EXPECT_EQ(answer.get().statusCode, 200);
    }
    // The server never saw more than poolSize /batch requests at the same time.
    EXPECT_LE(server.maxConcurrentRequests("/batch"), static_cast<int>(CurlHttpClient::poolSize));
    // Waiting requests start oldest first: the last one to arrive was among the last sent.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), static_cast<std::size_t>(kRequests));
    // Each body is its send index. If waiting requests started newest first, an early index could
    // arrive last. With a pool of 4 and 12 requests, the last arrival must be index 8 or above.
    EXPECT_GE(std::stoi(requests.back().rawBody), kRequests - static_cast<int>(CurlHttpClient::poolSize));
}

TEST(CurlHttpClient, DestroyingTheClientAnswersTheRequestsStillWaiting)
{
    TestHttpServer server;
    server.setFallback(Reply::delayed(20s));
    std::atomic<int> answered{0};
    std::atomic<int> withStatus{0};
    auto client = std::make_unique<CurlHttpClient>();
    // Three more than the pool holds, so three requests are still waiting inside the client when
    // it is destroyed.
    const int total = static_cast<int>(CurlHttpClient::poolSize) + 3;
    for (int i = 0; i < total; ++i) {
        auto request = post(server.url() + "/batch", "{}");
        request.timeout = 30s;
        client->send(request, [&](HttpResponse response) {
            withStatus += response.statusCode ? 1 : 0;
            ++answered;
        });
    }
    // Waits for the pool's requests to reach the server, so the remaining three are known to be
    // queued.
    ASSERT_TRUE(server.waitForRequests(CurlHttpClient::poolSize));

    client.reset();

    // The destructor must answer every request, running or waiting, and none with a status. The
    // three waiting requests must never have been sent.
    EXPECT_EQ(answered.load(), total);
    EXPECT_EQ(withStatus.load(), 0);
    EXPECT_EQ(server.requestCount(), CurlHttpClient::poolSize);
}
