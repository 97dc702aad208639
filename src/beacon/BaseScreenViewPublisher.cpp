/*
 * Registers screen-view callbacks under growing numbers in a mutex-guarded map and hands back
 * tokens that erase their entry when released. Publishing copies the map under the lock and calls
 * each copy without it.
 */
#include "beacon/BaseScreenViewPublisher.h"

namespace beacon {

RegistrationTokenPtr BaseScreenViewPublisher::onScreenView(Callback callback)
{
    std::uint64_t id;
    {
        std::lock_guard lock(registrationLock_);
        id = nextRegistration_++;
        onScreenViewCallbacks_.emplace(id, std::move(callback));
    }
    std::weak_ptr<BaseScreenViewPublisher> publisher = weak_from_this();
    // The token holds the publisher weakly, so dropping it after the publisher is gone erases
    // nothing.
    return std::make_shared<RegistrationToken>([publisher, id] {
        if (const auto strong = publisher.lock()) {
            std::lock_guard lock(strong->registrationLock_);
            strong->onScreenViewCallbacks_.erase(id);
        }
    });
}

std::vector<ScreenViewPublishing::Callback> BaseScreenViewPublisher::onScreenViewCallbacks() const
{
    std::lock_guard lock(registrationLock_);
    std::vector<Callback> callbacks;
    callbacks.reserve(onScreenViewCallbacks_.size());
    for (const auto& [id, callback] : onScreenViewCallbacks_)
        callbacks.push_back(callback);
    return callbacks;
}

void BaseScreenViewPublisher::publishScreenView(const std::string& screenName)
{
    for (const auto& callback : onScreenViewCallbacks())
        callback(screenName);
}

} // namespace beacon
