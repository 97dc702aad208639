/*
 * Stores lifecycle callbacks in three maps guarded by one mutex and runs them on the main thread.
 * registerCallback files a callback under a fresh number and returns a token whose release erases
 * that entry. publish copies the moment's callbacks under the lock, then runs them unlocked,
 * either directly when already on the main thread or by posting each one to the executor. Tokens
 * hold the publisher weakly, so releasing one after the publisher is gone does nothing.
 */
#include "beacon/BaseApplicationLifecyclePublisher.h"

namespace beacon {

BaseApplicationLifecyclePublisher::BaseApplicationLifecyclePublisher(ExecutorProvider mainExecutor)
    : mainExecutor_(std::move(mainExecutor))
{
}

RegistrationTokenPtr BaseApplicationLifecyclePublisher::onDidBecomeActive(Callback callback)
{
    return registerCallback(std::move(callback), Moment::didBecomeActive);
}

RegistrationTokenPtr BaseApplicationLifecyclePublisher::onDidEnterBackground(Callback callback)
{
    return registerCallback(std::move(callback), Moment::didEnterBackground);
}

RegistrationTokenPtr BaseApplicationLifecyclePublisher::onDidFinishLaunching(Callback callback)
{
    return registerCallback(std::move(callback), Moment::didFinishLaunching);
}

std::vector<AppLifecyclePublishing::Callback> BaseApplicationLifecyclePublisher::didBecomeActiveCallbacks() const
{
    return callbacks(Moment::didBecomeActive);
}

std::vector<AppLifecyclePublishing::Callback> BaseApplicationLifecyclePublisher::didEnterBackgroundCallbacks() const
{
    return callbacks(Moment::didEnterBackground);
}

std::vector<AppLifecyclePublishing::Callback> BaseApplicationLifecyclePublisher::didFinishLaunchingCallbacks() const
{
    return callbacks(Moment::didFinishLaunching);
}

BaseApplicationLifecyclePublisher::Registry& BaseApplicationLifecyclePublisher::registry(Moment moment)
{
    switch (moment) {
    case Moment::didBecomeActive:
        return didBecomeActiveCallbacks_;
    case Moment::didEnterBackground:
        return didEnterBackgroundCallbacks_;
    case Moment::didFinishLaunching:
        // Breaking out here rather than returning also sends any value outside the enum to the
        // final map, so every path returns a reference.
        break;
    }
    return didFinishLaunchingCallbacks_;
}

const BaseApplicationLifecyclePublisher::Registry& BaseApplicationLifecyclePublisher::registry(Moment moment) const
{
    // The non-const overload only selects a map, so casting away const changes no state.
    return const_cast<BaseApplicationLifecyclePublisher*>(this)->registry(moment);
}

std::vector<AppLifecyclePublishing::Callback> BaseApplicationLifecyclePublisher::callbacks(Moment moment) const
{
    std::lock_guard lock(registrationLock_);
    std::vector<Callback> list;
    for (const auto& [id, callback] : registry(moment))
        list.push_back(callback);
    return list;
}

RegistrationTokenPtr BaseApplicationLifecyclePublisher::registerCallback(Callback callback, Moment moment)
{
    std::uint64_t id;
    {
        std::lock_guard lock(registrationLock_);
        // One counter serves all three moments, so numbers never repeat across the maps.
        id = nextRegistration_++;
        registry(moment).emplace(id, std::move(callback));
    }
    // This needs the object to be owned by a shared_ptr; otherwise the weak pointer is empty and
    // the token's release erases nothing.
    std::weak_ptr<BaseApplicationLifecyclePublisher> publisher = weak_from_this();
    return std::make_shared<RegistrationToken>([publisher, id, moment] {
        if (const auto strong = publisher.lock()) {
            std::lock_guard lock(strong->registrationLock_);
            strong->registry(moment).erase(id);
        }
    });
}

void BaseApplicationLifecyclePublisher::publish(Moment moment)
{
    runCallbacksOnMainThread(callbacks(moment));
}

void BaseApplicationLifecyclePublisher::runCallbacksOnMainThread(const std::vector<Callback>& callbacks)
{
    if (callbacks.empty())
        return;
    // A missing provider, or one that returns null, makes every callback run at once on the
    // calling thread.
    const auto executor = mainExecutor_ ? mainExecutor_() : nullptr;
    for (const auto& callback : callbacks) {
        if (!executor || executor->isMainThread())
            callback();
        else
            executor->post(callback);
    }
}

} // namespace beacon
