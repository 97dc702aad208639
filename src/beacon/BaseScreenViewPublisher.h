#pragma once

#include "beacon/ScreenViewPublishing.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace beacon {

// Keeps the screen-view callbacks. Create it through std::make_shared: its tokens
// hold it weakly.
class BaseScreenViewPublisher : public ScreenViewPublishing,
                                public std::enable_shared_from_this<BaseScreenViewPublisher> {
public:
    ~BaseScreenViewPublisher() override = default;

    RegistrationTokenPtr onScreenView(Callback callback) override;

    // Hands `screenName` to every registered callback, in registration order, on
    // the calling thread and outside the lock (a callback may register or drop
    // registrations).
    void publishScreenView(const std::string& screenName);

    // Snapshot of the registered callbacks, in registration order.
    std::vector<Callback> onScreenViewCallbacks() const;

private:
    mutable std::mutex registrationLock_;
    // Keyed by a registration number that only grows.
    std::uint64_t nextRegistration_ = 0;
    std::map<std::uint64_t, Callback> onScreenViewCallbacks_;
};

} // namespace beacon
