/*
 * Keeps posted tasks in a map keyed by due time and then posting sequence, so the first entry is
 * the earliest task and ties run in posting order. runOneDue removes each task under the mutex but
 * runs it unlocked, so tasks may post more. advance() and runAll() step virtual time through
 * moveTo() from one due time to the next, draining at each step.
 */
#include "platform/ManualMainExecutor.h"

#include <algorithm>

namespace platform {

ManualMainExecutor::ManualMainExecutor(std::shared_ptr<ManualClock> clock)
    : clock_(std::move(clock))
    , mainThread_(std::this_thread::get_id())
{
}

void ManualMainExecutor::post(Task task)
{
    postAfter(std::chrono::milliseconds(0), std::move(task));
}

void ManualMainExecutor::postAfter(std::chrono::milliseconds delay, Task task)
{
    std::lock_guard lock(mutex_);
    // A negative delay counts as zero, and due times are in virtual time: posting with 30 ms at 50
    // ms makes a task due at 80 ms.
    const auto due = now_ + std::max(delay, std::chrono::milliseconds(0));
    tasks_.emplace(std::make_pair(due, sequence_++), std::move(task));
}

bool ManualMainExecutor::isMainThread() const
{
    std::lock_guard lock(mutex_);
    return mainThread_ == std::this_thread::get_id();
}

bool ManualMainExecutor::runOneDue()
{
    Task task;
    {
        std::lock_guard lock(mutex_);
        // Only the first entry needs checking, since it has the smallest due time.
        if (tasks_.empty() || tasks_.begin()->first.first > now_)
            return false;
        task = std::move(tasks_.begin()->second);
        tasks_.erase(tasks_.begin());
        // Whichever thread runs a task becomes the main thread for isMainThread().
        mainThread_ = std::this_thread::get_id();
    }
    task();
    return true;
}

std::size_t ManualMainExecutor::drain(std::size_t limit)
{
    std::size_t ran = 0;
    while (ran < limit && runOneDue())
        ++ran;
    return ran;
}

void ManualMainExecutor::moveTo(std::chrono::milliseconds to)
{
    std::chrono::milliseconds step;
    {
        std::lock_guard lock(mutex_);
        // Moving to 40 ms at 60 ms gives a step of 0; the clock is advanced by the same step
        // outside the lock.
        step = std::max(to - now_, std::chrono::milliseconds(0));
        now_ += step;
    }
    if (clock_)
        clock_->advance(step);
}

std::size_t ManualMainExecutor::advance(std::chrono::milliseconds by)
{
    // advance(100) at 0 with tasks due at 30 and 70 drains the due tasks, moves to 30 and drains,
    // then to 70 and drains, and ends at 100. Tasks posted along the way are picked up when they
    // fall due within the target.
    std::size_t ran = drain();
    const std::chrono::milliseconds target = now() + by;
    for (;;) {
        std::chrono::milliseconds due;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty() || tasks_.begin()->first.first > target)
                break;
            due = tasks_.begin()->first.first;
        }
        moveTo(due);
        ran += drain();
    }
    moveTo(target);
    return ran;
}

std::size_t ManualMainExecutor::runAll(std::size_t limit)
{
    std::size_t ran = 0;
    while (ran < limit) {
        std::chrono::milliseconds due;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty())
                break;
            due = tasks_.begin()->first.first;
        }
        moveTo(due);
        // limit - ran caps the total across all steps, not per step.
        ran += drain(limit - ran);
    }
    return ran;
}

std::size_t ManualMainExecutor::pendingCount() const
{
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

std::chrono::milliseconds ManualMainExecutor::now() const
{
    std::lock_guard lock(mutex_);
    return now_;
}

} // namespace platform
