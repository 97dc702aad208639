#include "beacon/InternalBeaconError.h"

namespace beacon {

namespace {

std::string describe(std::string_view message, std::string_view file, int line)
{
    std::string text(message);
    text.append(" (").append(file).append(":").append(std::to_string(line)).append(")");
    return text;
}

} // namespace

InternalBeaconError::InternalBeaconError(std::string_view message, std::string_view file, int line)
    : std::runtime_error(describe(message, file, line))
    , description_(what())
{
}

} // namespace beacon
