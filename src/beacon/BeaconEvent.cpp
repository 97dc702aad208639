/*
 * Converts events to and from their stored JSON form. toJSON always writes an object for
 * properties and adds api_key only when it is set. fromJSON rejects only a missing event name or
 * distinct id; it fills timestamp, properties and uuid with fallbacks from the injected clock and
 * UUID generator. The one-argument fromJSON supplies the system clock and the shared generator.
 */
#include "beacon/BeaconEvent.h"

#include "beacon/TimeBasedEpochGenerator.h"

#include <algorithm>

namespace beacon {

BeaconEvent::BeaconEvent(std::string event, std::string distinctId, nlohmann::json properties, Date timestamp,
    platform::Uuid uuid, std::optional<std::string> apiKey)
    : event(std::move(event))
    , distinctId(std::move(distinctId))
    , properties(properties.is_object() ? std::move(properties) : nlohmann::json::object())
    , timestamp(timestamp)
    , uuid(uuid)
    , apiKey(std::move(apiKey))
{
}

nlohmann::json BeaconEvent::toJSON() const
{
    nlohmann::json json{
        {"event", event},
        {"distinct_id", distinctId},
        {"properties", properties.is_object() ? properties : nlohmann::json::object()},
        {"timestamp", toISO8601String(timestamp)},
        {"uuid", uuid.uuidString()},
    };
    if (apiKey)
        json["api_key"] = *apiKey;
    return json;
}

std::shared_ptr<BeaconEvent> BeaconEvent::fromJSON(const nlohmann::json& json)
{
    return fromJSON(json, *platform::systemClock(), TimeBasedEpochGenerator::shared());
}

namespace {

// Returns a pointer into the JSON rather than a copy. It is null for a non-object, a missing key
// or a non-text value.
const std::string* textAt(const nlohmann::json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return nullptr;
    return found->get_ptr<const std::string*>();
}

} // namespace

std::shared_ptr<BeaconEvent> BeaconEvent::fromJSON(
    const nlohmann::json& json, const platform::Clock& clock, TimeBasedEpochGenerator& generator)
{
    const auto* event = textAt(json, "event");
    if (!event)
        return nullptr;

    const Date now = clock.now();
    const auto* timestampText = textAt(json, "timestamp");
    // A missing timestamp formats now and parses it back, which cuts it to the millisecond.
    // Unparsable text instead falls back to the uncut now.
    const Date timestamp = toISO8601Date(timestampText ? *timestampText : toISO8601String(now)).value_or(now);

    nlohmann::json properties = nlohmann::json::object();
    if (const auto found = json.find("properties"); found != json.end() && found->is_object())
        properties = *found;
    if (const auto set = json.find("$set"); set != json.end() && set->is_object())
        properties["$set"] = *set;

    const auto* distinctId = textAt(json, "distinct_id");
    if (!distinctId)
        distinctId = textAt(properties, "distinct_id");
    if (!distinctId)
        return nullptr;

    const auto* uuidText = textAt(json, "uuid");
    if (!uuidText)
        uuidText = textAt(json, "message_id");
    std::optional<platform::Uuid> uuid;
    if (uuidText)
        uuid = platform::Uuid::fromString(*uuidText);
    if (!uuid)
        uuid = generator.nextUUID();

    std::optional<std::string> apiKey;
    if (const auto* key = textAt(json, "api_key"))
        apiKey = *key;

    std::string distinct = *distinctId; // may point into `properties`
    return std::make_shared<BeaconEvent>(*event, std::move(distinct), std::move(properties), timestamp, *uuid, std::move(apiKey));
}

// Linear search over the fixed names; a name that is absent gives the end distance, 10. For
// example, "$screen" gives 1 and "$Screen" gives 10.
int BeaconEvent::builtInEventIndex(std::string_view name)
{
    const auto found = std::find(builtInEventNames.begin(), builtInEventNames.end(), name);
    return static_cast<int>(found - builtInEventNames.begin());
}

} // namespace beacon
