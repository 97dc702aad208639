#pragma once

#include "platform/Clock.h"
#include "platform/MainExecutor.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

// A main loop for tests: nothing runs until the test drains it, and delayed tasks
// fall due only when the test moves its virtual time on. Posting is thread-safe;
// the thread that drains is the "main thread" while it does.
class ManualMainExecutor final : public MainExecutor {
public:
    // When given, `clock` is moved on together with the virtual time.
    explicit ManualMainExecutor(std::shared_ptr<ManualClock> clock = nullptr);

    void post(Task task) override;
    void postAfter(std::chrono::milliseconds delay, Task task) override;
    // The constructing thread, or the thread that is draining.
    bool isMainThread() const override;

    // Runs every task that is due, including those posted meanwhile, and returns
    // how many ran. Stops after `limit` tasks so that a task that keeps re-posting
    // itself cannot hang a test.
    std::size_t drain(std::size_t limit = 100'000);
    // Moves virtual time on by `by`, running each task when its moment comes (in
    // time order, draining at every step), and returns how many ran.
    std::size_t advance(std::chrono::milliseconds by);
    // Tasks waiting, due or not.
    std::size_t pendingCount() const;
    std::chrono::milliseconds elapsed() const;

private:
    bool runOneDue();

    std::shared_ptr<ManualClock> clock_;
    mutable std::mutex mutex_;
    std::chrono::milliseconds now_{0};
    std::uint64_t sequence_ = 0;
    // Ordered by due time, then by posting order.
    std::map<std::pair<std::chrono::milliseconds, std::uint64_t>, Task> tasks_;
    std::thread::id mainThread_;
};

} // namespace platform
