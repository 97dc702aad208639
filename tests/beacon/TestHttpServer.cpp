#include "TestHttpServer.h"

#include "fixtures/UnusedPort.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace beacontest {

namespace {

// Carries the client's Content-Encoding past the server library, which would otherwise inflate the
// body before we could see the bytes that were sent.
constexpr const char* kStashedEncoding = "X-Test-Server-Stashed-Content-Encoding";

// Parses without exceptions, so invalid JSON is simply ignored. It accepts a top-level array or an
// object with a "batch" array, and takes only string uuid fields of object entries. For
// {"batch":[{"uuid":"a"},{"x":1}]} it appends just "a".
void collectUuids(const std::string& body, std::vector<std::string>& out)
{
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded()) {
        return;
    }
    const nlohmann::json* events = nullptr;
    if (json.is_array()) {
        events = &json;
    } else if (json.is_object() && json.contains("batch") && json["batch"].is_array()) {
        events = &json["batch"];
    }
    if (events == nullptr) {
        return;
    }
    for (const auto& event : *events) {
        if (event.is_object() && event.contains("uuid") && event["uuid"].is_string()) {
            out.push_back(event["uuid"].get<std::string>());
        }
    }
}

} // namespace

// Inflates the input in 16384-byte steps, appending whatever each step produces. It succeeds only
// if the gzip stream ended and no input bytes are left over. A truncated body, or extra bytes
// after the stream, gives nullopt.
std::optional<std::string> gunzip(const std::string& compressed)
{
    z_stream stream{};
    // 16 + 15: a gzip wrapper only; a zlib or raw stream is refused.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        return std::nullopt;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    char buffer[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        // Bytes produced this step are the buffer size minus the output space left unused.
        out.append(buffer, sizeof buffer - stream.avail_out);
        if (status == Z_BUF_ERROR && stream.avail_in == 0) {
            break;
        }
    }
    // For example, a valid gzip member followed by stray bytes reaches Z_STREAM_END but leaves
    // avail_in above zero, so it is refused.
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole) {
        return std::nullopt;
    }
    return out;
}

// Header names match case-insensitively, and the first match wins.
std::optional<std::string> RecordedRequest::header(const std::string& name) const
{
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

Reply Reply::withStatus(int status, std::string body)
{
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

namespace {

// "0,0,0,...": the repeated part of the huge JSON arrays.
std::string zeroes(std::size_t bytes)
{
    // Fills with commas, then overwrites every even index with '0'. Six bytes give "0,0,0,". For
    // an even length like kRepeatedBytes the text ends in a comma, so chunks can be joined back to
    // back and closed by "0]".
    std::string text(bytes, ',');
    for (std::size_t i = 0; i < text.size(); i += 2) {
        text[i] = '0';
    }
    return text;
}

constexpr std::size_t kRepeatedBytes = 16384;

} // namespace

// Head "[", a repeated chunk, then tail "0]"; repeats rounds bytes down to whole chunks. Asking
// for 40000 bytes gives 2 repeats: 1 + 32768 + 2 = 32771 bytes of valid JSON.
Reply Reply::hugeJsonArray(int status, std::size_t bytes)
{
    Reply reply = withStatus(status, "[");
    reply.repeated = zeroes(kRepeatedBytes);
    reply.repeats = bytes / kRepeatedBytes;
    reply.tail = "0]";
    return reply;
}

// Leaves repeats unset, which makes the handler stream chunks with no set length.
Reply Reply::endlessJsonArray(int status)
{
    Reply reply = withStatus(status, "[");
    reply.repeated = zeroes(kRepeatedBytes);
    return reply;
}

// Compresses the same "[" + chunks + "0]" layout that hugeJsonArray streams, at best compression
// and with a gzip wrapper (window bits plus 16). The result is a small body that inflates to about
// `bytes`. Chunks are added while a whole one still fits: for 40000 bytes that is two, since a
// third would reach 49152.
Reply Reply::gzipBomb(int status, std::size_t bytes)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::string compressed;
    char buffer[16384];
    // Keeps calling deflate while it fills the whole output buffer, since more output may be
    // pending. Z_FINISH on the last input flushes the gzip trailer.
    const auto feed = [&](const std::string& input, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream.avail_in = static_cast<uInt>(input.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            compressed.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    const auto chunk = zeroes(kRepeatedBytes);
    feed("[", Z_NO_FLUSH);
    for (std::size_t sent = 0; sent + kRepeatedBytes <= bytes; sent += kRepeatedBytes) {
        feed(chunk, Z_NO_FLUSH);
    }
    feed("0]", Z_FINISH);
    deflateEnd(&stream);

    Reply reply = withStatus(status, std::move(compressed));
    // A type the server library does not compress again on its own.
    reply.contentType = "application/octet-stream";
    reply.headers.emplace_back("Content-Encoding", "gzip");
    return reply;
}

// No body; the handler waits delay before replying, or less if the server stops.
Reply Reply::delayed(std::chrono::milliseconds delay, int status)
{
    Reply reply;
    reply.status = status;
    reply.delay = delay;
    return reply;
}

// Announces 4096 bytes, but the handler writes only the first 2048 and then fails the provider, so
// the client sees a cut-off body.
Reply Reply::dropped()
{
    Reply reply;
    reply.dropMidBody = true;
    reply.body = std::string(4096, 'x');
    reply.contentType = "application/octet-stream";
    return reply;
}

// Empty body with only a Location header; the caller picks the status.
Reply Reply::redirect(int status, std::string location)
{
    Reply reply;
    reply.status = status;
    reply.body = "";
    reply.headers.emplace_back("Location", std::move(location));
    return reply;
}

TestHttpServer::TestHttpServer(int port)
    : server_(std::make_unique<httplib::Server>())
{
    // Returning Unhandled lets routing continue to the handler, which maps the stashed header back
    // to Content-Encoding in the recorded request.
    server_->set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
        // The request object is the server's own, non-const one; only its view here is const.
        auto& editable = const_cast<httplib::Request&>(request);
        auto it = editable.headers.find("Content-Encoding");
        if (it != editable.headers.end()) {
            auto value = it->second;
            editable.headers.erase(it);
            editable.headers.emplace(kStashedEncoding, value);
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // One handler serves all four methods on every path.
    auto handle = [this](const httplib::Request& request, httplib::Response& response) {
        RecordedRequest recorded;
        recorded.method = request.method;
        recorded.path = request.path;
        // The query is cut from the raw target after the first '?'.
        const auto question = request.target.find('?');
        if (question != std::string::npos) {
            recorded.query = request.target.substr(question + 1);
        }
        std::optional<std::string> encoding;
        for (const auto& [name, value] : request.headers) {
            if (name == kStashedEncoding) {
                encoding = value;
                recorded.headers.emplace_back("Content-Encoding", value);
            } else {
                recorded.headers.emplace_back(name, value);
            }
        }
        recorded.rawBody = request.body;
        // body starts as the raw bytes. It is replaced only when the client said gzip and
        // inflation succeeds; otherwise badGzip is set and the raw bytes stay.
        recorded.body = request.body;
        if (encoding && strcasecmp(encoding->c_str(), "gzip") == 0) {
            if (auto inflated = gunzip(request.body)) {
                recorded.body = std::move(*inflated);
            } else {
                recorded.badGzip = true;
            }
        }

        Reply reply;
        {
            // Counting, ledger, recording and choosing the reply happen in one critical section,
            // so the order of requests_ matches the order in which replies were taken.
            std::lock_guard lock(mutex_);
            // operator[] creates a zero count on a path's first request.
            auto& busy = inFlight_[recorded.path];
            ++busy;
            maxInFlight_[recorded.path] = std::max(maxInFlight_[recorded.path], busy);
            collectUuids(recorded.body, ledger_);
            requests_.push_back(recorded);
            reply = nextReply(recorded);
        }
        // Wakes waitForRequests and waitForUuids, after the lock has been released.
        changed_.notify_all();

        // Waits on the condition variable, which releases mutex_ during the delay, so other
        // requests are not blocked.
        waitOrStop(reply.delay);
        response.status = reply.status;
        for (const auto& [name, value] : reply.headers) {
            response.set_header(name, value);
        }
        // Fixed-length stream. Each call maps offset to the head, the middle or the tail and
        // writes from there to the end of that segment. With head "[" and 16384-byte chunks,
        // offset 16390 gives at = 16389 % 16384 = 5, so the write starts at byte 5 of the second
        // chunk.
        if (reply.repeated && reply.repeats) {
            auto sent = std::make_shared<Reply>(reply);
            const auto length = reply.body.size() + reply.repeated->size() * *reply.repeats + reply.tail.size();
            response.set_content_provider(length, reply.contentType,
                                          [sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              const auto& head = sent->body;
                                              const auto& middle = *sent->repeated;
                                              const auto middleEnd = head.size() + middle.size() * *sent->repeats;
                                              if (offset < head.size()) {
                                                  return sink.write(head.data() + offset, head.size() - offset);
                                              }
                                              if (offset < middleEnd) {
                                                  const auto at = (offset - head.size()) % middle.size();
                                                  return sink.write(middle.data() + at, middle.size() - at);
                                              }
                                              const auto at = offset - middleEnd;
                                              return sink.write(sent->tail.data() + at, sent->tail.size() - at);
                                          });
        } else if (reply.repeated) {
            auto sent = std::make_shared<Reply>(reply);
            response.set_chunked_content_provider(reply.contentType,
                                                  [this, sent](std::size_t offset, httplib::DataSink& sink) {
                                                      if (offset == 0 && !sink.write(sent->body.data(), sent->body.size())) {
                                                          return false;
                                                      }
                                                      {
                                                          std::lock_guard lock(mutex_);
                                                          if (stopping_) {
                                                              return false;
                                                          }
                                                      }
                                                      return sink.write(sent->repeated->data(), sent->repeated->size());
                                                  });
        } else if (reply.dropMidBody) {
            auto body = std::make_shared<std::string>(reply.body);
            response.set_content_provider(body->size(), reply.contentType,
                                          [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              // Only the first call writes, and only half the
                                              // body; returning false ends the response short.
                                              if (offset == 0) {
                                                  sink.write(body->data(), body->size() / 2);
                                              }
                                              return false;
                                          });
        } else if (!reply.body.empty()) {
            response.set_content(reply.body, reply.contentType.c_str());
        }
        {
            std::lock_guard lock(mutex_);
            // Decremented when the handler returns, after any delay, so maxInFlight_ shows overlap
            // among handler runs on the same path.
            --inFlight_[recorded.path];
        }
    };
    // The ".*" pattern routes every path to the handler.
    server_->Get(".*", handle);
    server_->Post(".*", handle);
    server_->Put(".*", handle);
    server_->Delete(".*", handle);

    // Port 0 lets the library pick a free port. If binding fails, port_ is left non-positive and
    // construction throws.
    if (port == 0) {
        port_ = server_->bind_to_any_port("127.0.0.1");
    } else if (server_->bind_to_port("127.0.0.1", port)) {
        port_ = port;
    }
    if (port_ <= 0) {
        throw std::runtime_error("test server could not bind to 127.0.0.1");
    }
    // The listener runs on its own thread. The constructor spins until the server is running, so
    // url() is usable as soon as it returns.
    listener_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) {
        std::this_thread::yield();
    }
}

// Setting stopping_ under the lock and notifying ends pending delays and endless streams, so
// stop() and the join can finish.
TestHttpServer::~TestHttpServer()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    server_->stop();
    listener_.join();
}

std::string TestHttpServer::url() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

void TestHttpServer::enqueue(Reply reply)
{
    std::lock_guard lock(mutex_);
    scripted_.push_back(std::move(reply));
}

void TestHttpServer::setFallback(Reply reply)
{
    std::lock_guard lock(mutex_);
    fallback_ = std::move(reply);
}

void TestHttpServer::setResponder(Responder responder)
{
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

// Called with mutex_ held. A responder takes precedence over the queue, the queue is consumed
// first-in first-out, and the fallback is copied each time without being consumed.
Reply TestHttpServer::nextReply(const RecordedRequest& request)
{
    if (responder_) {
        return responder_(request);
    }
    if (!scripted_.empty()) {
        auto reply = std::move(scripted_.front());
        scripted_.pop_front();
        return reply;
    }
    return fallback_;
}

void TestHttpServer::waitOrStop(std::chrono::milliseconds delay)
{
    // A zero or negative delay returns at once, without taking the lock.
    if (delay.count() <= 0) {
        return;
    }
    std::unique_lock lock(mutex_);
    // Returns early once the server begins stopping.
    changed_.wait_for(lock, delay, [this] { return stopping_; });
}

std::vector<RecordedRequest> TestHttpServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t TestHttpServer::requestCount() const
{
    std::lock_guard lock(mutex_);
    return requests_.size();
}

// True once at least count requests have been recorded; false if limit passes first.
bool TestHttpServer::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

std::vector<std::string> TestHttpServer::ledger() const
{
    std::lock_guard lock(mutex_);
    return ledger_;
}

// A ledger of {a, b, a} gives {a: 2, b: 1}; a count above 1 shows a uuid received more than once.
std::map<std::string, int> TestHttpServer::ledgerCounts() const
{
    std::map<std::string, int> counts;
    for (const auto& uuid : ledger()) {
        ++counts[uuid];
    }
    return counts;
}

// True once every listed uuid is in the ledger. An empty list is true at once.
bool TestHttpServer::waitForUuids(const std::vector<std::string>& uuids, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
        return std::all_of(uuids.begin(), uuids.end(), [&](const std::string& uuid) {
            return std::find(ledger_.begin(), ledger_.end(), uuid) != ledger_.end();
        });
    });
}

// Zero for a path never requested.
int TestHttpServer::maxConcurrentRequests(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    auto it = maxInFlight_.find(path);
    return it == maxInFlight_.end() ? 0 : it->second;
}

int TestHttpServer::unusedPort()
{
    return fixtures::unusedLoopbackPort();
}

} // namespace beacontest
