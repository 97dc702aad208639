#include "screens/AnalyticsSink.h"

namespace screens {
namespace {

// Stands in until the analytics client's facade exists; events are dropped, as the
// client itself drops them before it is set up.
class DroppingAnalyticsSink final : public AnalyticsSink {
public:
    void capture(const std::string&, const nlohmann::json&) override {}
};

} // namespace

std::shared_ptr<AnalyticsSink> defaultAnalyticsSink()
{
    static const auto sink = std::make_shared<DroppingAnalyticsSink>();
    return sink;
}

} // namespace screens
