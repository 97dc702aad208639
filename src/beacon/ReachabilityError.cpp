/*
 * Builds the exception's message from its kind, the source's error code and the subject, and keeps
 * all three so callers can read them back.
 */
#include "beacon/ReachabilityError.h"

namespace beacon {

namespace {

// Only the two creation kinds print the subject. For example, failedToCreateWithHostname with code
// -1 and subject "host" gives "failedToCreateWithHostname(host, -1)".
std::string describe(ReachabilityError::Kind kind, std::int32_t code, const std::string& subject)
{
    const auto number = std::to_string(code);
    switch (kind) {
    case ReachabilityError::Kind::failedToCreateWithAddress:
        return "failedToCreateWithAddress(" + subject + ", " + number + ")";
    case ReachabilityError::Kind::failedToCreateWithHostname:
        return "failedToCreateWithHostname(" + subject + ", " + number + ")";
    case ReachabilityError::Kind::unableToSetCallback:
        return "unableToSetCallback(" + number + ")";
    case ReachabilityError::Kind::unableToSetDispatchQueue:
        return "unableToSetDispatchQueue(" + number + ")";
    case ReachabilityError::Kind::unableToGetFlags:
        return "unableToGetFlags(" + number + ")";
    }
    // Reached only for a Kind value outside the named ones, such as one cast from an integer.
    return "unknown(" + number + ")";
}

} // namespace

ReachabilityError::ReachabilityError(Kind kind, std::int32_t code, std::string subject)
    : std::runtime_error(describe(kind, code, subject))
    , kind_(kind)
    , code_(code)
    , subject_(std::move(subject))
{
}

} // namespace beacon
