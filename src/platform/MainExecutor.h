#pragma once

#include <chrono>
#include <functional>

namespace platform {

// The main thread's task loop: what runs here is serialised with every other
// main-thread task. The app adapts its Qt event loop to it; tests drive a manual one.
class MainExecutor {
public:
    using Task = std::function<void()>;

    virtual ~MainExecutor() = default;

    // Runs `task` on a later turn of the loop, never inside this call. Any thread.
    virtual void post(Task task) = 0;
    // Runs `task` on the loop once `delay` has passed. Any thread.
    virtual void postAfter(std::chrono::milliseconds delay, Task task) = 0;
    // True on the thread that runs this loop's tasks.
    virtual bool isMainThread() const = 0;
};

} // namespace platform
