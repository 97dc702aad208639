#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace beacon {

// What an application may preset for the client's HTTP requests. Shared by
// reference and changed in place by the HTTP interface, so every access is locked.
class UrlSessionConfiguration {
public:
    using Headers = std::map<std::string, std::string>;

    Headers httpAdditionalHeaders() const
    {
        std::lock_guard lock(mutex_);
        return headers_;
    }
    void setHttpAdditionalHeaders(Headers headers)
    {
        std::lock_guard lock(mutex_);
        headers_ = std::move(headers);
    }
    std::chrono::milliseconds timeoutIntervalForRequest() const
    {
        std::lock_guard lock(mutex_);
        return timeout_;
    }
    void setTimeoutIntervalForRequest(std::chrono::milliseconds timeout)
    {
        std::lock_guard lock(mutex_);
        timeout_ = timeout;
    }

private:
    mutable std::mutex mutex_;
    Headers headers_;
    std::chrono::milliseconds timeout_{60'000};
};

} // namespace beacon
