#pragma once

#include <cstdint>
#include <optional>

namespace beacon {

// Whether events make person profiles: never, always, or once the user is identified.
enum class BeaconPersonProfiles : std::int64_t {
    never = 0,
    always = 1,
    whenIdentified = 2,
};

inline std::optional<BeaconPersonProfiles> beaconPersonProfilesFromRawValue(std::int64_t rawValue)
{
    if (rawValue < 0 || rawValue > 2)
        return std::nullopt;
    return static_cast<BeaconPersonProfiles>(rawValue);
}

} // namespace beacon
