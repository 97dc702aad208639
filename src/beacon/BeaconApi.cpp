/*
 * Builds and sends the client's HTTP calls: event uploads (batch and snapshot), flag evaluation
 * and remote config. Each call derives its URL from the configured host with libcurl's URL API and
 * serialises a JSON body. It then hands the HttpClient a request with the default timeout and a
 * cap on the answer's size. The answer becomes a completion: upload info with a status or error
 * text, or a JSON object with an optional BeaconApiError. A failure before sending calls the
 * completion at once instead of sending.
 */
#include "beacon/BeaconApi.h"

#include "beacon/BeaconAPIDateFormatter.h"
#include "beacon/BeaconConstants.h"
#include "beacon/BeaconLog.h"
#include "beacon/CurlHttpClient.h"
#include "beacon/Gzip.h"
#include "beacon/InternalBeaconError.h"
#include "platform/JSONSerialization.h"

#include <curl/curl.h>

namespace beacon {

namespace {

namespace Json = platform::JSONSerialization;

// Owns one parsed URL of libcurl's URL API.
class ParsedUrl {
public:
    // A null handle, or a text libcurl cannot parse, leaves valid_ false, and callers check
    // valid() before calling get or set.
    explicit ParsedUrl(const std::string& text)
        : handle_(curl_url())
    {
        valid_ = handle_ != nullptr && curl_url_set(handle_, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK;
    }
    ~ParsedUrl()
    {
        if (handle_ != nullptr) {
            curl_url_cleanup(handle_);
        }
    }
    ParsedUrl(const ParsedUrl&) = delete;
    ParsedUrl& operator=(const ParsedUrl&) = delete;

    bool valid() const { return valid_; }

    // Copies libcurl's allocated text into a std::string and frees it; a part that is absent, such
    // as a missing query, gives nothing.
    std::optional<std::string> get(CURLUPart part) const
    {
        char* text = nullptr;
        if (curl_url_get(handle_, part, &text, 0) != CURLUE_OK || text == nullptr) {
            return std::nullopt;
        }
        std::string value(text);
        curl_free(text);
        return value;
    }

    bool set(CURLUPart part, const std::string& value)
    {
        // An empty value passes null, which makes libcurl clear the part, so an empty query leaves
        // no trailing "?".
        return curl_url_set(handle_, part, value.empty() ? nullptr : value.c_str(), 0) == CURLUE_OK;
    }

private:
    CURLU* handle_;
    bool valid_ = false;
};

// Squeezes each run of slashes into one, so "/api//batch" becomes "/api/batch" and joining a host
// path with an endpoint that both carry slashes gives a single separator.
std::string collapseSlashes(const std::string& path)
{
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/') {
            continue;
        }
        out += c;
    }
    return out;
}

// ", body: " and the printed form of an answer's body (its JSON object, or "nil" when it is none);
// nothing for a body that was cut, since a part of it would misquote the server.
std::string quotedBody(const HttpResponse& response)
{
    if (response.bodyCut) {
        return "";
    }
    const auto parsed = Json::jsonObject(response.body, true);
    // A body that is not a JSON object, including a valid array, prints as nil.
    if (!parsed || !parsed->is_object()) {
        return ", body: nil";
    }
    return ", body: " + Json::dump(*parsed);
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// Reads the JSON object of a success answer; `what` names the request in the parse-error line.
void completeWithJson(const HttpResponse& response, std::size_t limit, const std::string& what,
    const BeaconApi::JsonCompletion& completion)
{
    std::string error;
    std::optional<nlohmann::json> parsed;
    // A cut body is reported as too long instead of being parsed, because a prefix would fail to
    // parse with a misleading error.
    if (response.bodyCut) {
        error = "the answer is longer than " + std::to_string(limit) + " bytes";
    } else {
        parsed = Json::jsonObject(response.body, true, &error);
    }
    if (!parsed) {
        beaconLog("Error parsing the " + what + " response: " + error);
        completion(std::nullopt, BeaconApiError{BeaconApiError::Kind::invalidResponse, error});
        return;
    }
    // Valid JSON that is not an object, such as an array, completes with neither a value nor an
    // error.
    if (!parsed->is_object()) {
        completion(std::nullopt, std::nullopt);
        return;
    }
    completion(*parsed, std::nullopt);
}

} // namespace

BeaconApi::BeaconApi(std::shared_ptr<BeaconConfig> config, std::shared_ptr<HttpClient> http,
    std::chrono::milliseconds timeout, std::shared_ptr<platform::Clock> clock)
    : config_(std::move(config))
    , http_(http ? std::move(http) : std::make_shared<CurlHttpClient>())
    , defaultTimeout_(timeout)
    , clock_(clock ? std::move(clock) : platform::systemClock())
{
}

std::vector<std::pair<std::string, std::string>> BeaconApi::baseHeaders() const
{
    return {
        {"Content-Type", "application/json; charset=utf-8"},
        {"User-Agent", beaconLibName() + "/" + beaconVersion()},
    };
}

// Takes the configuration's session, or a new one if there is none, and replaces all its
// additional headers with the two base headers, dropping any set before.
std::shared_ptr<UrlSessionConfiguration> BeaconApi::sessionConfig()
{
    auto session = config_->urlSessionConfiguration();
    if (!session) {
        session = std::make_shared<UrlSessionConfiguration>();
    }
    UrlSessionConfiguration::Headers headers;
    for (const auto& [name, value] : baseHeaders()) {
        headers[name] = value;
    }
    session->setHttpAdditionalHeaders(std::move(headers));
    return session;
}

HttpRequest BeaconApi::makeRequest(
    std::string method, std::string url, std::vector<std::pair<std::string, std::string>> headers) const
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.timeout = defaultTimeout_;
    return request;
}

// Appends the endpoint to the host's own path: a host path "/base/" and endpoint "/batch" join as
// "/base//batch" and collapse to "/base/batch". An empty query clears any query the host carried.
std::optional<std::string> BeaconApi::endpointUrl(const std::string& endpoint, const std::string& query) const
{
    ParsedUrl url(config_->host());
    if (!url.valid()) {
        return std::nullopt;
    }
    const auto hostPath = url.get(CURLUPART_PATH).value_or("");
    if (!url.set(CURLUPART_PATH, collapseSlashes(hostPath + "/" + endpoint)) || !url.set(CURLUPART_QUERY, query)) {
        return std::nullopt;
    }
    return url.get(CURLUPART_URL);
}

void BeaconApi::batch(const std::vector<BeaconEventPtr>& events, UploadCompletion completion)
{
    upload(Upload::batch, events, std::move(completion));
}

void BeaconApi::snapshot(const std::vector<BeaconEventPtr>& events, UploadCompletion completion)
{
    upload(Upload::snapshot, events, std::move(completion));
}

void BeaconApi::upload(Upload kind, const std::vector<BeaconEventPtr>& events, UploadCompletion completion)
{
    const bool isBatch = kind == Upload::batch;
    const std::string name = isBatch ? "batch" : "snapshot";
    // The snapshot endpoint comes from the configuration; a batch always goes to "/batch".
    const auto url = endpointUrl(isBatch ? "/batch" : config_->snapshotEndpoint());
    if (!url) {
        beaconLog("[Beacon] Malformed " + name + " URL error.");
        completion(BeaconBatchUploadInfo{});
        return;
    }

    // The request carries its own copy of the headers, so that requests running at the same time
    // never pick up each other's headers through the shared session configuration.
    auto headers = baseHeaders();
    // Both encodings say gzip because the body built below is sent gzip-compressed.
    headers.emplace_back("Accept-Encoding", "gzip");
    headers.emplace_back("Content-Encoding", "gzip");
    {
        // The session's headers become the base ones plus these, each of these replacing any entry
        // of the same name.
        auto session = sessionConfig();
        UrlSessionConfiguration::Headers all = session->httpAdditionalHeaders();
        for (const auto& [header, value] : headers) {
            all[header] = value;
        }
        session->setHttpAdditionalHeaders(std::move(all));
    }

    nlohmann::json body;
    if (isBatch) {
        nlohmann::json batch = nlohmann::json::array();
        for (const auto& event : events) {
            batch.push_back(event->toJSON());
        }
        // A batch is one object holding the key, the events and a send time stamped by the
        // injected clock; a snapshot is a bare array in which every event carries the key itself.
        body = {{"api_key", config_->apiKey()}, {"batch", std::move(batch)}, {"sent_at", toISO8601String(clock_->now())}};
    } else {
        body = nlohmann::json::array();
        for (const auto& event : events) {
            // This writes the key into the shared event objects themselves, so callers see it set
            // after the call.
            event->apiKey = config_->apiKey();
            body.push_back(event->toJSON());
        }
    }

    std::string serialiseError;
    const auto json = Json::data(body, &serialiseError);
    if (!json) {
        beaconLog("Error parsing the " + name + " body: " + serialiseError);
        completion(BeaconBatchUploadInfo{std::nullopt, serialiseError});
        return;
    }
    std::vector<std::uint8_t> compressed;
    try {
        // Adding 16 to the window bits asks zlib for a gzip wrapper instead of a raw zlib stream.
        compressed = gzipped(*json, CompressionLevel::defaultCompression, Gzip::maxWindowBits + 16);
    } catch (const GzipError& error) {
        beaconLog("Error gzipping the " + name + " body: " + error.message() + ".");
        completion(BeaconBatchUploadInfo{std::nullopt, error.message()});
        return;
    }

    auto request = makeRequest("POST", *url, std::move(headers));
    request.maxResponseBytes = kMaxUploadAnswerBytes;
    request.body.assign(compressed.begin(), compressed.end());
    // The completion is moved into the response handler and runs when the client calls that
    // handler.
    http_->send(std::move(request), [name, isBatch, completion = std::move(completion)](HttpResponse response) {
        // No status means there was no HTTP answer at all; the completion gets the transport's
        // error text, or "no answer" when there is none.
        if (!response.statusCode) {
            const auto error = response.error.value_or("no answer");
            beaconLog("Error calling the " + name + " API: " + error + ".");
            completion(BeaconBatchUploadInfo{std::nullopt, error});
            return;
        }
        const int status = *response.statusCode;
        if (!isSuccess(status)) {
            // Reading the body costs time; only the debug line wants it.
            if (isDebugEnabled()) {
                beaconLog("Error sending events to " + name + " API: status: " + std::to_string(status)
                    + quotedBody(response) + ".");
            }
        } else {
            beaconLog(isBatch ? "[Beacon] Events sent successfully." : "[Beacon] Snapshots sent successfully.");
        }
        // Any HTTP status, success or not, completes with that status and no error, which leaves
        // the caller to judge it.
        completion(BeaconBatchUploadInfo{status, std::nullopt});
    });
}

void BeaconApi::flags(const std::string& distinctId, const std::optional<std::string>& anonymousId,
    const std::map<std::string, std::string>& groups, const nlohmann::json& personProperties,
    const std::optional<nlohmann::json>& groupProperties, JsonCompletion completion)
{
    const auto url = endpointUrl("/flags", "v=2&config=true");
    if (!url) {
        beaconLog("[Beacon] Malformed flags URL error.");
        completion(std::nullopt, std::nullopt);
        return;
    }
    // This is called only to reset the session's headers to the base ones; the returned session is
    // not used.
    sessionConfig();

    nlohmann::json body = {
        {"api_key", config_->apiKey()},
        {"distinct_id", distinctId},
        {"groups", groups.empty() ? nlohmann::json::object() : nlohmann::json(groups)},
    };
    // Optional parts are added only when present and non-empty, so the server never sees empty
    // person or group properties.
    if (anonymousId) {
        body["$anon_distinct_id"] = *anonymousId;
    }
    if (personProperties.is_object() && !personProperties.empty()) {
        body["person_properties"] = personProperties;
    }
    if (groupProperties && groupProperties->is_object() && !groupProperties->empty()) {
        body["group_properties"] = *groupProperties;
    }
    if (const auto contexts = config_->evaluationContexts(); contexts && !contexts->empty()) {
        body["evaluation_contexts"] = *contexts;
    }

    std::string serialiseError;
    const auto json = Json::data(body, &serialiseError);
    if (!json) {
        beaconLog("Error parsing the flags body: " + serialiseError);
        completion(std::nullopt, std::nullopt);
        return;
    }
    // Unlike an upload, the flags body goes uncompressed and with only the base headers.
    auto request = makeRequest("POST", *url, baseHeaders());
    request.maxResponseBytes = kMaxJsonAnswerBytes;
    request.body = *json;
    http_->send(std::move(request), [completion = std::move(completion)](HttpResponse response) {
        if (!response.statusCode) {
            const auto error = response.error.value_or("no answer");
            beaconLog("Error calling the flags API: " + error + ".");
            // A transport failure is reported as Kind::transport, a non-2xx answer as
            // Kind::status, and an unreadable success body as Kind::invalidResponse.
            completion(std::nullopt, BeaconApiError{BeaconApiError::Kind::transport, error});
            return;
        }
        const int status = *response.statusCode;
        if (isSuccess(status)) {
            beaconLog("[Beacon] Flags called successfully.");
            completeWithJson(response, kMaxJsonAnswerBytes, "flags", completion);
            return;
        }
        // The status line is logged and, wrapped in an InternalBeaconError, also becomes the
        // error's description.
        const auto message = "Error calling flags API: status: " + std::to_string(status) + quotedBody(response) + ".";
        beaconLog(message);
        completion(std::nullopt,
            BeaconApiError{BeaconApiError::Kind::status, InternalBeaconError(message, "Beacon/BeaconApi", 264).description()});
    });
}

std::optional<HttpRequest> BeaconApi::remoteConfigRequest()
{
    std::string base = config_->host();
    // The two known ingestion hosts are swapped for their assets hosts; any other host is used as
    // it is.
    if (base == BeaconConfig::usIngestionHost) {
        base = BeaconConfig::usAssetsHost;
    } else if (base == BeaconConfig::euIngestionHost) {
        base = BeaconConfig::euAssetsHost;
    }
    ParsedUrl url(base);
    if (!url.valid()) {
        return std::nullopt;
    }
    // A path that does not end in a slash gets one, so "/base" becomes "/base/array/<key>/config".
    auto path = url.get(CURLUPART_PATH).value_or("/");
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += "array/" + config_->apiKey() + "/config";
    if (!url.set(CURLUPART_PATH, path)) {
        return std::nullopt;
    }
    const auto text = url.get(CURLUPART_URL);
    if (!text) {
        return std::nullopt;
    }
    sessionConfig();
    return makeRequest("GET", *text, baseHeaders());
}

void BeaconApi::remoteConfig(JsonCompletion completion)
{
    // A host that cannot be parsed or rebuilt completes with neither a value nor an error.
    auto request = remoteConfigRequest();
    if (!request) {
        beaconLog("[Beacon] Error calling the remote config API: unable to create request");
        completion(std::nullopt, std::nullopt);
        return;
    }
    request->maxResponseBytes = kMaxJsonAnswerBytes;
    http_->send(std::move(*request), [completion = std::move(completion)](HttpResponse response) {
        if (!response.statusCode) {
            const auto error = response.error.value_or("no answer");
            beaconLog("Error calling the remote config API: " + error);
            completion(std::nullopt, BeaconApiError{BeaconApiError::Kind::transport, error});
            return;
        }
        const int status = *response.statusCode;
        if (isSuccess(status)) {
            beaconLog("[Beacon] Remote config called successfully.");
            completeWithJson(response, kMaxJsonAnswerBytes, "remote config", completion);
            return;
        }
        const auto message =
            "Error calling the remote config API: status: " + std::to_string(status) + quotedBody(response) + ".";
        beaconLog(message);
        completion(std::nullopt,
            BeaconApiError{BeaconApiError::Kind::status, InternalBeaconError(message, "Beacon/BeaconApi", 303).description()});
    });
}

} // namespace beacon
