#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

// What is known about the way to the network, as a set of bits.
using ReachabilityFlags = std::uint32_t;

namespace ReachabilityFlag {
inline constexpr ReachabilityFlags transientConnection = 1u << 0;
inline constexpr ReachabilityFlags reachable = 1u << 1;
inline constexpr ReachabilityFlags connectionRequired = 1u << 2;
inline constexpr ReachabilityFlags connectionOnTraffic = 1u << 3;
inline constexpr ReachabilityFlags interventionRequired = 1u << 4;
inline constexpr ReachabilityFlags connectionOnDemand = 1u << 5;
inline constexpr ReachabilityFlags isLocalAddress = 1u << 16;
inline constexpr ReachabilityFlags isDirect = 1u << 17;
} // namespace ReachabilityFlag

// Result of reading the flags: the flags, or the code of the failure.
struct ReachabilityReading {
    std::optional<ReachabilityFlags> flags;
    std::int32_t errorCode = 0;
};

// Where network reachability comes from: the system's routing and link state, or a fake in tests.
class ReachabilitySource {
public:
    // Receives the flags read after something changed; may be called with unchanged flags.
    using Callback = std::function<void(ReachabilityFlags)>;

    virtual ~ReachabilitySource() = default;

    // Reads the current flags now. Any thread.
    virtual ReachabilityReading readFlags() = 0;
    // Begins calling `callback` from a thread of the source; replaces an earlier callback.
    // Returns 0, or an error code when the changes cannot be watched.
    virtual std::int32_t start(Callback callback) = 0;
    // Once this returns the callback is not called any more (unless stop() runs inside it).
    virtual void stop() = 0;
};

} // namespace platform
