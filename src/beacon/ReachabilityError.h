#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace beacon {

// Why the reachability monitor could not be made or could not watch, with the source's error code.
class ReachabilityError : public std::runtime_error {
public:
    enum class Kind {
        failedToCreateWithAddress,
        failedToCreateWithHostname,
        unableToSetCallback,
        unableToSetDispatchQueue,
        unableToGetFlags,
    };

    // `subject` is the address or host name of the two creation failures, empty otherwise.
    ReachabilityError(Kind kind, std::int32_t code, std::string subject = {});

    Kind kind() const { return kind_; }
    std::int32_t code() const { return code_; }
    const std::string& subject() const { return subject_; }

private:
    Kind kind_;
    std::int32_t code_;
    std::string subject_;
};

} // namespace beacon
