#pragma once

#include "beacon/AppLifecyclePublishing.h"
#include "beacon/ScreenViewPublishing.h"

#include "platform/KeyWindowScreen.h"
#include "platform/MainExecutor.h"

#include <memory>
#include <mutex>

namespace beacon::DI {

// The analytics client's process-wide services. Each is filled with its default on
// first use; the app (or a test) may put its own in place beforehand.
class Container {
public:
    // Default: ApplicationLifecyclePublisher::shared().
    std::shared_ptr<AppLifecyclePublishing> appLifecyclePublisher();
    void setAppLifecyclePublisher(std::shared_ptr<AppLifecyclePublishing> publisher);

    // Default: ApplicationScreenViewPublisher::shared().
    std::shared_ptr<ScreenViewPublishing> screenViewPublisher();
    void setScreenViewPublisher(std::shared_ptr<ScreenViewPublishing> publisher);

    // The main thread's loop, where lifecycle callbacks, notifications and flush
    // timers run. Default: a loop on a thread of its own, for programs without a
    // UI event loop; the app installs its Qt adapter before setting up analytics.
    std::shared_ptr<platform::MainExecutor> mainExecutor();
    void setMainExecutor(std::shared_ptr<platform::MainExecutor> executor);

    // The size of the key window's screen; none by default (no window, no size).
    std::shared_ptr<platform::KeyWindowScreen> keyWindowScreen();
    void setKeyWindowScreen(std::shared_ptr<platform::KeyWindowScreen> screen);

private:
    std::mutex mutex_;
    std::shared_ptr<AppLifecyclePublishing> appLifecyclePublisher_;
    std::shared_ptr<ScreenViewPublishing> screenViewPublisher_;
    std::shared_ptr<platform::MainExecutor> mainExecutor_;
    std::shared_ptr<platform::KeyWindowScreen> keyWindowScreen_;
};

// The one container of the process, created on first use and never destroyed.
Container& main();

} // namespace beacon::DI
