#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace beacon {

// The client's own failure, naming where it was raised: its description is
// "<message> (<file>:<line>)", e.g. "... (Beacon/BeaconApi:264)".
class InternalBeaconError : public std::runtime_error {
public:
    InternalBeaconError(std::string_view message, std::string_view file, int line);

    const std::string& description() const { return description_; }

private:
    std::string description_;
};

} // namespace beacon
