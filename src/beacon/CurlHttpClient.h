#pragma once

#include "beacon/HttpClient.h"

#include <cstddef>
#include <memory>

namespace beacon {

// HttpClient on libcurl: one easy handle per request, run on a small pool of worker threads (started
// as needed); requests wait in order while every worker is busy. Redirects are followed (POST stays
// POST); loopback addresses never go through a proxy.
class CurlHttpClient final : public HttpClient {
public:
    // Enough for the event and snapshot uploads, flags and remote configuration to run side by side.
    static constexpr std::size_t poolSize = 4;

    CurlHttpClient();
    // Aborts the transfers still running and those still waiting, lets their completions run (with an
    // error) and waits for them.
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
