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

// The main loop on virtual time, for tests and the screenshot harness: nothing runs
// until the owner drains it, and delayed tasks fall due only when the owner moves its
// virtual time on. The screens' UI tasks and the analytics client run on it alike.
// Posting is thread-safe; the thread that drains is the "main thread" while it does.
class ManualMainExecutor final : public MainExecutor {
public:
    // When given, `clock` is moved on together with the virtual time.
    explicit ManualMainExecutor(std::shared_ptr<ManualClock> clock = nullptr);

    void post(Task task) override;
    void postAfter(std::chrono::milliseconds delay, Task task) override;
    // The constructing thread, or the thread that is draining.
    bool isMainThread() const override;

    // Runs every task that is due, including those posted meanwhile, and returns
    // how many ran; time stays. Stops after `limit` tasks so that a task that keeps
    // re-posting itself cannot hang a test.
    std::size_t drain(std::size_t limit = kRunLimit);
    // Moves virtual time on by `by`, running each task when its moment comes (in
    // time order, draining at every step), and returns how many ran.
    std::size_t advance(std::chrono::milliseconds by);
    // Runs until nothing is pending, moving time to each task as it falls due; stops
    // after `limit` tasks, as drain() does.
    std::size_t runAll(std::size_t limit = kRunLimit);
    // Tasks waiting, due or not.
    std::size_t pendingCount() const;
    bool idle() const { return pendingCount() == 0; }
    // Virtual time since construction.
    std::chrono::milliseconds now() const;

    static constexpr std::size_t kRunLimit = 100'000;

private:
    bool runOneDue();
    // Moves virtual time (and the clock) on to `to`, never back.
    void moveTo(std::chrono::milliseconds to);

    std::shared_ptr<ManualClock> clock_;
    mutable std::mutex mutex_;
    std::chrono::milliseconds now_{0};
    std::uint64_t sequence_ = 0;
    // Ordered by due time, then by posting order.
    std::map<std::pair<std::chrono::milliseconds, std::uint64_t>, Task> tasks_;
    std::thread::id mainThread_;
};

} // namespace platform
