#include "app/AnalyticsClientSetup.h"

#include "beacon/BeaconConfig.h"

namespace app {

void setUpAnalyticsClient(const std::string& apiKey, const std::string& host)
{
    // Every other setting keeps its default; nothing here keeps the configuration.
    beacon::BeaconConfig config(apiKey, host);
    // The analytics facade is not part of the program yet, so the configuration goes
    // nowhere and events go to screens::defaultAnalyticsSink(), which drops them (as
    // the client does before setup). With the facade this line becomes
    //     beacon::BeaconSDK::shared().setup(config);
}

} // namespace app
