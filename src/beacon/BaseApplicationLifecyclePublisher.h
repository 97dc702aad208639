#pragma once

#include "beacon/AppLifecyclePublishing.h"

#include "platform/MainExecutor.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace beacon {

// Keeps the callbacks of the three lifecycle moments and runs them on the main
// thread, in the order they were registered.
class BaseApplicationLifecyclePublisher : public AppLifecyclePublishing,
                                          public std::enable_shared_from_this<BaseApplicationLifecyclePublisher> {
public:
    enum class Moment { didBecomeActive, didEnterBackground, didFinishLaunching };
    using ExecutorProvider = std::function<std::shared_ptr<platform::MainExecutor>()>;

    // `mainExecutor` is asked for the main thread's executor each time callbacks run.
    explicit BaseApplicationLifecyclePublisher(ExecutorProvider mainExecutor);
    ~BaseApplicationLifecyclePublisher() override = default;

    RegistrationTokenPtr onDidBecomeActive(Callback callback) override;
    RegistrationTokenPtr onDidEnterBackground(Callback callback) override;
    RegistrationTokenPtr onDidFinishLaunching(Callback callback) override;

    // Snapshots of the registered callbacks, in registration order.
    std::vector<Callback> didBecomeActiveCallbacks() const;
    std::vector<Callback> didEnterBackgroundCallbacks() const;
    std::vector<Callback> didFinishLaunchingCallbacks() const;

    [[nodiscard]] RegistrationTokenPtr registerCallback(Callback callback, Moment moment);

    // Runs the callbacks of `moment` on the main thread: at once when called there,
    // else each posted to the main executor. Callbacks run outside the lock, so they
    // may register or drop registrations.
    void publish(Moment moment);

private:
    using Registry = std::map<std::uint64_t, Callback>;

    Registry& registry(Moment moment);
    const Registry& registry(Moment moment) const;
    std::vector<Callback> callbacks(Moment moment) const;
    void runCallbacksOnMainThread(const std::vector<Callback>& callbacks);

    ExecutorProvider mainExecutor_;
    mutable std::mutex registrationLock_;
    // Keyed by a registration number that only grows, so iteration follows
    // registration order.
    std::uint64_t nextRegistration_ = 0;
    Registry didBecomeActiveCallbacks_;
    Registry didEnterBackgroundCallbacks_;
    Registry didFinishLaunchingCallbacks_;
};

} // namespace beacon
