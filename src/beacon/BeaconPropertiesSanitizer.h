#pragma once

#include <nlohmann/json.hpp>

namespace beacon {

// An application-supplied last pass over each event's properties (a JSON object);
// what it returns is used instead.
class BeaconPropertiesSanitizer {
public:
    virtual ~BeaconPropertiesSanitizer() = default;
    virtual nlohmann::json sanitize(nlohmann::json properties) = 0;
};

} // namespace beacon
