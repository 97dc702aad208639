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
        if (tasks_.empty() || tasks_.begin()->first.first > now_)
            return false;
        task = std::move(tasks_.begin()->second);
        tasks_.erase(tasks_.begin());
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

std::size_t ManualMainExecutor::advance(std::chrono::milliseconds by)
{
    std::size_t ran = drain();
    std::chrono::milliseconds target;
    {
        std::lock_guard lock(mutex_);
        target = now_ + by;
    }
    for (;;) {
        std::chrono::milliseconds step;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty() || tasks_.begin()->first.first > target)
                break;
            step = tasks_.begin()->first.first - now_;
            now_ = tasks_.begin()->first.first;
        }
        if (clock_)
            clock_->advance(step);
        ran += drain();
    }
    std::chrono::milliseconds rest;
    {
        std::lock_guard lock(mutex_);
        rest = target - now_;
        now_ = target;
    }
    if (clock_)
        clock_->advance(rest);
    return ran;
}

std::size_t ManualMainExecutor::pendingCount() const
{
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

std::chrono::milliseconds ManualMainExecutor::elapsed() const
{
    std::lock_guard lock(mutex_);
    return now_;
}

} // namespace platform
