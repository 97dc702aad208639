#include "app/AnalyticsClientSetup.h"

#include "beacon/BeaconConfig.h"
#include "beacon/BeaconSDK.h"

namespace app {

void setUpAnalyticsClient(const std::string& apiKey, const std::string& host)
{
    // Every other setting keeps its default; the client keeps the configuration, we don't.
    beacon::BeaconSDK::shared().setup(std::make_shared<beacon::BeaconConfig>(apiKey, host));
}

} // namespace app
