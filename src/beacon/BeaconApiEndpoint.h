#pragma once

#include <cstdint>
#include <optional>

namespace beacon {

// Where an upload queue sends its batches.
enum class BeaconApiEndpoint : std::int64_t {
    batch = 0,
    snapshot = 1,
};

inline std::optional<BeaconApiEndpoint> beaconApiEndpointFromRawValue(std::int64_t rawValue)
{
    if (rawValue == 0 || rawValue == 1) {
        return static_cast<BeaconApiEndpoint>(rawValue);
    }
    return std::nullopt;
}

} // namespace beacon
