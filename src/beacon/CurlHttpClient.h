#pragma once

#include "beacon/HttpClient.h"

#include <memory>

namespace beacon {

// HttpClient on libcurl: one easy handle per request, each on a worker thread of its own.
// Redirects are followed (POST stays POST); loopback addresses never go through a proxy.
class CurlHttpClient final : public HttpClient {
public:
    CurlHttpClient();
    // Aborts the transfers still running, lets their completions run (with an error) and waits for them.
    // Safe to run from inside a completion.
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    void send(HttpRequest request, Completion completion) override;

private:
    struct Workers;
    std::shared_ptr<Workers> workers_;
};

} // namespace beacon
