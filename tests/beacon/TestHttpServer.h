#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace beacontest {

// One request as it reached the server.
struct RecordedRequest {
    std::string method;
    std::string path;
    // Raw query text after "?", empty when there is none.
    std::string query;
    // Header names as sent; look-ups through header() ignore case.
    std::vector<std::pair<std::string, std::string>> headers;
    // Body bytes exactly as they came over the wire.
    std::string rawBody;
    // The body after gunzip when it came with "Content-Encoding: gzip", else the raw body.
    std::string body;
    // Set when a gzip body was not a whole, valid gzip member.
    bool badGzip = false;

    std::optional<std::string> header(const std::string& name) const;
};

// How the server answers one request.
struct Reply {
    int status = 200;
    std::string body = "{}";
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    // Waited before answering; a stopping server cuts it short.
    std::chrono::milliseconds delay{0};
    // Announce the body's length, send half of it and close the connection.
    bool dropMidBody = false;
    // When set, the body is `body`, then `repeated` `repeats` times, then `tail`, with its length announced;
    // without `repeats` it is `body` and `repeated` over and over (chunked) until the client stops reading
    // or the server stops. It is made while it is sent, so a huge answer costs the test process no memory.
    std::optional<std::string> repeated;
    std::optional<std::size_t> repeats;
    std::string tail;

    static Reply withStatus(int status, std::string body = "{}");
    // "[" followed by "0," for about `bytes` bytes and "0]"; the body is generated while it is sent.
    static Reply hugeJsonArray(int status, std::size_t bytes);
    // A JSON array of about `bytes` bytes once inflated, sent gzip-compressed (about a thousandth of that).
    static Reply gzipBomb(int status, std::size_t bytes);
    // A JSON array that never ends.
    static Reply endlessJsonArray(int status);
    static Reply delayed(std::chrono::milliseconds delay, int status = 200);
    static Reply dropped();
    static Reply redirect(int status, std::string location);
};

// An HTTP server on 127.0.0.1 at a free port, inside the test process, that records every request and
// answers as scripted. It keeps a ledger of the event uuids found in the bodies it received.
class TestHttpServer {
public:
    using Responder = std::function<Reply(const RecordedRequest&)>;

    // Listens on `port`, or on a free one when it is 0.
    explicit TestHttpServer(int port = 0);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string url() const;

    // Replies used one per request, in order, before the fallback.
    void enqueue(Reply reply);
    // The answer once the scripted replies are used up (200 "{}" at first).
    void setFallback(Reply reply);
    // Decides every answer itself; scripted replies and fallback are then ignored. Runs under the server's
    // lock, so it must not call back into the server.
    void setResponder(Responder responder);

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    // Waits (really, but only as long as needed) until at least `count` requests have arrived.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // Event uuids of every received body, in arrival order, repeats included.
    std::vector<std::string> ledger() const;
    // How often each uuid arrived.
    std::map<std::string, int> ledgerCounts() const;
    bool waitForUuids(const std::vector<std::string>& uuids, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // Most requests to `path` being handled at the same moment so far.
    int maxConcurrentRequests(const std::string& path) const;

    // A port on 127.0.0.1 where nothing listens (for refused connections).
    static int unusedPort();

private:
    Reply nextReply(const RecordedRequest& request);
    void waitOrStop(std::chrono::milliseconds delay);

    std::unique_ptr<httplib::Server> server_;
    std::thread listener_;
    int port_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    std::deque<Reply> scripted_;
    Reply fallback_;
    Responder responder_;
    std::vector<RecordedRequest> requests_;
    std::vector<std::string> ledger_;
    std::map<std::string, int> inFlight_;
    std::map<std::string, int> maxInFlight_;
};

// Gunzips one whole gzip member; no value when the input is not one.
std::optional<std::string> gunzip(const std::string& compressed);

} // namespace beacontest
