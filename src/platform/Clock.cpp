/*
 * absoluteTime shifts Unix seconds to the 2001 reference date. ManualClock keeps wall and steady
 * time as atomic nanosecond counters, moved by advance, set and an optional step on each read.
 */
#include "platform/Clock.h"

namespace platform {

double Clock::absoluteTime() const
{
    const auto sinceEpoch = std::chrono::duration<double>(now().time_since_epoch()).count();
    // For example, a wall time of 978307260 Unix seconds gives 60.
    return sinceEpoch - kReferenceDateUnixSeconds;
}

ManualClock::ManualClock(WallTime start)
    : wallNanos_(std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count())
{
}

Clock::WallTime ManualClock::now() const
{
    const std::int64_t step = readStepNanos_.load();
    // fetch_add returns the value before the step, so this read answers the old time and the next
    // read sees it moved on; steady time moves by the same step.
    const std::int64_t nanos = wallNanos_.fetch_add(step);
    steadyNanos_ += step;
    return WallTime{std::chrono::duration_cast<WallTime::duration>(std::chrono::nanoseconds(nanos))};
}

Clock::SteadyTime ManualClock::steadyNow() const
{
    return SteadyTime{std::chrono::duration_cast<SteadyTime::duration>(std::chrono::nanoseconds(steadyNanos_.load()))};
}

void ManualClock::advance(std::chrono::nanoseconds by)
{
    wallNanos_ += by.count();
    steadyNanos_ += by.count();
}

void ManualClock::advanceOnEachRead(std::chrono::nanoseconds step)
{
    readStepNanos_ = step.count();
}

void ManualClock::set(WallTime to)
{
    // Only wall time jumps; steady time stays put, as a monotonic clock would.
    wallNanos_ = std::chrono::duration_cast<std::chrono::nanoseconds>(to.time_since_epoch()).count();
}

std::shared_ptr<Clock> systemClock()
{
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace platform
