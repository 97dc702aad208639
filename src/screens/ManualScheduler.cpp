/*
 * Keeps pending work in a map keyed by due time and sequence number, under one mutex. runUntil
 * takes the earliest item due by a limit, moves the clock to it and runs the item without holding
 * the lock. runDue, advance and runAll differ only in the limit they pass.
 */
#include "screens/ManualScheduler.h"

namespace screens {

void ManualScheduler::schedule(Duration delay, std::function<void()> work)
{
    std::lock_guard lock(mutex_);
    // Negative delays clamp to now. The sequence number keeps items that fall due at the same time
    // in the order they were scheduled.
    pending_.emplace(std::make_pair(now_ + std::max(delay, Duration(0)), sequence_++), std::move(work));
}

bool ManualScheduler::takeNext(Duration limit, std::function<void()>& work)
{
    std::lock_guard lock(mutex_);
    if (pending_.empty() || pending_.begin()->first.first > limit)
        return false;
    auto first = pending_.begin();
    now_ = std::max(now_, first->first.first);
    work = std::move(first->second);
    pending_.erase(first);
    return true;
}

int ManualScheduler::runUntil(Duration limit)
{
    int count = 0;
    std::function<void()> work;
    while (takeNext(limit, work)) {
        // Run outside the lock: work schedules more work.
        std::exchange(work, nullptr)();
        ++count;
    }
    return count;
}

int ManualScheduler::runDue()
{
    return runUntil(now());
}

int ManualScheduler::advance(Duration step)
{
    const Duration target = now() + step;
    const int count = runUntil(target);
    std::lock_guard lock(mutex_);
    // The clock lands on the target even if no work fell due, so each call moves time by exactly
    // step.
    now_ = target;
    return count;
}

int ManualScheduler::runAll()
{
    return runUntil(Duration::max());
}

ManualScheduler::Duration ManualScheduler::now() const
{
    std::lock_guard lock(mutex_);
    return now_;
}

bool ManualScheduler::idle() const
{
    std::lock_guard lock(mutex_);
    return pending_.empty();
}

} // namespace screens
