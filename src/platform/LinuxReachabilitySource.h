#pragma once

#include "platform/ReachabilitySource.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace platform {

// Reachability from the kernel's link and address state: the network counts as reachable while an
// interface other than loopback is up and running with an IPv4 address or a global IPv6 address.
// Changes are watched through a routing netlink socket; the state is also read again every
// `pollInterval`, so that nothing is missed where netlink is not available.
class LinuxReachabilitySource final : public ReachabilitySource {
public:
    explicit LinuxReachabilitySource(std::chrono::milliseconds pollInterval = std::chrono::seconds(10));
    ~LinuxReachabilitySource() override;
    LinuxReachabilitySource(const LinuxReachabilitySource&) = delete;
    LinuxReachabilitySource& operator=(const LinuxReachabilitySource&) = delete;

    ReachabilityReading readFlags() override;
    std::int32_t start(Callback callback) override;
    void stop() override;

private:
    struct Watcher;
    std::chrono::milliseconds pollInterval_;
    std::mutex mutex_;
    std::shared_ptr<Watcher> watcher_;
};

} // namespace platform
