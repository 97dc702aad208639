/*
 * Feeds the base publisher from a notification centre. create() builds the publisher and, when a
 * centre is given, subscribes three observers whose handlers call the matching app* method, which
 * publishes that moment to the registered callbacks. observe() needs shared_from_this, so it can
 * only run once make_shared has produced an owner, which is why create() does the subscribing.
 * shared() keeps one process-wide publisher built on its first call.
 */
#include "beacon/ApplicationLifecyclePublisher.h"

#include "beacon/DI.h"
#include "beacon/NoDestructor.h"

#include "platform/ApplicationNotifications.h"

namespace beacon {

ApplicationLifecyclePublisher::ApplicationLifecyclePublisher(ExecutorProvider mainExecutor)
    : BaseApplicationLifecyclePublisher(std::move(mainExecutor))
{
}

std::shared_ptr<ApplicationLifecyclePublisher> ApplicationLifecyclePublisher::create(
    std::shared_ptr<platform::NotificationCenter> center, ExecutorProvider mainExecutor)
{
    auto publisher = std::make_shared<ApplicationLifecyclePublisher>(std::move(mainExecutor));
    // Without a centre the publisher runs callbacks only when its app* methods are called
    // directly.
    if (center)
        publisher->observe(*center);
    return publisher;
}

std::shared_ptr<ApplicationLifecyclePublisher> ApplicationLifecyclePublisher::shared()
{
    static NoDestructor<std::shared_ptr<ApplicationLifecyclePublisher>> instance(
        create(platform::NotificationCenter::defaultCenter(), [] { return DI::main().mainExecutor(); }));
    return *instance;
}

void ApplicationLifecyclePublisher::observe(platform::NotificationCenter& center)
{
    namespace names = platform::ApplicationNotification;
    // Observers hold the publisher weakly: the tokens they belong to are members,
    // and a token's release waits for a running observer.
    std::weak_ptr<ApplicationLifecyclePublisher> weak =
        std::static_pointer_cast<ApplicationLifecyclePublisher>(shared_from_this());
    // Turns a member-function pointer into a notification handler that does nothing once the
    // publisher is gone.
    auto forward = [weak](void (ApplicationLifecyclePublisher::*moment)()) {
        return [weak, moment](const platform::Notification&) {
            if (const auto publisher = weak.lock())
                ((*publisher).*moment)();
        };
    };
    didFinishLaunchingObserver_ = center.addObserver(
        std::string(names::didFinishLaunching), nullptr, forward(&ApplicationLifecyclePublisher::appDidFinishLaunching));
    didResignActiveObserver_ = center.addObserver(
        std::string(names::didResignActive), nullptr, forward(&ApplicationLifecyclePublisher::appDidEnterBackground));
    didBecomeActiveObserver_ = center.addObserver(
        std::string(names::didBecomeActive), nullptr, forward(&ApplicationLifecyclePublisher::appDidBecomeActive));
}

void ApplicationLifecyclePublisher::appDidFinishLaunching()
{
    publish(Moment::didFinishLaunching);
}

void ApplicationLifecyclePublisher::appDidBecomeActive()
{
    publish(Moment::didBecomeActive);
}

void ApplicationLifecyclePublisher::appDidEnterBackground()
{
    publish(Moment::didEnterBackground);
}

} // namespace beacon
