#pragma once

#include "screens/EventReporter.h"

#include <functional>
#include <string>

namespace app {

// Starts the analytics client when launching has finished and reports the launch.
class AppDelegate {
public:
    using AnalyticsSetup = std::function<void(const std::string& apiKey, const std::string& host)>;

    AppDelegate(std::string analyticsKey, std::string analyticsHost, AnalyticsSetup setUpAnalytics,
                screens::EventReporter events = screens::EventReporter());

    void applicationDidFinishLaunching();

private:
    std::string analyticsKey_;
    std::string analyticsHost_;
    AnalyticsSetup setUpAnalytics_;
    screens::EventReporter events_;
};

} // namespace app
