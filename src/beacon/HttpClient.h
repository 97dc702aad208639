#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace beacon {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    // Sent in this order; a header named here replaces the transport's own default of that name.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Whole-request limit, connection included.
    std::chrono::milliseconds timeout{10'000};
    // Most bytes of the answer's body kept, counted after decoding; a longer answer stops the transfer.
    std::size_t maxResponseBytes = 4 * 1024 * 1024;
};

struct HttpResponse {
    // Absent when no answer arrived (refused, timed out, dropped, malformed request).
    std::optional<int> statusCode;
    // Empty when the answer was cut.
    std::string body;
    // The body ran past the request's maxResponseBytes; the transfer was stopped there.
    bool bodyCut = false;
    // The transport's description of why no answer arrived.
    std::optional<std::string> error;
};

// The client's one way onto the network, so that every request can be observed or replaced in tests.
class HttpClient {
public:
    using Completion = std::function<void(HttpResponse)>;

    virtual ~HttpClient() = default;

    // Returns at once; `completion` runs exactly once, later, on a thread of the client.
    virtual void send(HttpRequest request, Completion completion) = 0;
};

} // namespace beacon
