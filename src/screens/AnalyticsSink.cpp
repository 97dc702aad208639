#include "screens/AnalyticsSink.h"

#include "beacon/BeaconSDK.h"

namespace screens {
namespace {

// Hands every event to the process-wide analytics client, which drops it until it
// has been set up (and while the user has opted out).
class BeaconAnalyticsSink final : public AnalyticsSink {
public:
    void capture(const std::string& name, const nlohmann::json& properties) override
    {
        beacon::BeaconSDK::shared().capture(name, nlohmann::json(properties));
    }
};

} // namespace

std::shared_ptr<AnalyticsSink> defaultAnalyticsSink()
{
    static const auto sink = std::make_shared<BeaconAnalyticsSink>();
    return sink;
}

} // namespace screens
