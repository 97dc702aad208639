#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace screens {

// Where the application's analytics events go: the analytics client in the app, a
// recorder in tests. Fire and forget: no result, no failure.
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    // properties is an object of snake_case keys to booleans, integers and texts.
    virtual void capture(const std::string& event, const nlohmann::json& properties) = 0;
};

// The process-wide sink that captureEvent() reports to.
std::shared_ptr<AnalyticsSink> defaultAnalyticsSink();

} // namespace screens
