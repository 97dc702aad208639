#pragma once

#include <chrono>
#include <functional>

namespace screens {

// Where UI work waits for its turn: the event loop in the app, virtual time in tests.
class UiScheduler {
public:
    virtual ~UiScheduler() = default;
    // Runs work on the UI thread once delay has passed; a zero delay means the next
    // event-loop turn, never inline. Safe to call from any thread.
    // Work that can no longer run (the scheduler goes away first) is destroyed unrun.
    virtual void schedule(std::chrono::milliseconds delay, std::function<void()> work) = 0;
};

} // namespace screens
