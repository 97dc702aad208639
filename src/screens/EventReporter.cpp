/*
 * Stamps each analytics event with the app's short version and build number before handing it to
 * the sink. The bundle is fetched through the stored source on every event, so each event reads
 * the values current at that moment; the free function builds a default reporter for each call.
 */
#include "screens/EventReporter.h"

namespace screens {
namespace {

std::string infoText(const std::shared_ptr<const platform::Bundle>& bundle, std::string_view key)
{
    // A source that yields no bundle gives "unknown" for both fields instead of failing.
    if (!bundle)
        return "unknown";
    return bundle->infoString(key).value_or("unknown");
}

} // namespace

EventReporter::EventReporter(std::shared_ptr<AnalyticsSink> sink, BundleSource bundle)
    : sink_(std::move(sink)), bundle_(std::move(bundle))
{
}

std::string EventReporter::appVersion() const
{
    return infoText(bundle_(), platform::Bundle::shortVersionKey);
}

std::string EventReporter::buildNumber() const
{
    return infoText(bundle_(), platform::Bundle::versionKey);
}

void EventReporter::captureEvent(const std::string& event, const nlohmann::json& properties) const
{
    // Arrays, numbers and null are replaced by an empty object, so the two keys below can always
    // be set.
    nlohmann::json stamped = properties.is_object() ? properties : nlohmann::json::object();
    stamped["app_version"] = appVersion();
    stamped["app_build"] = buildNumber();
    sink_->capture(event, stamped);
}

void captureEvent(const std::string& event, const nlohmann::json& properties)
{
    EventReporter().captureEvent(event, properties);
}

} // namespace screens
