#pragma once

#include "platform/Bundle.h"
#include "screens/AnalyticsSink.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace screens {

// The one way the application reports an analytics event: it stamps every event with
// the app's version and build, read from the main bundle on each call.
class EventReporter {
public:
    using BundleSource = std::function<std::shared_ptr<const platform::Bundle>()>;

    explicit EventReporter(std::shared_ptr<AnalyticsSink> sink = defaultAnalyticsSink(),
                           BundleSource bundle = platform::mainBundle);

    // Copies properties (an object; anything else counts as empty), sets "app_version"
    // and "app_build" over whatever the caller put there, and hands the event on.
    void captureEvent(const std::string& event, const nlohmann::json& properties = nlohmann::json::object()) const;

    // The bundle's version and build, "unknown" when missing or not text.
    std::string appVersion() const;
    std::string buildNumber() const;

private:
    std::shared_ptr<AnalyticsSink> sink_;
    BundleSource bundle_;
};

// captureEvent on the process-wide sink and the main bundle.
void captureEvent(const std::string& event, const nlohmann::json& properties = nlohmann::json::object());

} // namespace screens
