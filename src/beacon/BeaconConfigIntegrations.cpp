// The integrations a configuration asks for; kept apart from the settings so that
// the configuration itself does not depend on the integrations' code.

#include "beacon/BeaconConfig.h"

#include "beacon/BeaconAppLifeCycleIntegration.h"
#include "beacon/BeaconScreenViewIntegration.h"

namespace beacon {

std::vector<std::shared_ptr<BeaconIntegration>> BeaconConfig::getIntegrations() const
{
    std::vector<std::shared_ptr<BeaconIntegration>> integrations;
    if (captureScreenViews())
        integrations.push_back(std::make_shared<BeaconScreenViewIntegration>());
    if (captureApplicationLifecycleEvents())
        integrations.push_back(std::make_shared<BeaconAppLifeCycleIntegration>());
    return integrations;
}

} // namespace beacon
