#pragma once

#include <string>

namespace app {

// Sets up the shared analytics client with the project's key and ingestion host,
// every other setting at its default. Called once, on the main thread, at launch.
void setUpAnalyticsClient(const std::string& apiKey, const std::string& host);

} // namespace app
