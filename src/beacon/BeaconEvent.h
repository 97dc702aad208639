#pragma once

#include "beacon/BeaconAPIDateFormatter.h"
#include "platform/Clock.h"
#include "platform/Uuid.h"

#include <nlohmann/json.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace beacon {

class TimeBasedEpochGenerator;

// One analytics event. Its wire form (toJSON / fromJSON) is both the content of one
// queue file and one element of an upload batch. Not thread-safe: one owner at a time.
class BeaconEvent {
public:
    BeaconEvent(std::string event, std::string distinctId, nlohmann::json properties, Date timestamp, platform::Uuid uuid,
        std::optional<std::string> apiKey = std::nullopt);

    std::string event;
    std::string distinctId;
    // Always a JSON object (the constructor turns anything else into an empty one).
    nlohmann::json properties;
    Date timestamp;
    platform::Uuid uuid;
    // Present on snapshot events and on stored forms that carry one.
    std::optional<std::string> apiKey;

    // {"event", "distinct_id", "properties", "timestamp" (milliseconds wire text),
    //  "uuid" (upper-case text), "api_key" (only when present)}.
    nlohmann::json toJSON() const;

    // Rebuilds an event from a stored wire form; nothing when it is not an object or
    // lacks a text "event" or a text "distinct_id" (top level, else inside
    // "properties"). Every other defect gets a fallback: the current time (a missing
    // timestamp: cut to the millisecond), empty properties, a fresh time-ordered UUID.
    // A top-level "$set" object is moved into the properties. "message_id" stands in
    // for a missing "uuid".
    static std::shared_ptr<BeaconEvent> fromJSON(const nlohmann::json& json);
    static std::shared_ptr<BeaconEvent> fromJSON(
        const nlohmann::json& json, const platform::Clock& clock, TimeBasedEpochGenerator& generator);

    // The names the SDK itself produces, in their fixed order.
    static constexpr std::array<std::string_view, 10> builtInEventNames{
        "$snapshot",
        "$screen",
        "$set",
        "survey dismissed",
        "survey sent",
        "survey shown",
        "$identify",
        "$groupidentify",
        "$create_alias",
        "$feature_flag_called",
    };
    // Position of `name` in builtInEventNames (exact, case-sensitive), or 10.
    static int builtInEventIndex(std::string_view name);

    friend bool operator==(const BeaconEvent&, const BeaconEvent&) = default;
};

using BeaconEventPtr = std::shared_ptr<BeaconEvent>;

} // namespace beacon
