/*
 * Fills each service of the process-wide container on first use, under one mutex, and keeps it. A
 * setter called before first use replaces the default, and later getters return that same shared
 * instance. The key-window screen has no default and stays null until set. main() hands out a
 * single container that is built on its first call and never destroyed.
 */
#include "beacon/DI.h"

#include "beacon/ApplicationLifecyclePublisher.h"
#include "beacon/ApplicationScreenViewPublisher.h"
#include "beacon/NoDestructor.h"

#include "platform/QueueMainExecutor.h"

namespace beacon::DI {

std::shared_ptr<AppLifecyclePublishing> Container::appLifecyclePublisher()
{
    {
        std::lock_guard lock(mutex_);
        if (appLifecyclePublisher_)
            return appLifecyclePublisher_;
    }
    // Made outside the lock: the shared publisher asks this container for the
    // main executor.
    auto fallback = ApplicationLifecyclePublisher::shared();
    // The lock was free while the shared publisher was made, so another thread may have stored a
    // publisher in the meantime. Holding the std::mutex over that call would deadlock, because
    // mainExecutor() takes the same non-recursive mutex.
    std::lock_guard lock(mutex_);
    // Checked again for that reason: a value stored meanwhile wins, and the one just made is
    // dropped.
    if (!appLifecyclePublisher_)
        appLifecyclePublisher_ = std::move(fallback);
    return appLifecyclePublisher_;
}

void Container::setAppLifecyclePublisher(std::shared_ptr<AppLifecyclePublishing> publisher)
{
    std::lock_guard lock(mutex_);
    appLifecyclePublisher_ = std::move(publisher);
}

std::shared_ptr<ScreenViewPublishing> Container::screenViewPublisher()
{
    std::lock_guard lock(mutex_);
    if (!screenViewPublisher_)
        screenViewPublisher_ = ApplicationScreenViewPublisher::shared();
    return screenViewPublisher_;
}

void Container::setScreenViewPublisher(std::shared_ptr<ScreenViewPublishing> publisher)
{
    std::lock_guard lock(mutex_);
    screenViewPublisher_ = std::move(publisher);
}

std::shared_ptr<platform::MainExecutor> Container::mainExecutor()
{
    std::lock_guard lock(mutex_);
    if (!mainExecutor_)
        mainExecutor_ = std::make_shared<platform::QueueMainExecutor>("beacon.main");
    return mainExecutor_;
}

void Container::setMainExecutor(std::shared_ptr<platform::MainExecutor> executor)
{
    std::lock_guard lock(mutex_);
    mainExecutor_ = std::move(executor);
}

std::shared_ptr<platform::KeyWindowScreen> Container::keyWindowScreen()
{
    std::lock_guard lock(mutex_);
    return keyWindowScreen_;
}

void Container::setKeyWindowScreen(std::shared_ptr<platform::KeyWindowScreen> screen)
{
    std::lock_guard lock(mutex_);
    keyWindowScreen_ = std::move(screen);
}

Container& main()
{
    // A function-local static, so construction is thread-safe and happens on the first call;
    // NoDestructor keeps it alive through process exit.
    static NoDestructor<Container> container;
    return *container;
}

} // namespace beacon::DI
