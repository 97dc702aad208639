#pragma once

#include "beacon/BaseApplicationLifecyclePublisher.h"

#include "platform/NotificationCenter.h"

#include <memory>

namespace beacon {

// The lifecycle publisher fed by the application's notifications: finished
// launching, became active, and resigned active (which counts as entering the
// background).
class ApplicationLifecyclePublisher final : public BaseApplicationLifecyclePublisher {
public:
    // Observes `center` for as long as the publisher lives.
    static std::shared_ptr<ApplicationLifecyclePublisher> create(
        std::shared_ptr<platform::NotificationCenter> center, ExecutorProvider mainExecutor);

    // The process-wide publisher on the default centre, running callbacks on the
    // main executor of DI::main(); never destroyed.
    static std::shared_ptr<ApplicationLifecyclePublisher> shared();

    explicit ApplicationLifecyclePublisher(ExecutorProvider mainExecutor);

    void appDidFinishLaunching();
    void appDidBecomeActive();
    void appDidEnterBackground();

private:
    void observe(platform::NotificationCenter& center);

    platform::NotificationToken didFinishLaunchingObserver_;
    platform::NotificationToken didResignActiveObserver_;
    platform::NotificationToken didBecomeActiveObserver_;
};

} // namespace beacon
