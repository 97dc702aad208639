/*
 * Holds BeaconConfig's out-of-line parts: host checking with libcurl's URL parser, the before-send
 * chain, and setters that swap empty input for defaults.
 */
#include "beacon/BeaconConfig.h"

#include "beacon/BeaconLog.h"

#include <curl/curl.h>

namespace beacon {

namespace {

// An absolute URL with a scheme and a host, as libcurl's parser accepts it.
bool isUsableUrl(std::string_view text)
{
    if (text.empty())
        return false;
    // A null handle, which curl returns when it cannot allocate, makes the host unusable.
    CURLU* url = curl_url();
    if (!url)
        return false;
    // The string_view need not end in a null character, so a null-terminated copy is handed to
    // curl.
    const std::string copy(text);
    const bool ok = curl_url_set(url, CURLUPART_URL, copy.c_str(), 0) == CURLUE_OK;
    curl_url_cleanup(url);
    return ok;
}

} // namespace

BeaconEventPtr runBeforeSendChain(BeaconEventPtr event, const std::vector<BeforeSendBlock>& functions)
{
    for (const auto& function : functions) {
        // Checked before each call, so once a function returns nullptr no later function sees the
        // event.
        if (!event)
            break;
        // An empty entry passes the event on unchanged.
        event = function ? function(std::move(event)) : event;
    }
    return event;
}

std::optional<BeaconConfig::BeaconDataMode> BeaconConfig::dataModeFromRawValue(std::int64_t rawValue)
{
    // Example: 0, 1 and 2 map to wifi, cellular and any; -1 or 3 gives nullopt.
    if (rawValue < 0 || rawValue > 2)
        return std::nullopt;
    return static_cast<BeaconDataMode>(rawValue);
}

BeaconConfig::BeaconConfig(std::string apiKey)
    : host_(defaultHost)
    , apiKey_(std::move(apiKey))
{
}

BeaconConfig::BeaconConfig(std::string apiKey, std::string_view host)
    : host_(isUsableUrl(host) ? std::string(host) : std::string(defaultHost))
    , apiKey_(std::move(apiKey))
{
}

void BeaconConfig::setGetAnonymousId(AnonymousIdFunction function)
{
    // An empty function brings back the identity default rather than being stored as empty.
    getAnonymousId_.setValue(function ? std::move(function) : AnonymousIdFunction(&BeaconConfig::defaultGetAnonymousId));
}

void BeaconConfig::setEvaluationEnvironments(std::optional<std::vector<std::string>> value)
{
    if (value)
        beaconLog("evaluationEnvironments is deprecated. Use evaluationContexts instead.");
    setEvaluationContexts(std::move(value));
}

BeaconEnvironment BeaconConfig::environment() const
{
    auto environment = environment_.value();
    // With no environment set, the current one is built again on each call.
    return environment ? std::move(*environment) : BeaconEnvironment::current();
}

void BeaconConfig::setEnvironment(BeaconEnvironment environment)
{
    environment_.setValue(std::move(environment));
}

void BeaconConfig::setBeforeSend(std::vector<BeforeSendBlock> functions)
{
    // The list is moved into the lambda, so the caller's vector can change afterwards without
    // affecting the chain.
    beforeSend_.setValue([functions = std::move(functions)](BeaconEventPtr event) {
        return runBeforeSendChain(std::move(event), functions);
    });
}

void BeaconConfig::setBeforeSend(std::initializer_list<BeforeSendBlock> functions)
{
    setBeforeSend(std::vector<BeforeSendBlock>(functions));
}

void BeaconConfig::setBeforeSend(const std::vector<std::shared_ptr<BoxedBeforeSendBlock>>& boxed)
{
    std::vector<BeforeSendBlock> functions;
    // Null boxes are left out, so they add no entry to the chain.
    for (const auto& box : boxed)
        if (box)
            functions.push_back(box->block());
    setBeforeSend(std::move(functions));
}

} // namespace beacon
