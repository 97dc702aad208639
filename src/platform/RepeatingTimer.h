#pragma once

#include "platform/MainExecutor.h"

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

// Calls `tick` on the main executor every `interval` while running; the first tick
// comes one interval after start().
//
// Once stop() has returned no tick runs any more: a tick that is running on the
// main thread at that moment is waited for (unless stop() is called from that very
// tick). So stop() must not be called from another thread while holding a lock
// that the tick takes.
class RepeatingTimer {
public:
    RepeatingTimer(std::shared_ptr<MainExecutor> executor, std::chrono::milliseconds interval,
        std::function<void()> tick);
    // Stops.
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    // Does nothing while already running.
    void start();
    void stop();
    bool isRunning() const;
    std::chrono::milliseconds interval() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace platform
