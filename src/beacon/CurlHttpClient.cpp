#include "beacon/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <strings.h>
#include <thread>
#include <vector>

namespace beacon {

namespace {

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyHandle {
    CURL* handle = curl_easy_init();
    curl_slist* headers = nullptr;
    ~EasyHandle()
    {
        curl_slist_free_all(headers);
        if (handle != nullptr) {
            curl_easy_cleanup(handle);
        }
    }
};

struct BodySink {
    std::string body;
    std::size_t limit = 0;
    bool cut = false;
};

// Called with decoded bytes, so a small compressed answer cannot grow past the limit either.
size_t appendWithinLimit(char* data, size_t size, size_t count, void* target)
{
    auto& sink = *static_cast<BodySink*>(target);
    const size_t length = size * count;
    if (length > sink.limit - sink.body.size()) {
        sink.cut = true;
        // Any count other than `length` makes libcurl stop the transfer.
        return 0;
    }
    // No exception may cross libcurl's C frames; running out of memory just stops the transfer.
    try {
        const size_t needed = sink.body.size() + length;
        if (needed > sink.body.capacity()) {
            // Grow by doubling as usual, but never past the limit.
            sink.body.reserve(std::min(sink.limit, std::max(needed, 2 * sink.body.capacity())));
        }
        sink.body.append(data, length);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return length;
}

int abortWhenCancelled(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool>*>(cancelled)->load() ? 1 : 0;
}

HttpResponse perform(const HttpRequest& request, std::atomic<bool>& cancelled)
{
    HttpResponse response;
    EasyHandle easy;
    if (easy.handle == nullptr) {
        response.error = "could not create a transfer handle";
        return response;
    }
    CURL* curl = easy.handle;
    char errorText[CURL_ERROR_SIZE] = {};
    const auto timeoutMs = static_cast<long>(request.timeout.count());

    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Uploads must survive a moved endpoint: keep POST and its body on 301, 302 and 303.
    curl_easy_setopt(curl, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    BodySink sink;
    sink.limit = request.maxResponseBytes;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendWithinLimit);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortWhenCancelled);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &cancelled);

    if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        if (request.method != "POST") {
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    }

    std::string acceptEncoding;
    for (const auto& [name, value] : request.headers) {
        // curl decodes the answer only when it manages this header itself.
        if (strcasecmp(name.c_str(), "Accept-Encoding") == 0) {
            acceptEncoding = value;
            continue;
        }
        const std::string line = name + ": " + value;
        easy.headers = curl_slist_append(easy.headers, line.c_str());
    }
    // A body is sent at once instead of after a wait for "100 Continue".
    easy.headers = curl_slist_append(easy.headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, easy.headers);
    if (!acceptEncoding.empty()) {
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, acceptEncoding.c_str());
    }

    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (sink.cut && status > 0) {
        // The status line and headers arrived whole; only the body was too long.
        response.statusCode = static_cast<int>(status);
        response.bodyCut = true;
        return response;
    }
    if (result != CURLE_OK) {
        response.error = errorText[0] != '\0' ? std::string(errorText) : std::string(curl_easy_strerror(result));
        return response;
    }
    response.statusCode = static_cast<int>(status);
    response.body = std::move(sink.body);
    return response;
}

struct Job {
    HttpRequest request;
    HttpClient::Completion completion;
};

void answer(Job& job, HttpResponse response)
{
    try {
        job.completion(std::move(response));
    } catch (...) {
        // A failing completion must not take the process down with it.
    }
}

HttpResponse failure(std::string error)
{
    HttpResponse response;
    response.error = std::move(error);
    return response;
}

} // namespace

// Shared with the worker threads, so that a completion may destroy the client it runs on.
struct CurlHttpClient::Workers {
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::condition_variable changed;
    // Requests not yet taken by a worker, oldest first.
    std::deque<std::unique_ptr<Job>> pending;
    std::vector<std::thread> threads;
    std::size_t idle = 0;
    bool stopping = false;

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            ++idle;
            changed.wait(lock, [&] { return stopping || !pending.empty(); });
            --idle;
            if (pending.empty()) {
                return;
            }
            auto job = std::move(pending.front());
            pending.pop_front();
            lock.unlock();
            HttpResponse response;
            if (cancelled) {
                response = failure("the request was cancelled");
            } else {
                try {
                    response = perform(job->request, cancelled);
                } catch (...) {
                    response = failure("the request failed unexpectedly");
                }
            }
            answer(*job, std::move(response));
            // The completion may hold the last reference to something that expects this client.
            job.reset();
            lock.lock();
        }
    }
};

CurlHttpClient::CurlHttpClient()
    : workers_(std::make_shared<Workers>())
{
    initialiseCurlOnce();
}

CurlHttpClient::~CurlHttpClient()
{
    workers_->cancelled = true;
    std::vector<std::thread> toJoin;
    {
        std::lock_guard lock(workers_->mutex);
        workers_->stopping = true;
        toJoin.swap(workers_->threads);
    }
    // The workers answer what is still queued (cancelled) before they end.
    workers_->changed.notify_all();
    for (auto& thread : toJoin) {
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
        } else if (thread.joinable()) {
            thread.join();
        }
    }
}

void CurlHttpClient::send(HttpRequest request, Completion completion)
{
    auto job = std::make_unique<Job>(Job{std::move(request), std::move(completion)});
    auto shared = workers_;
    std::unique_lock lock(shared->mutex);
    if (shared->stopping) {
        // Sent from a completion while the client closes: answered on a thread of its own, never inline,
        // so that the caller's locks are not taken again.
        lock.unlock();
        std::shared_ptr<Job> late = std::move(job);
        try {
            std::thread([late] { answer(*late, failure("the request was cancelled")); }).detach();
        } catch (const std::system_error&) {
            answer(*late, failure("the request was cancelled"));
        }
        return;
    }
    shared->pending.push_back(std::move(job));
    if (shared->pending.size() > shared->idle && shared->threads.size() < poolSize) {
        try {
            shared->threads.emplace_back([shared] { shared->run(); });
        } catch (const std::system_error&) {
            // The workers already running take the request in turn; without any it cannot be sent.
            if (shared->threads.empty()) {
                auto orphan = std::move(shared->pending.back());
                shared->pending.pop_back();
                lock.unlock();
                answer(*orphan, failure("no thread for the request"));
                return;
            }
        }
    }
    lock.unlock();
    shared->changed.notify_one();
}

} // namespace beacon
